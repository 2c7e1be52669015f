#pragma once
// The library's windows a host opens on its frame: the control bar docked at the top, the pen
// panel at the side, the active document's drawing in the middle, and the frame's command for
// the multi-file marking dialog; the rest appear in the console by themselves when the open
// windows open them.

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

    // Opens them on the station's frame. UI thread.
    void Open(sim::CSimStation& station);
    // Closes them in the reverse order, as the host closes its docked windows (they save their
    // settings when destroyed). UI thread.
    void Close();

    // The names of the windows opened, for the start-up message.
    std::vector<std::string> Opened() const;

private:
    struct SOpen;
    void OpenControlBar(sim::CSimFrame& frame);
    void OpenPenPanel(sim::CSimFrame& frame);
    void OpenFilesMarkCommand(sim::CSimFrame& frame);
    std::vector<std::unique_ptr<SOpen>> m_open;
};
