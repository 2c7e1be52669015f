#include "app/markui-station/StationWindows.h"

#include "app/markui-station/StationHostViews.h"

#include <functional>
#include <memory>
#include <utility>

#include "filesmark/DlgFilesMark.h"
#include "host/Lang.h"
#include "markbar/DlgMarkMcd.h"
#include "pens/DlgMarkMgr.h"
#include "platform/windows/Button.h"
#include "res/DlgMarkMcd.h"
#include "res/DlgMarkMgr.h"
#include "sim/frame/SimStation.h"

namespace {

// Where the host docks its panels in its frame: the control bar along the top, the pen panel
// at the left below it; the document views fill the middle.
constexpr int kBarHeight = 90;
// The host's "Multi-file marking" menu command, a button of the frame right of the views.
constexpr UINT kFilesMarkCommand = 32900;
constexpr RECT kFilesMarkButton{1010, 140, 1170, 168};

}  // namespace

// One open window: its name and how to close it.
struct CStationWindows::SOpen {
    std::string name;
    std::function<void()> close;
};

CStationWindows::CStationWindows() = default;

CStationWindows::~CStationWindows() {
    Close();
}

void CStationWindows::Open(sim::CSimStation& station) {
    sim::CSimFrame& frame = station.GetFrame();
    OpenControlBar(frame);
    OpenPenPanel(frame);
    OpenFilesMarkCommand(frame);
    InstallStationHostViews();
    m_open.push_back(std::make_unique<SOpen>(SOpen{"", &UninstallStationHostViews}));
}

// The pen panel docks at the left below the bar, in the size of its template.
void CStationWindows::OpenPenPanel(sim::CSimFrame& frame) {
    auto panel = std::make_shared<CDlgMarkMgr>(&frame);
    if (panel->Create(IDD_DLG_MARK_MGR, &frame)) {
        CRect size;
        panel->GetWindowRect(&size);
        panel->MoveWindow(0, kBarHeight, size.Width(), size.Height());
        panel->ShowWindow(SW_SHOW);
        frame.SetMarkMgrPanel(panel.get());
        m_open.push_back(std::make_unique<SOpen>(
            SOpen{"CDlgMarkMgr", [panel, &frame] {
                      frame.SetMarkMgrPanel(nullptr);
                      panel->DestroyWindow();  // the panel saves its settings when it is destroyed
                  }}));
    }
}

// The host makes the multi-file marking dialog on demand and runs it modally.
void CStationWindows::OpenFilesMarkCommand(sim::CSimFrame& frame) {
    auto command = std::make_shared<CButton>();
    if (command->Create(CLang::Instance()->GetString(L"MENU_LAS_FILESMARK"),
                        WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, kFilesMarkButton, &frame,
                        kFilesMarkCommand)) {
        frame.SetFrameCommand(kFilesMarkCommand, [&frame] {
            CDlgFilesMark dialog(&frame);
            dialog.SetParam(frame.GetParaMgr());
            dialog.DoModal();
        });
        m_open.push_back(
            std::make_unique<SOpen>(SOpen{"CDlgFilesMark (on demand)", [command, &frame] {
                                              frame.SetFrameCommand(kFilesMarkCommand, {});
                                              command->DestroyWindow();
                                          }}));
    }
}

namespace {

// The frame's keys for the bar's buttons, as their captions name them: F1 red light, F2 Mark,
// F3 card parameters, F5 refresh variable text (a button the bar keeps hidden).
constexpr std::pair<UINT, int> kBarKeys[] = {{VK_F1, IDC_BUTTON_REDLIGHT},
                                             {VK_F2, IDC_BUTTON_MARK},
                                             {VK_F3, IDC_BTN_PARAM},
                                             {VK_F5, IDC_BTN_REFRESH}};

}  // namespace

// The control bar fills the slot along the top. The frame binds the keys above, as a host
// binds its accelerators: the key clicks the bar's button by command, so the bar decides (its
// rights, its multi-card mode) exactly as for the button.
void CStationWindows::OpenControlBar(sim::CSimFrame& frame) {
    auto bar = std::make_shared<CDlgMarkMcd>(&frame);
    if (!bar->Create(IDD_DLG_MARK_MCD, &frame)) {
        return;
    }
    CRect frameRect;
    frame.GetClientRect(&frameRect);
    bar->MoveWindow(0, 0, frameRect.Width(), kBarHeight);
    bar->ShowWindow(SW_SHOW);
    frame.SetMarkControlBar(bar.get());
    const HWND hBar = bar->GetSafeHwnd();
    for (const auto& [key, button] : kBarKeys) {
        frame.SetKeyCommand(key, [hBar, button = button] {
            PostMessage(hBar, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        });
    }
    m_open.push_back(std::make_unique<SOpen>(SOpen{"CDlgMarkMcd", [bar, &frame] {
                                                       for (const auto& bound : kBarKeys)
                                                           frame.SetKeyCommand(bound.first,
                                                                               nullptr);
                                                       frame.SetMarkControlBar(nullptr);
                                                       // the bar saves its settings now
                                                       bar->DestroyWindow();
                                                   }}));
}

void CStationWindows::Close() {
    while (!m_open.empty()) {
        if (m_open.back()->close) {
            m_open.back()->close();
        }
        m_open.pop_back();
    }
}

std::vector<std::string> CStationWindows::Opened() const {
    std::vector<std::string> names;
    for (const auto& open : m_open) {
        if (open->name.empty()) {
            continue;  // the host's viewers, no window
        }
        names.push_back(open->name);
    }
    return names;
}
