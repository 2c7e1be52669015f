#include "HostSession.h"

#include <memory>
#include <vector>

#include "devdoc/DlgDevDoc.h"
#include "host/DevPar.h"
#include "pens/DlgMarkMgr.h"
#include "platform/runtime/ScriptedOperator.h"
#include "platform/text/CodePage.h"
#include "platform/text/Paths.h"
#include "platform/windows/Input.h"
#include "res/DlgDevDoc.h"
#include "res/DlgMarkMgr.h"
#include "res/DlgMarkMgrChild.h"
#include "sim/device/SimMarkMgr.h"
#include "sim/frame/SimStation.h"

using markui::WindowRef;
namespace input = markui::input;

namespace {

// The text of control `id` of the newest window of class `window`; empty when there is none.
CString ControlText(const char* window, int id) {
    CString text;
    if (CWnd* found = CWnd::FromHandle(markui::ResolveWindow(WindowRef::Class(window)))) {
        found->GetDlgItemText(id, text);
    }
    return text;
}

// The file names of the documents the device service gives `devID`, joined with ";".
std::string DocsOf(CSimMarkMgr& mgr, const wchar_t* devID) {
    std::string names;
    for (const tagDevPar& device : mgr.GetAllDevices(0, 1)) {
        if (device.m_strDevID.CompareNoCase(devID) != 0) {
            continue;
        }
        for (const tagDocItem& item : device.m_docs) {
            names += (names.empty() ? "" : ";") +
                     WideToUtf8(PathFileName(CString(item.m_strPath)).StdString());
        }
    }
    return names;
}

// The pen panel is a child window of the frame, docked with it: the frame refills its list and
// reloads its editor whenever the active document changes. Null when it does not open.
std::unique_ptr<CDlgMarkMgr> DockPenPanel(sim::CSimFrame& frame) {
    auto panel = std::make_unique<CDlgMarkMgr>(&frame);
    if (!panel->Create(IDD_DLG_MARK_MGR, &frame)) {
        return nullptr;
    }
    panel->ShowWindow(SW_SHOW);
    frame.SetMarkMgrPanel(panel.get());
    return panel;
}

// Undocks it before the frame goes: the panel saves its settings as it closes.
void UndockPenPanel(sim::CSimFrame& frame, std::unique_ptr<CDlgMarkMgr> panel) {
    frame.SetMarkMgrPanel(nullptr);
    panel->DestroyWindow();
}

}  // namespace

bool CHostSession::Fail(const std::string& why) {
    Say("FAILED: " + why);
    return false;
}

bool CHostSession::Run() {
    // The operator's answers to questions the windows ask; nothing is expected to ask.
    bool unexpected = false;
    platform::ScriptedOperator answers([this, &unexpected](const std::string& failure) {
        unexpected = true;
        Say("operator: " + failure);
    });
    answers.SetKeyLookup(
        [this](const std::wstring& key) { return m_station.GetLang().GetString(key).StdString(); });
    MSG none;
    PeekMessage(&none, nullptr, 0, 0, PM_NOREMOVE);  // gives the thread its queue

    sim::CSimFrame& frame = m_station.GetFrame();
    std::unique_ptr<CDlgMarkMgr> panel = DockPenPanel(frame);
    if (!panel) {
        return Fail("the pen panel does not open");
    }
    Say("pen panel open in the frame");

    const bool passed =
        PickPenInThePanel() && FollowTheActiveDocument() && GiveADocumentToTheSecondCard();

    UndockPenPanel(frame, std::move(panel));
    return passed && !unexpected;
}

// A click on the second row of the pen list loads that pen into the editor below it.
bool CHostSession::PickPenInThePanel() {
    CWnd* panel = CWnd::FromHandle(markui::ResolveWindow(WindowRef::Class("CDlgMarkMgr")));
    CListCtrl* list = panel ? dynamic_cast<CListCtrl*>(panel->GetDlgItem(IDC_LIST_PEN)) : nullptr;
    if (!list || list->GetItemCount() < 2) {
        return Fail("the pen list shows fewer than two pens");
    }
    Say("pen list: " + std::to_string(list->GetItemCount()) + " pens");
    const markui::InputResult click =
        input::ListClick(WindowRef::Class("CDlgMarkMgr"), IDC_LIST_PEN, 1, 0);
    const bool loaded = markui::WaitFor(
        [] { return ControlText("CDlgMarkMgrChild", IDC_EDIT_PEN_NO) == L"1"; }, 2000);
    if (!click->Delivered() || !loaded) {
        return Fail("the pen editor did not load pen 1 (" + click->Reason() + ")");
    }
    Say("pen editor: pen " +
        WideToUtf8(ControlText("CDlgMarkMgrChild", IDC_EDIT_PEN_NO).StdString()) + ", speed " +
        WideToUtf8(ControlText("CDlgMarkMgrChild", IDC_EDIT_SPEED).StdString()));
    return true;
}

// The docked panel follows the active document: each document, made active, has its own pens
// listed.
bool CHostSession::FollowTheActiveDocument() {
    sim::CSimFrame& frame = m_station.GetFrame();
    CWnd* panel = CWnd::FromHandle(markui::ResolveWindow(WindowRef::Class("CDlgMarkMgr")));
    CListCtrl* list = panel ? dynamic_cast<CListCtrl*>(panel->GetDlgItem(IDC_LIST_PEN)) : nullptr;
    std::vector<CBaseDoc*> docs;
    frame.GetAllBaseDocs(docs);
    if (!list || docs.size() < 2) {
        return Fail("no pen list or fewer than two documents");
    }
    // The second document first, then back to the first, which the association dialog uses.
    for (CBaseDoc* doc : {docs[1], docs[0]}) {
        frame.SetActiveBaseDoc(doc);
        const size_t pens = doc->GetPenList().size();
        const std::string title = WideToUtf8(doc->GetTitle().StdString());
        Say(title + " active: pen list: " + std::to_string(list->GetItemCount()) + " pens");
        if (static_cast<size_t>(list->GetItemCount()) != pens) {
            return Fail("the pen list does not show the " + std::to_string(pens) + " pens of " +
                        title);
        }
    }
    return true;
}

// In the association dialog the operator makes the second card current, ticks the first
// document for it and confirms: the device service then gives that document to the card.
bool CHostSession::GiveADocumentToTheSecondCard() {
    CSimMarkMgr& mgr = m_station.GetMarkMgr();
    Say("before: SIM-CARD-2 has \"" + DocsOf(mgr, L"SIM-CARD-2") + "\"");
    const WindowRef dialogRef = WindowRef::Class("CDlgDevDoc");
    // Queued now, handled by the dialog's own loop once it is open.
    input::ListClick(dialogRef, IDC_LIST_DEV, 1, 1);
    input::ListClick(dialogRef, IDC_LIST_DOC, 0, 0);
    input::Click(dialogRef, IDOK);
    CDlgDevDoc dialog(&m_station.GetFrame());
    if (dialog.DoModal() != IDOK) {
        return Fail("the association dialog did not end with OK");
    }
    const std::string docs = DocsOf(mgr, L"SIM-CARD-2");
    Say("after: SIM-CARD-2 has \"" + docs + "\"");
    if (docs.find("plate.orzx") == std::string::npos) {
        return Fail("SIM-CARD-2 did not get plate.orzx");
    }
    return true;
}
