#pragma once
// The pen panel on a simulated station, driven through the input door: the panel is docked in
// the station's frame as the host docks it, the scripted operator answers message boxes by
// language key, and a stalled modal loop fails the test instead of hanging.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "host/BaseDoc.h"
#include "host/BaseMarkMgr.h"
#include "host/BaseShape.h"
#include "host/Lang.h"
#include "pens/DlgMarkMgr.h"
#include "pens/DlgMarkMgrChild.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/ScriptedOperator.h"
#include "platform/runtime/Thread.h"
#include "platform/windows/Input.h"
#include "platform/windows/Snapshot.h"
#include "res/DlgMarkMgr.h"
#include "res/DlgMarkMgrChild.h"
#include "sim/documents/SimDoc.h"
#include "sim/frame/SimFrame.h"
#include "tests/pens/DlgMarkMgrChildTestApi.h"
#include "tests/pens/DlgMarkMgrTestApi.h"
#include "tests/pens/PensFixture.h"
#include "tests/support/SimTestStation.h"

class PenPanelTest : public ::testing::Test {
public:
    // Handles everything queued so far. markui::PumpMessages drops the thread tasks the input
    // door queues, so this waits for a marker task queued behind them instead.
    static void Pump() {
        MSG none;
        PeekMessage(&none, nullptr, 0, 0, PM_NOREMOVE);
        auto done = std::make_shared<bool>(false);
        platform::PostThreadTask(GetCurrentThreadId(), [done] { *done = true; });
        EXPECT_TRUE(markui::WaitFor([done] { return *done; }, 5000)) << "the queue did not drain";
    }

protected:
    PenPanelTest() {
        m_operator.SetKeyLookup(
            [](const std::wstring& key) { return CLang::Instance()->GetString(key).StdString(); });
    }
    ~PenPanelTest() override { Close(); }

    sim::CSimFrame& Frame() { return m_station->GetFrame(); }
    sim::CSimDoc& Doc() { return *dynamic_cast<sim::CSimDoc*>(Frame().GetActiveBaseDoc()); }
    std::vector<tagPenPar>& Pens() { return Doc().GetPenList(); }
    tagCardPar& Card() { return *Frame().GetActiveDocCardPar(); }
    CIniFile& MainStore() { return *CBaseMarkMgr::InstanceOfIni(L"config\\QorCAD.cfg", 0, 0); }
    CIniFile& DialogStore() { return *CBaseMarkMgr::InstanceOfIni(L"config\\DlgPar.cfg", 0, 0); }
    static CString Text(const wchar_t* key) { return CLang::Instance()->GetString(key); }

    // Docks the panel in the frame, as the host does.
    void Open() {
        ASSERT_TRUE(m_station.Started());
        m_panel = std::make_unique<CDlgMarkMgr>(&Frame());
        ASSERT_TRUE(m_panel->Create(IDD_DLG_MARK_MGR, &Frame()));
        ASSERT_NE(PanelApi().Editor(), nullptr);
        Frame().SetMarkMgrPanel(m_panel.get());
        Pump();
    }
    // Undocks and destroys the panel.
    void Close() {
        if (m_panel) {
            Frame().SetMarkMgrPanel(nullptr);
            m_panel->DestroyWindow();
            markui::PumpMessages();
            m_panel.reset();
        }
    }
    CDlgMarkMgr& Panel() { return *m_panel; }
    CDlgMarkMgrTestApi PanelApi() { return CDlgMarkMgrTestApi(*m_panel); }
    CDlgMarkMgrChild& Editor() { return *PanelApi().Editor(); }
    CReportCtrl& List() { return PanelApi().List(); }

    // Reloads the editor after a test changed the card, as the control bar does.
    void CardChanged() {
        Panel().SetPenParData();
        Pump();
    }

    // Operator input, delivered at once.
    void Deliver(const markui::InputResult& input) {
        Pump();
        EXPECT_TRUE(input->Delivered()) << input->Reason();
    }
    void ClickRow(int row, int column, markui::MouseButton button = markui::MouseButton::Left,
                  bool doubleClick = false) {
        Deliver(markui::input::ListClick(markui::WindowRef::Of(Panel()), IDC_LIST_PEN, row, column,
                                         button, doubleClick));
    }
    // Types into an editor field and leaves it, which commits the editor.
    void Type(int field, const CString& text) {
        Deliver(markui::input::EnterText(markui::WindowRef::Of(Editor()), field, text));
    }
    void ClickEditor(int control) {
        Deliver(markui::input::Click(markui::WindowRef::Of(Editor()), control));
    }

    CString FieldText(int id) {
        CString text;
        Editor().GetDlgItemText(id, text);
        return text;
    }
    bool Enabled(int id) { return Editor().GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    bool Visible(int id) { return Editor().GetDlgItem(id)->IsWindowVisible() != FALSE; }

    nlohmann::json ListSnapshot() { return markui::SnapshotWindow(List().GetSafeHwnd()); }

    // Selects shape 0 of the active document so that applying a pen has a target.
    CBaseShape& SelectFirstShape() {
        Doc().SelectShape(0, true);
        return *Doc().GetShapeList().at(0);
    }

    // Opens the context menu on a row and returns its items (id -> enabled) as shown; the menu
    // is then dismissed, or the item `pick` is picked.
    std::map<UINT, bool> ContextMenu(int row, UINT pick = 0) {
        std::map<UINT, bool> enabled;
        auto click = markui::input::ListClick(markui::WindowRef::Of(Panel()), IDC_LIST_PEN, row, 0,
                                              markui::MouseButton::Right);
        MSG none;
        PeekMessage(&none, nullptr, 0, 0, PM_NOREMOVE);
        platform::PostThreadTask(GetCurrentThreadId(), [&] {
            for (HWND top : markui::AllWindows()) {
                markui::WindowNode* node = markui::FindNode(top);
                if (node == nullptr || node->kind != markui::ControlKind::Menu) {
                    continue;
                }
                const nlohmann::json menu = markui::SnapshotWindow(top);
                for (const auto& item : menu["items"]) {
                    enabled[item["id"].get<UINT>()] = item["enabled"].get<bool>();
                }
            }
        });
        auto choice = markui::input::PickMenu(pick);
        Pump();
        Pump();  // the picked command is posted to the panel once the menu closed
        EXPECT_TRUE(click->Delivered()) << click->Reason();
        EXPECT_FALSE(enabled.empty()) << "no popup menu opened";
        EXPECT_TRUE(choice->Delivered()) << choice->Reason();
        return enabled;
    }

    sim::CSimTestStation m_station;
    platform::ScriptedOperator m_operator{platform::GTestFailure()};
    markui::ScopedStallReport m_stall{platform::GTestFailure()};
    std::unique_ptr<CDlgMarkMgr> m_panel;
};
