/*
 * Opens the offline dialog from a button of its own in the simulator frame; the device is asked of
 * the frame at each click, so the dialog gets whichever one is current then.
 */
#include "app/markui-station/StationOfflineCommand.h"

#include "host/Lang.h"
#include "offline/DlgOffline.h"
#include "sim/frame/SimFrame.h"

BEGIN_MESSAGE_MAP(CStationOfflineCommand, CWnd)
ON_BN_CLICKED(CStationOfflineCommand::kOfflineButtonId, &CStationOfflineCommand::OnBnClickedOffline)
END_MESSAGE_MAP()

namespace {

// Beside the document views, below where the control bar docks.
const RECT kPanelRect{1010, 90, 1270, 130};
const RECT kButtonRect{0, 0, 120, 30};

}  // namespace

bool CStationOfflineCommand::Open(sim::CSimFrame& frame) {
    if (!frame.GetSafeHwnd() || !Create(nullptr, L"", WS_CHILD | WS_VISIBLE, kPanelRect, &frame, 0))
        return false;
    // Kept before the button exists, because OnBnClickedOffline uses m_pFrame unchecked; the frame
    // isn't owned and must outlive the panel.
    m_pFrame = &frame;
    return m_button.Create(CLang::Instance()->GetString(L"IDD_DLG_OFFLINE"),
                           WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, kButtonRect, this,
                           kOfflineButtonId) != FALSE;
}

void CStationOfflineCommand::OnBnClickedOffline() {
    CDlgOffline dlg(m_pFrame->GetCurDevID(), m_pFrame);
    dlg.DoModal();
}
