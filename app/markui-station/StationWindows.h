#pragma once
// The library's windows a host opens on its frame: the control bar docked at the top, the pen
// panel at the side, the active document's drawing in the middle. A window library joins as
// soon as the station is linked with it (MARKUI_HAVE_<NAME>); the rest appear in the console
// by themselves when the open windows open them.

#include <memory>
#include <string>
#include <vector>

namespace sim {
class CSimFrame;
class CSimStation;
}  // namespace sim

class CStationWindows {
public:
    CStationWindows();
    ~CStationWindows();

    // Opens every window whose library is linked. UI thread.
    void Open(sim::CSimStation& station);
    // Closes them in the reverse order, as the host closes its docked windows (they save their
    // settings when destroyed). UI thread.
    void Close();

    // The names of the windows opened, for the start-up message.
    std::vector<std::string> Opened() const;

private:
    struct SOpen;
    void OpenControlBar(sim::CSimFrame& frame);
    std::vector<std::unique_ptr<SOpen>> m_open;
};
