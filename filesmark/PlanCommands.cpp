/*
 * Carries a plan between its file, the operator and the mark service. Loading runs through
 * LoadPlanItems, LoadPlan and ReadPlanFile into a tagPlan; saving runs through SavePlanToFile,
 * SavePlan and WritePlanFile. The two paths meet in the plan's flags: a load with problems sets
 * m_bFileIncomplete, which holds back SaveUnlessIncomplete until a full write clears it. CheckPlan
 * belongs after a load, because it takes over the load's problems, reads the items' documents and
 * hands the devices on only when it found nothing new.
 */
#include "filesmark/PlanCommands.h"

#include <algorithm>

#include "filesmark/DlgFilesMarkIO.h"
#include "filesmark/PlanFile.h"
#include "host/BaseDoc.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/CardPar.h"
#include "host/Lang.h"
#include "host/ParaMgr.h"
#include "platform/runtime/Operator.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "platform/windows/App.h"
#include "platform/windows/Resources.h"

namespace {

constexpr const wchar_t* kPlanFilter = L"fcd files (*.fcd)|*.fcd||";
constexpr const wchar_t* kPlanExtension = L"fcd";

CString MissingFileText(const CString& strPath) {
    CString text;
    text.Format(L"文件[%s]不存在!", strPath.GetString());
    return text;
}

bool IsOpen(const std::vector<CBaseDoc*>& docs, const CString& strPath) {
    return std::any_of(docs.begin(), docs.end(), [&](CBaseDoc* doc) {
        return strPath.CompareNoCase(doc->GetPathName()) == 0;
    });
}

// Closes the open documents that are no existing item file.
void CloseForeignDocuments(CBaseFrame* pFrame, const std::vector<tagFileItem>& items) {
    std::vector<CBaseDoc*> docs;
    pFrame->GetAllBaseDocs(docs);
    for (CBaseDoc* doc : docs) {
        // A name match alone does not keep a document open: when the item's file is gone from
        // disk, its document is closed too.
        const bool bOfPlan = std::any_of(items.begin(), items.end(), [&](const tagFileItem& item) {
            return FileExists(item.m_strFileName) &&
                   item.m_strFileName.CompareNoCase(doc->GetPathName()) == 0;
        });
        if (!bOfPlan) {
            doc->CloseDocument();
        }
    }
}

// Gives the item's parameter set to every device of the item's id. Returns why the item cannot
// be used (the set or the device unknown), or nothing.
CString CheckItemDevice(const tagFileItem& item, std::vector<tagDevPar>& devices,
                        const std::vector<CString>& parNames) {
    // The loop runs on after a match, because several entries may share one id and each needs the
    // set; this flag remembers that there was one.
    bool bDevice = false;
    for (tagDevPar& device : devices) {
        if (device.m_strDevID.CompareNoCase(item.m_strDevID) != 0) {
            continue;
        }
        bDevice = true;
        // The answer is the same for every matching device, so an unknown set returns at the first
        // match, before any device was changed.
        const bool bKnownSet =
            std::find(parNames.begin(), parNames.end(), item.m_strParName) != parNames.end();
        if (item.m_strParName.IsEmpty() || !bKnownSet) {
            return L"参数不存在 [" + item.m_strParName + L"]";
        }
        // When two items name the same device, the later item's set replaces the earlier one's.
        device.m_strParName = item.m_strParName;
    }
    if (!bDevice) {
        CString text;
        text.Format(L"未找到板卡 Id = %s", item.m_strDevID.GetString());
        return text;
    }
    return CString();
}

// The line that names an item left unarmed (row counted from 1) and says why.
CString NotArmedText(size_t nRow, const tagFileItem& item, const CString& strWhy) {
    CString text;
    text.Format(CLang::Instance()->GetString(L"IDS_FILESMARK_ITEM_NOT_ARMED").GetString(),
                static_cast<int>(nRow + 1), item.m_strFileName.GetString(), strWhy.GetString());
    return text;
}

}  // namespace

