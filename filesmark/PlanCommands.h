#pragma once
// The plan commands of the multi-file dialog that need none of its controls: the prompts and
// file dialogs of New, Open and Save, reading and writing the plan file for the dialog, the
// check of a plan's items against the devices and parameter sets, and opening or saving the
// items' documents. The dialog holds the plan and its list and calls these from its handlers,
// passing what its controls show (the start input, the list's device cells) when they are needed.

#include <optional>
#include <vector>

#include "filesmark/PlanModel.h"
#include "host/DevPar.h"
#include "platform/text/CString.h"

class CBaseFrame;
class CBaseMarkMgr;
class CWnd;

// The plan the multi-file dialog holds: its file, its items and what is known of them.
struct tagPlan {
    CString m_strPath;  // empty for a plan never saved
    std::vector<tagFileItem> m_items;
    bool m_bModified = false;
    // What the last load could not read, reported by the next check of the plan.
    std::vector<CString> m_loadProblems;
    // The plan file was not read whole: it is written only when the operator saves it.
    bool m_bFileIncomplete = false;
};

// Appends the items of the plan's file (LoadPlan) and keeps what could not be read for the next
// check. Returns the start port the file holds.
int LoadPlanItems(tagPlan& plan, CBaseMarkMgr* pMarkMgr);
// Writes the plan to its path (SavePlan; nothing without a path) and clears the modified flag.
// False when the file did not take it: the plan stays changed, the operator told which file.
bool SavePlanToFile(tagPlan& plan, int nStartPort, const std::vector<CString>& deviceIds);
// The save before a run or a download: a plan file that could not be read whole is left as it
// is until the operator saves.
void SaveUnlessIncomplete(tagPlan& plan, int nStartPort, const std::vector<CString>& deviceIds);
// Save plan as the operator asks for it: a plan without a path asks for one first (nothing
// written when the operator cancels).
void SaveAskingForPath(CWnd* pParent, tagPlan& plan, int nStartPort,
                       const std::vector<CString>& deviceIds);
// An empty plan is not saved: true, the operator told, when the plan has no items.
bool RefuseEmptyPlan(const tagPlan& plan);
// The prompt before a changed plan is left: true to go on (nothing changed, saved, or not wanted
// saved), false to stay (cancelled, no path chosen for a plan never saved, or the save failed).
bool SaveChangedPlanIfWanted(CWnd* pParent, tagPlan& plan, bool bWithCancel, int nStartPort,
                             const std::vector<CString>& deviceIds);
// The plan has no file any more (New, or before Open): path and incomplete flag cleared.
void ForgetPlanFile(tagPlan& plan);

// Asks where a plan without a file goes (a save dialog that asks before it overwrites); a
// name without extension gets ".fcd". False, strPath untouched, when the operator cancelled.
bool ChooseNewPlanPath(CWnd* pParent, CString& strPath);
// Asks for an existing plan file. False, strPath untouched, when the operator cancelled.
bool ChooseExistingPlan(CWnd* pParent, CString& strPath);
// The question before a changed plan is left: IDYES (save it), IDNO, or, only with
// bWithCancel, IDCANCEL (stay).
int AskSaveChangedPlan(bool bWithCancel);

// The item dialog over pCurrent's settings (a new item when null) with the start input
// nStartPort: the item the operator accepted, its alias asked from the service; nothing when the
// operator cancelled.
std::optional<tagFileItem> AskItem(CWnd* pParent, CBaseMarkMgr* pMarkMgr, int nStartPort,
                                   const tagFileItem* pCurrent);

// The names of the frame's parameter sets, in its order; none without frame or manager.
std::vector<CString> ParameterSetNames(CBaseFrame* pFrame);
// The item's alias as the service names its device; empty without service or device.
void FillItemAlias(CBaseMarkMgr* pMarkMgr, tagFileItem& item);

// A plan file as the dialog takes it: the start port, the items with their aliases, and what
// could not be read, a header line naming the file first (empty for a whole file).
struct tagLoadedPlan {
    int m_nStartPort = 0;
    std::vector<tagFileItem> m_items;
    std::vector<CString> m_problems;
};
tagLoadedPlan LoadPlan(const CString& strPath, CBaseMarkMgr* pMarkMgr);

// Writes the plan into its file in one replace (WritePlanFile); deviceIds are the plan list's
// device cells. False, the operator told which file, when the file could not be written: the
// plan is then not saved and stays as changed as it was.
bool SavePlan(const CString& strPath, int nStartPort, const std::vector<tagFileItem>& items,
              const std::vector<CString>& deviceIds);

// What the check of a plan found: the service's devices with the parameter sets the items
// name, and the problems, those carried in first, each text once.
struct tagPlanCheck {
    std::vector<tagDevPar> m_devices;
    std::vector<CString> m_problems;
    // No problem beyond those carried in: the devices may go to the service.
    bool m_bOk = false;
};
// Checks every item against the devices and parameter sets (parNames) and loads the documents
// that exist (releasing those of items whose file is gone); a document that marks advanced is
// kept, not read again. An item whose device or parameter
// set is unknown is left unarmed: its document is released and m_strNotArmed names it and says
// why. Problems are those found before, reported with the check's own.
tagPlanCheck CheckPlanItems(CBaseMarkMgr* pMarkMgr, std::vector<tagFileItem>& items,
                            const std::vector<CString>& parNames, std::vector<CString> problems);
// The check of the plan (CheckPlanItems), with the problems its last load could not read carried
// in and then forgotten; when it found nothing more, the devices go to the service.
tagPlanCheck CheckPlan(CBaseMarkMgr* pMarkMgr, tagPlan& plan, const std::vector<CString>& parNames);
// The problems as one message, a line each.
CString PlanProblemsText(const std::vector<CString>& problems);

// Opens the items' documents in the frame's editor and closes the open documents that are no
// item's. False, the operator told, when an item's file does not exist; true without frame.
bool OpenPlanDocuments(CBaseFrame* pFrame, const std::vector<tagFileItem>& items);
// Saves every item's document. False, the operator told which files, when a document with a
// path could not be written.
bool SaveItemDocuments(std::vector<tagFileItem>& items);
