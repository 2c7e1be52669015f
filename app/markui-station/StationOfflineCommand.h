#pragma once
// The station's own way to the offline dialog until the control bar offers one: a small panel
// at the right of the frame with one button that opens CDlgOffline for the frame's current
// device, as the bar's offline button will.

#include "platform/windows/Button.h"
#include "platform/windows/Wnd.h"

namespace sim {
class CSimFrame;
}

class CStationOfflineCommand : public CWnd {
public:
    static constexpr UINT kOfflineButtonId = 1;

    // Creates the panel in the frame's window; false when the frame has none.
    bool Open(sim::CSimFrame& frame);

protected:
    void OnBnClickedOffline();
    DECLARE_MESSAGE_MAP()

private:
    sim::CSimFrame* m_pFrame = nullptr;
    CButton m_button;
};