// Adds to m_items without emptying it, so a caller that wants only the file's items clears the
// list first. The load problems are replaced, not added to, and m_bModified is left alone.
int LoadPlanItems(tagPlan& plan, CBaseMarkMgr* pMarkMgr) {
    tagLoadedPlan loaded = LoadPlan(plan.m_strPath, pMarkMgr);
    std::move(loaded.m_items.begin(), loaded.m_items.end(), std::back_inserter(plan.m_items));
    plan.m_loadProblems = std::move(loaded.m_problems);
    plan.m_bFileIncomplete = !plan.m_loadProblems.empty();
    return loaded.m_nStartPort;
}

bool SavePlanToFile(tagPlan& plan, int nStartPort, const std::vector<CString>& deviceIds) {
    if (!plan.m_strPath.IsEmpty()) {
        // A plan its file did not take stays changed: the operator was told which file.
        if (!SavePlan(plan.m_strPath, nStartPort, plan.m_items, deviceIds)) {
            return false;
        }
        plan.m_bFileIncomplete = false;
    }
    plan.m_bModified = false;
    return true;
}

// The result of the save is not passed on; after a failed write m_bModified stays as it was and
// SavePlan has shown its message.
void SaveUnlessIncomplete(tagPlan& plan, int nStartPort, const std::vector<CString>& deviceIds) {
    if (!plan.m_bFileIncomplete) {
        SavePlanToFile(plan, nStartPort, deviceIds);
    }
}

void SaveAskingForPath(CWnd* pParent, tagPlan& plan, int nStartPort,
                       const std::vector<CString>& deviceIds) {
    if (!plan.m_strPath.IsEmpty() || ChooseNewPlanPath(pParent, plan.m_strPath)) {
        SavePlanToFile(plan, nStartPort, deviceIds);
    }
}

bool RefuseEmptyPlan(const tagPlan& plan) {
    if (!plan.m_items.empty()) {
        return false;
    }
    AfxMessageBox(CLang::Instance()->GetString(L"IDS_PROHIBIT_SAVE_EMPTY_DATA"), MB_OK);
    return true;
}

// m_bFileIncomplete is not asked here: Yes counts as the operator's own save and writes even over
// a file that was read in part.
bool SaveChangedPlanIfWanted(CWnd* pParent, tagPlan& plan, bool bWithCancel, int nStartPort,
                             const std::vector<CString>& deviceIds) {
    if (!plan.m_bModified) {
        return true;
    }
    const int nAnswer = AskSaveChangedPlan(bWithCancel);
    if (nAnswer == IDCANCEL) {
        return false;
    }
    if (nAnswer == IDYES) {
        // A plan that was never saved has no file yet: Yes asks for one, as Save plan does,
        // rather than drop the plan the operator wanted kept.
        if (plan.m_strPath.IsEmpty() && !ChooseNewPlanPath(pParent, plan.m_strPath)) {
            return false;
        }
        if (!SavePlanToFile(plan, nStartPort, deviceIds)) {
            return false;  // stay with the plan that could not be saved
        }
    }
    // No also arrives here: the flag drops without a write, so the same changes are not asked
    // about a second time.
    plan.m_bModified = false;
    return true;
}

// Items, load problems and the modified flag stay. With the path empty, the next SaveAskingForPath
// asks for a name instead of writing to the former file.
void ForgetPlanFile(tagPlan& plan) {
    plan.m_strPath.Empty();
    plan.m_bFileIncomplete = false;
}

bool ChooseNewPlanPath(CWnd* pParent, CString& strPath) {
    CFileDialog dialog(FALSE, kPlanExtension, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       kPlanFilter, pParent);
    if (dialog.DoModal() != IDOK) {
        return false;
    }
    strPath = dialog.GetPathName();
    // A path that comes back without extension is completed: line3 becomes line3.fcd, while
    // line3.txt is kept as it is.
    if (!strPath.IsEmpty() && PathExtension(strPath).IsEmpty()) {
        strPath += L".fcd";
    }
    return !strPath.IsEmpty();
}

bool ChooseExistingPlan(CWnd* pParent, CString& strPath) {
    CFileDialog dialog(TRUE, nullptr, nullptr,
                       OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, kPlanFilter,
                       pParent);
    if (dialog.DoModal() != IDOK) {
        return false;
    }
    strPath = dialog.GetPathName();
    return true;
}

int AskSaveChangedPlan(bool bWithCancel) {
    return AfxMessageBox(CLang::Instance()->GetString(L"IDS_PLAN_CHANGED_SAVEORNOT"),
                         (bWithCancel ? MB_YESNOCANCEL : MB_YESNO) | MB_ICONQUESTION);
}

std::optional<tagFileItem> AskItem(CWnd* pParent, CBaseMarkMgr* pMarkMgr, int nStartPort,
                                   const tagFileItem* pCurrent) {
    CDlgFilesMarkIO dialog(pParent);
    if (pCurrent) {
        // The dialog works on a copy of the settings, so a cancel leaves pCurrent untouched and
        // its loaded document stays with it.
        dialog.SetItem(pCurrent->CopySettings());
    }
    dialog.SetStartPort(nStartPort);
    if (dialog.DoModal() != IDOK) {
        return std::nullopt;
    }
    // Moved out while the dialog still lives. The alias is then looked up afresh, because the
    // device may have been changed in the dialog.
    tagFileItem item = std::move(dialog.GetItem());
    FillItemAlias(pMarkMgr, item);
    return item;
}

std::vector<CString> ParameterSetNames(CBaseFrame* pFrame) {
    std::vector<CString> names;
    if (CParaMgr* paraMgr = pFrame ? pFrame->GetParaMgr() : nullptr) {
        for (const tagCardPar& set : paraMgr->GetCardParList()) {
            names.push_back(set.m_strName);
        }
    }
    return names;
}

void FillItemAlias(CBaseMarkMgr* pMarkMgr, tagFileItem& item) {
    // Emptied first, so that no alias of a former device stays when there is no service or no
    // device id.
    item.m_strAlias.Empty();
    if (pMarkMgr && !item.m_strDevID.IsEmpty()) {
        pMarkMgr->GetDevAliasName(item.m_strDevID, item.m_strAlias);
    }
}

tagLoadedPlan LoadPlan(const CString& strPath, CBaseMarkMgr* pMarkMgr) {
    tagPlanFileContent content = ReadPlanFile(strPath);
    tagLoadedPlan plan;
    plan.m_nStartPort = content.m_nStartPort;
    for (tagFileItem& item : content.m_items) {
        FillItemAlias(pMarkMgr, item);
        plan.m_items.push_back(std::move(item));
    }
    // The header goes in only with findings. An empty list therefore means a file read whole, and
    // LoadPlanItems derives m_bFileIncomplete from that.
    if (!content.m_problems.empty()) {
        CString header;
        header.Format(CLang::Instance()->GetString(L"IDS_FILESMARK_PLAN_READ_IN_PART").GetString(),
                      strPath.GetString());
        plan.m_problems.push_back(header);
        plan.m_problems.insert(plan.m_problems.end(), content.m_problems.begin(),
                               content.m_problems.end());
    }
    return plan;
}

bool SavePlan(const CString& strPath, int nStartPort, const std::vector<tagFileItem>& items,
              const std::vector<CString>& deviceIds) {
    // WritePlanFile also succeeds without writing when the file already holds the same bytes.
    if (WritePlanFile(strPath, nStartPort, items, deviceIds)) {
        return true;
    }
    CString text;
    text.Format(CLang::Instance()->GetString(L"IDS_FILESMARK_PLAN_NOT_SAVED").GetString(),
                strPath.GetString());
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
    return false;
}

tagPlanCheck CheckPlanItems(CBaseMarkMgr* pMarkMgr, std::vector<tagFileItem>& items,
                            const std::vector<CString>& parNames, std::vector<CString> problems) {
    tagPlanCheck check;
    // The parameter sets are entered in the check's own list, which goes to the service only
    // through CheckPlan. Without a manager the list is empty, so each item comes out with an
    // unknown device and is not armed.
    check.m_devices = pMarkMgr ? pMarkMgr->GetAllDevices(1, 1) : std::vector<tagDevPar>{};
    for (tagDevPar& device : check.m_devices) {
        device.m_docs.clear();
    }
    // Every item is examined and every document that exists is loaded; the problems are shown
    // together, so that a plan from an older station still loads what it can.
    check.m_problems = std::move(problems);
    // Marks where the carried problems end. With two carried in, a check that finds nothing leaves
    // two and passes; one missing file makes three and fails it.
    const size_t nCarried = check.m_problems.size();
    auto report = [&check](const CString& text) {
        std::vector<CString>& found = check.m_problems;
        // Two items that name the same missing file give one line.
        if (std::find(found.begin(), found.end(), text) == found.end()) {
            found.push_back(text);
        }
    };
    for (size_t i = 0; i < items.size(); ++i) {
        tagFileItem& item = items[i];
        // An item whose card or parameter set is unknown is not armed: its document is not
        // read, so that no trigger can mark it with settings the plan does not have.
        const CString strWhy = CheckItemDevice(item, check.m_devices, parNames);
        // Written on each check, so an item whose device and set have since become known loses its
        // old reason.
        item.m_strNotArmed = strWhy.IsEmpty() ? CString() : NotArmedText(i, item, strWhy);
        if (!strWhy.IsEmpty()) {
            report(item.m_strNotArmed);
            item.ReleaseDocument();
            continue;
        }
        if (item.m_strFileName.IsEmpty()) {
            continue;
        }
        if (!FileExists(item.m_strFileName)) {
            report(MissingFileText(item.m_strFileName));
            // With the file gone, its document must not stay ready for marking, not even one that
            // marks have advanced.
            item.ReleaseDocument();
        } else if (!item.HoldsAdvancedDocument()) {
            // A document the parts advanced is kept as it is: its file still holds the numbers
            // already marked, and the operator has not asked for it to be saved.
            item.LoadItemDocument(item.m_strFileName);
        }
    }
    check.m_bOk = check.m_problems.size() == nCarried;
    return check;
}

tagPlanCheck CheckPlan(CBaseMarkMgr* pMarkMgr, tagPlan& plan,
                       const std::vector<CString>& parNames) {
    // The problems belong to one load; taking them out of the plan keeps a second check from
    // reporting them again.
    std::vector<CString> carried = std::move(plan.m_loadProblems);
    plan.m_loadProblems.clear();
    tagPlanCheck check = CheckPlanItems(pMarkMgr, plan.m_items, parNames, std::move(carried));
    // Carried problems do not hold the devices back: m_bOk counts only what this check added, so a
    // plan read in part can still be sent.
    if (check.m_bOk && pMarkMgr) {
        pMarkMgr->SetDevDocs(check.m_devices);
    }
    return check;
}

CString PlanProblemsText(const std::vector<CString>& problems) {
    CString text;
    for (const CString& line : problems) {
        text += text.IsEmpty() ? line : L"\n" + line;
    }
    return text;
}

bool OpenPlanDocuments(CBaseFrame* pFrame, const std::vector<tagFileItem>& items) {
    markui::ScopedResourceModule host(&markui::ApplicationModule());
    if (!pFrame) {
        return true;
    }
    // Runs before the files are looked for, so documents of a former plan are closed even when a
    // missing file ends the opening below.
    CloseForeignDocuments(pFrame, items);
    std::vector<CBaseDoc*> docs;
    for (const tagFileItem& item : items) {
        if (item.m_strFileName.IsEmpty()) {
            continue;
        }
        if (!FileExists(item.m_strFileName)) {
            AfxMessageBox(MissingFileText(item.m_strFileName), MB_OK);
            return false;
        }
        // Asked again for each item, because the pass before may have opened a document; two items
        // with one file should open it once.
        pFrame->GetAllBaseDocs(docs);
        if (!IsOpen(docs, item.m_strFileName)) {
            pFrame->OpenBaseDoc(item.m_strFileName, 1);
        }
    }
    return true;
}

bool SaveItemDocuments(std::vector<tagFileItem>& items) {
    std::vector<CString> failed;
    for (tagFileItem& item : items) {
        // The empty name is tested first because SaveItemDocument also returns false for it, and
        // an item without a file is no failure. The loop goes on past a failed save, so one
        // unwritable file does not keep the others from being saved.
        if (!item.m_strFileName.IsEmpty() && !item.SaveItemDocument() &&
            std::find(failed.begin(), failed.end(), item.m_strFileName) == failed.end()) {
            failed.push_back(item.m_strFileName);
        }
    }
    if (failed.empty()) {
        return true;
    }
    // One message for all of them: the operator leaving with several unwritable documents is
    // asked once.
    std::vector<CString> lines{CLang::Instance()->GetString(L"IDS_FILESMARK_DOCS_NOT_SAVED")};
    lines.insert(lines.end(), failed.begin(), failed.end());
    AfxMessageBox(PlanProblemsText(lines), MB_OK | MB_ICONERROR);
    return false;
}
