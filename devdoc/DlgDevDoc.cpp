/*
 * Lets the operator assign open documents to marking devices and keep the assignment in a scheme
 * file. The dialog works on a copy: m_devices and m_docs come from the host, and m_assocTable
 * holds one row of document IDs per device, under the index of the device's grid row. Clicks
 * change the table and redraw from it; main-card and parameter choices stay in the grid until read
 * back. SaveScheme writes the copy to a file, LoadScheme replaces it from one, and
 * CommitAssociation folds table and grid into m_devices, which Apply hands to the mark manager.
 */
#include "devdoc/DlgDevDoc.h"

#include <algorithm>

#include "core/IniFile.h"
#include "devdoc/DevDocScheme.h"
#include "host/BaseDoc.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/BaseMarker.h"
#include "host/FrameMessages.h"
#include "host/Lang.h"
#include "host/ParaMgr.h"
#include "platform/runtime/Operator.h"
#include "platform/text/WinFormat.h"
#include "platform/windows/DataExchange.h"
#include "res/DlgDevDoc.h"

BEGIN_MESSAGE_MAP(CDlgDevDoc, CDialogEx)
ON_NOTIFY(NM_CLICK, IDC_LIST_DEV, &CDlgDevDoc::OnClickListDev)
ON_NOTIFY(LVN_ENDLABELEDIT, IDC_LIST_DEV, &CDlgDevDoc::OnEndLabelEdit)
ON_NOTIFY(HDN_ENDTRACK, IDC_LIST_DEV, &CDlgDevDoc::OnHdnEndtrackList)
ON_NOTIFY(NM_CLICK, IDC_LIST_DOC, &CDlgDevDoc::OnClickListDoc)
ON_NOTIFY(HDN_ENDTRACK, IDC_LIST_DOC, &CDlgDevDoc::OnHdnEndtrackList)
ON_BN_CLICKED(IDC_BTN_IDENTIFY, &CDlgDevDoc::OnBnClickedBtnIdentify)
ON_BN_CLICKED(IDC_BTN_CLEAR, &CDlgDevDoc::OnBnClickedBtnClear)
ON_BN_CLICKED(IDC_BUTTON_SAVE, &CDlgDevDoc::OnBnClickedButtonSave)
ON_BN_CLICKED(IDC_BUTTON_OPEN, &CDlgDevDoc::OnBnClickedButtonOpen)
ON_BN_CLICKED(IDOK, &CDlgDevDoc::OnBnClickedOk)
END_MESSAGE_MAP()

namespace {

// Columns of the device list.
constexpr int kColNo = 0;
constexpr int kColDevId = 1;
constexpr int kColAlias = 2;
constexpr int kColEdition = 3;
constexpr int kColFpga = 4;
constexpr int kColMainDev = 5;
constexpr int kColParam = 6;
constexpr int kColAssocDocs = 7;
// Columns of the document list.
constexpr int kColDocId = 0;
constexpr int kColDocName = 1;

// Images of the document list's check marks.
constexpr int kImageUnchecked = 0;
constexpr int kImageChecked = 1;
constexpr int kCheckImageWidth = 16;

// Grid lines, sub-item images, track-select, full-row select and underline-cold.
constexpr DWORD kListExStyle = LVS_EX_GRIDLINES | LVS_EX_SUBITEMIMAGES | LVS_EX_TRACKSELECT |
                               LVS_EX_FULLROWSELECT | LVS_EX_UNDERLINECOLD;
// The flags add up as 0x1 + 0x2 + 0x8 + 0x20 + 0x1000. Adding or dropping a style stops the build
// until this number is changed as well.
static_assert(kListExStyle == 0x102b);

constexpr const wchar_t* kEnglishTitle = L"Devices and Documents Configurtion";
constexpr int kEnglishLangType = 2;
// The framework's own question before a modified document is saved, for hosts whose language
// service has no text for it.
constexpr const wchar_t* kSaveChangesKey = L"DLG_SAVE_CHANGES";
constexpr const wchar_t* kSaveChangesDefault = L"Save changes to %s?";
constexpr const wchar_t* kSchemeFilter = L"mfa files (*.mfa)|*.mfa||";
constexpr const wchar_t* kSchemeDefaultExt = L"MFA";

constexpr tagCaptionKey kControlTexts[] = {
    {IDC_CHK_REDLIGHT_TEST, L"IDC_CHK_REDLIGHT_TEST"},
    {IDC_CHK_RECONN_GO, L"IDC_CHK_RECONN_GO"},
    {IDC_CHK_AUTO_ASS, L"IDC_CHK_AUTO_ASS"},
    {IDC_CHK_MAINDEV, L"IDC_CHK_MAINDEV"},
    {IDC_BTN_IDENTIFY, L"IDC_BTN_IDENTIFY"},
    {IDC_BTN_CLEAR, L"IDC_BTN_CLEAR"},
    {IDC_STC_ASS_TIP, L"IDC_STC_ASS_TIP"},
    {IDC_BUTTON_SAVE, L"IDC_BUTTON_SAVE"},
    {IDC_BUTTON_OPEN, L"IDC_BUTTON_OPEN"},
    {IDOK, L"IDOK"},
    {IDCANCEL, L"IDCANCEL"},
};

CString Text(const wchar_t* key) {
    return CLang::Instance()->GetString(key);
}

CString IntText(int value) {
    CString text;
    text.Format(L"%d", value);
    return text;
}

// Compares the spelling without case and resolves nothing, so a relative and a full path to the
// same file count as two documents. It is also used for device IDs, through ContainsNoCase.
bool SamePath(const CString& a, const CString& b) {
    return a.CompareNoCase(b) == 0;
}

bool ContainsNoCase(const std::vector<CString>& names, const CString& name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const CString& known) { return SamePath(known, name); });
}

tagDocItem DocItemOf(const CString& path) {
    tagDocItem item;
    item.m_strPath = path.StdString();
    return item;
}

}  // namespace

tagDevDocOptions tagDevDocOptions::FromSysPar(const tagSysPar& sysPar) {
    tagDevDocOptions options;
    options.m_nRedLightTest = sysPar.nRedLightTest;
    options.m_nReconnMark = sysPar.nReconnMark;
    options.m_nAutoAss = sysPar.nAutoAss;
    options.m_nAutoAssAsNo = sysPar.nAutoAssAsNo;
    options.m_nMainDev = sysPar.nMainDev;
    return options;
}

// Writes back just the five options FromSysPar reads and leaves the rest of the record alone. A
// new option needs a line in both functions, or it is lost on the way in or out.
void tagDevDocOptions::ToSysPar(tagSysPar& sysPar) const {
    sysPar.nRedLightTest = m_nRedLightTest;
    sysPar.nReconnMark = m_nReconnMark;
    sysPar.nAutoAss = m_nAutoAss;
    sysPar.nAutoAssAsNo = m_nAutoAssAsNo;
    sysPar.nMainDev = m_nMainDev;
}

CDlgDevDoc::CDlgDevDoc(CWnd* pParent) : CDialogEx(IDD, pParent) {}

CDlgDevDoc::~CDlgDevDoc() = default;

void CDlgDevDoc::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LIST_DEV, m_listDev);
    DDX_Control(pDX, IDC_STATIC_DOC, m_stcDocLabel);
    DDX_Control(pDX, IDC_LIST_DOC, m_listDoc);
    DDX_Control(pDX, IDC_BUTTON_SAVE, m_btnSave);
    DDX_Control(pDX, IDC_BUTTON_OPEN, m_btnOpen);
    // The framework runs this exchange in both directions: the base OnInitDialog shows m_options
    // in the check boxes, and UpdateData(TRUE) reads them back. Between those calls a click on a
    // box does not reach m_options.
    DDX_Check(pDX, IDC_CHK_REDLIGHT_TEST, m_options.m_nRedLightTest);
    DDX_Check(pDX, IDC_CHK_RECONN_GO, m_options.m_nReconnMark);
    DDX_Check(pDX, IDC_CHK_AUTO_ASS, m_options.m_nAutoAss);
    DDX_Check(pDX, IDC_CHK_AUTO_ASS_AS_NO, m_options.m_nAutoAssAsNo);
    DDX_Check(pDX, IDC_CHK_MAINDEV, m_options.m_nMainDev);
}

BOOL CDlgDevDoc::OnInitDialog() {
    CDialogEx::OnInitDialog();
    // The order counts. The base call above has attached the list controls; InitAssociation then
    // fetches the frame, devices and documents that the lists show; InitDevList picks the current
    // device, and InitDocList needs that device for its check marks.
    InitAssociation();
    InitDevList();
    InitDocList();
    InitUI();
    CIniFile* settings = CBaseMarkMgr::InstanceOfIni(L"config\\QorCAD.cfg", 0, 0);
    if (settings && settings->GetInt(L"SYSPAR", L"LANGTYPE", 0) == kEnglishLangType) {
        SetWindowText(kEnglishTitle);
    }
    return TRUE;
}

// ---- Working copy ------------------------------------------------------------------------------

bool CDlgDevDoc::TakeHost() {
    m_pFrame = CBaseFrame::GetMainFrame();
    m_pMarkMgr = m_pFrame ? m_pFrame->GetMarkMgr() : nullptr;
    return m_pMarkMgr != nullptr;
}

void CDlgDevDoc::ReadDevicesAndDocs() {
    // Clearing first leaves all three empty when there is no host, so later loops simply do not
    // run. The callers must rebuild m_assocTable afterwards, since it needs one row per device
    // again.
    m_devices.clear();
    m_docs.clear();
    m_assocTable.clear();
    if (!TakeHost()) {
        return;
    }
    m_devices = m_pMarkMgr->GetAllDevices(1, 1);
    m_pFrame->GetAllBaseDocs(m_docs);
}

// Pairs devices and documents by position and drops what each device had before. With three
// devices and two documents, devices 0 and 1 get one document each and device 2 is left with none;
// documents beyond the number of devices are not assigned.
void CDlgDevDoc::AssociateByOrder(CBaseMarkMgr& markMgr, const std::vector<tagDevPar>& devices,
                                  const std::vector<CBaseDoc*>& docs) {
    for (size_t i = 0; i < devices.size(); ++i) {
        markMgr.DeAllDocFromDev(devices[i].m_strDevID);
        if (i < docs.size()) {
            markMgr.AssocDocToDev(docs[i]->GetPathName(), devices[i].m_strDevID);
        }
    }
}

void CDlgDevDoc::InitAssociation() {
    ReadDevicesAndDocs();
    m_schemeAliasDevIDs.clear();
    if (m_pMarkMgr) {
        // Assigning by number takes precedence over assigning to the first device when both
        // options are set. Either branch changes the mark manager itself, at once, and not the
        // dialog's working copy; the loop below then reads the result back from the markers.
        if (m_options.m_nAutoAssAsNo != 0) {
            AssociateByOrder(*m_pMarkMgr, m_devices, m_docs);
        } else if (m_options.m_nAutoAss != 0 && !m_docs.empty()) {
            m_pMarkMgr->AssocDocToFirstDev(m_docs.front()->GetPathName());
        }
    }
    // Each device starts from the documents its marker holds now; a marker that is not ready
    // offers none.
    m_assocTable.assign(m_devices.size(), {});
    // m_pMarkMgr needs no test inside the loop: without a manager ReadDevicesAndDocs has left
    // m_devices empty.
    for (size_t i = 0; i < m_devices.size(); ++i) {
        CBaseMarker* marker = m_pMarkMgr->GetMarkerByDevID(m_devices[i].m_strDevID);
        if (!marker || !marker->IsReady(1)) {
            continue;
        }
        std::vector<CString> paths;
        marker->GetDocPaths(paths);
        for (const CString& path : paths) {
            int nDocID = -1;
            for (CBaseDoc* doc : m_docs) {
                if (SamePath(doc->GetPathName(), path)) {
                    nDocID = doc->GetDocID();
                }
            }
            // A path the marker holds but no open document has stays out of the table.
            // CommitAssociation builds each device's list from the table, so such a document is no
            // longer in the list it passes on.
            if (nDocID >= 0) {
                m_assocTable[i].push_back(nDocID);
            }
        }
    }
    m_nDevCount = static_cast<int>(m_devices.size());
}

void CDlgDevDoc::RebuildAssocTableFromDevices() {
    // Works from the m_docs lists inside m_devices and not from the markers, as InitAssociation
    // does. The dialog's own m_docs must already hold the open documents, because GetDocIdByName
    // searches it.
    m_assocTable.assign(m_devices.size(), {});
    for (size_t i = 0; i < m_devices.size(); ++i) {
        for (const tagDocItem& item : m_devices[i].m_docs) {
            // A document that is not open has no ID; the table names open documents only.
            const int nDocID = GetDocIdByName(CString(item.m_strPath));
            if (nDocID >= 0) {
                m_assocTable[i].push_back(nDocID);
            }
        }
    }
    m_nDevCount = static_cast<int>(m_devices.size());
}

int CDlgDevDoc::LoadScheme(const CString& strPath) {
    // Starts again from the host's devices, dropping edits made in the dialog. The scheme only
    // fills in devices the host reports; an entry for another device is skipped. The result is 0
    // for a refused file and 1 otherwise, also when the scheme holds no entries.
    ReadDevicesAndDocs();
    m_schemeAliasDevIDs.clear();
    if (const CString problem = SchemeFileProblem(strPath); !problem.IsEmpty()) {
        AfxMessageBox(L"The scheme file " + strPath + L" " + problem + L": it is not loaded.",
                      MB_OK | MB_ICONWARNING);
        // The working copy was already replaced above, so the table has to be rebuilt even though
        // nothing is loaded. The open documents and m_strSchemePath stay as they were.
        RebuildAssocTableFromDevices();
        return 0;
    }
    if (m_pFrame) {
        CIniFile* store = CBaseMarkMgr::InstanceOfIni(strPath, 1, 0);
        const int nCount = ReadSchemeCount(*store);
        // Documents are closed only for a scheme that claims entries; with a count of 0 they stay
        // open and the devices keep the values the host gave.
        if (nCount > 0) {
            m_docs.clear();  // the pointers die with the documents
            m_pFrame->CloseEveryBaseDoc(1);
        }
        std::vector<CString> opened;
        // Document lists wait here until every file has been opened, because only then can names
        // be matched with open documents. When several entries name the same device, the first one
        // with documents supplies the list, while parameter and main-card mark come from the last.
        std::vector<std::pair<CString, std::vector<CString>>> recorded;
        for (int nEntry : ReadSchemeEntryNumbers(*store, nCount)) {
            const tagDevDocSchemeEntry entry = ReadSchemeEntry(*store, nEntry);
            if (entry.m_strDevID.IsEmpty()) {
                continue;
            }
            for (tagDevPar& device : m_devices) {
                if (device.m_strDevID.CompareNoCase(entry.m_strDevID) != 0) {
                    continue;
                }
                device.m_strParName = entry.m_strParamName;
                device.m_nMainDev = entry.m_strMainDev == kSchemeMainDevYes ? 1 : 0;
                // Drops the host's list so that it does not mix with the scheme's. A device the
                // scheme does not name keeps its list, of which RebuildAssocTableFromDevices takes
                // over the documents that are open afterwards.
                device.m_docs.clear();
                // A scheme without an alias for the device leaves the device's own alias.
                if (!entry.m_strAlias.IsEmpty()) {
                    device.m_strAlias = entry.m_strAlias;
                    // Remembers that this alias comes from the scheme. InitDevList would otherwise
                    // ask the mark manager and could show its alias instead.
                    if (!ContainsNoCase(m_schemeAliasDevIDs, device.m_strDevID)) {
                        m_schemeAliasDevIDs.push_back(device.m_strDevID);
                    }
                }
                if (entry.m_strAssDocNames.IsEmpty()) {
                    continue;
                }
                const std::vector<CString> names = SplitSchemeDocNames(entry.m_strAssDocNames);
                for (const CString& name : names) {
                    if (!ContainsNoCase(opened, name)) {
                        m_pFrame->OpenBaseDoc(name, 1);
                        // Recorded whether or not the file opened, so a document shared by several
                        // devices is tried once. One that did not open has no match in m_docs
                        // below and drops out of the association.
                        opened.push_back(name);
                    }
                }
                const bool known = std::any_of(
                    recorded.begin(), recorded.end(),
                    [&](const auto& r) { return r.first.CompareNoCase(device.m_strDevID) == 0; });
                if (!known) {
                    recorded.emplace_back(device.m_strDevID, names);
                }
            }
        }
        m_pFrame->GetAllBaseDocs(m_docs);
        for (const auto& [devID, names] : recorded) {
            for (tagDevPar& device : m_devices) {
                if (device.m_strDevID.CompareNoCase(devID) != 0) {
                    continue;
                }
                // The outer loop runs over the scheme's names, so a device's documents keep the
                // scheme's order and not the order in which the frame lists them.
                for (const CString& name : names) {
                    for (CBaseDoc* doc : m_docs) {
                        if (SamePath(doc->GetPathName(), name)) {
                            device.m_docs.push_back(DocItemOf(doc->GetPathName()));
                        }
                    }
                }
            }
        }
    }
    RebuildAssocTableFromDevices();
    m_strSchemePath = strPath;
    return 1;
}

bool CDlgDevDoc::AskToSaveModifiedDocs() {
    if (!m_pFrame) {
        return true;
    }
    std::vector<CBaseDoc*> docs;
    m_pFrame->GetAllBaseDocs(docs);
    CString question = Text(kSaveChangesKey);
    // The key itself coming back is taken to mean that the language service has no such text.
    if (question == kSaveChangesKey) {
        question = kSaveChangesDefault;
    }
    for (CBaseDoc* doc : docs) {
        if (!doc->IsModified()) {
            continue;
        }
        CString text = question;
        // The question is filled by replacement and not used as a format string, so other percent
        // signs in a translated text are left as they are.
        text.Replace(L"%s", doc->GetTitle());
        const int answer = AfxMessageBox(text, MB_YESNOCANCEL | MB_ICONQUESTION);
        // Only Cancel and a failed save stop the scheme. After No the loop goes on to the next
        // modified document, and the scheme names the file as it stands on disk.
        if (answer == IDCANCEL) {
            return false;
        }
        // A document that could not be saved stops the scheme as Cancel does: the scheme
        // would name a file that does not hold what the operator sees.
        if (answer == IDYES && !doc->DoFileSave()) {
            return false;
        }
    }
    return true;
}

int CDlgDevDoc::SaveScheme() {
    if (m_strSchemePath.IsEmpty() || !AskToSaveModifiedDocs()) {
        ShowMessage(L"IDS_MFA_SAVETIPS");
        return 0;
    }
    std::vector<tagDevDocSchemeEntry> entries;
    for (size_t i = 0; i < m_devices.size(); ++i) {
        const int nRow = static_cast<int>(i);
        tagDevDocSchemeEntry entry;
        entry.m_strDevID = m_devices[i].m_strDevID;
        // Main card, alias and parameter are taken from the grid, since a choice made in the
        // main-card or parameter column is not copied to m_devices before CommitAssociation.
        // Documents come from the table, because the grid shows their titles and the scheme needs
        // full paths.
        entry.m_strMainDev = DevColumnText(nRow, kColMainDev);
        std::vector<CString> paths;
        if (i < m_assocTable.size()) {
            for (int nDocID : m_assocTable[i]) {
                paths.push_back(GetDocNameByID(nDocID));
            }
        }
        entry.m_strAssDocNames = JoinSchemeDocNames(paths);
        entry.m_strAlias = DevColumnText(nRow, kColAlias);
        entry.m_strParamName = DevColumnText(nRow, kColParam);
        entries.push_back(entry);
    }
    CIniFile* store = CBaseMarkMgr::InstanceOfIni(m_strSchemePath, 1, 0);
    const bool written = WriteScheme(*store, entries);
    store->Save();
    // A file that did not take the scheme (a missing folder, a read-only file) is reported as
    // a cancelled save is: the operator must not believe the scheme is kept.
    if (!written) {
        ShowMessage(L"IDS_MFA_SAVETIPS");
        return 0;
    }
    return 1;
}

void CDlgDevDoc::CommitAssociation() {
    for (size_t i = 0; i < m_devices.size(); ++i) {
        tagDevPar& device = m_devices[i];
        const int nRow = static_cast<int>(i);
        // The list is built anew from the table, so a device whose row is empty is passed on with
        // no documents and loses those it had.
        device.m_docs.clear();
        if (i < m_assocTable.size()) {
            for (int nDocID : m_assocTable[i]) {
                device.m_docs.push_back(DocItemOf(GetDocNameByID(nDocID)));
            }
        }
        device.m_strParName = DevColumnText(nRow, kColParam);
        device.m_strAlias = DevColumnText(nRow, kColAlias);
        device.m_nMainDev = DevColumnText(nRow, kColMainDev) == kSchemeMainDevYes ? 1 : 0;
    }
    Apply();
}

void CDlgDevDoc::Apply() {
    // Testing the manager is enough for the frame used below as well, since TakeHost obtains the
    // manager from the frame. The manager gets the new lists before the message goes out, so a
    // receiver that asks it finds the new association.
    if (!m_pMarkMgr && !TakeHost()) {
        return;
    }
    m_pMarkMgr->SetDevDocs(m_devices);
    // A frame without a window of its own gets no message; nothing else depends on it.
    m_pFrame->SendMessage(kMsgAssociationChanged, 0, 0);
}

CString CDlgDevDoc::GetDocNameByID(int nDocID) const {
    for (CBaseDoc* doc : m_docs) {
        if (doc->GetDocID() == nDocID) {
            return doc->GetPathName();
        }
    }
    return CString();
}

CString CDlgDevDoc::GetDocTitleByID(int nDocID) const {
    for (CBaseDoc* doc : m_docs) {
        if (doc->GetDocID() == nDocID) {
            return doc->GetTitle();
        }
    }
    return CString();
}

int CDlgDevDoc::GetDocIdByName(const CString& strPath) const {
    for (CBaseDoc* doc : m_docs) {
        if (SamePath(doc->GetPathName(), strPath)) {
            return doc->GetDocID();
        }
    }
    return -1;
}

bool CDlgDevDoc::IsAssociated(int nDev, int nDocID) const {
    if (nDev < 0 || nDev >= static_cast<int>(m_assocTable.size())) {
        return false;
    }
    const std::vector<int>& ids = m_assocTable[nDev];
    return std::find(ids.begin(), ids.end(), nDocID) != ids.end();
}

CString CDlgDevDoc::DevColumnText(int nRow, int nColumn) const {
    // The grid's text wins whenever the row exists, and m_devices answers only when there is no
    // window or no such row. After m_devices is replaced, InitDevList must therefore refill the
    // grid before a save or commit, or the old rows would be written. nRow must be a valid index
    // of m_devices, which is not checked.
    if (m_listDev.GetSafeHwnd() && nRow < m_listDev.GetItemCount()) {
        return m_listDev.GetItemText(nRow, nColumn);
    }
    const tagDevPar& device = m_devices[nRow];
    switch (nColumn) {
        case kColAlias:
            return device.m_strAlias;
        case kColMainDev:
            return device.m_nMainDev == 1 ? CString(kSchemeMainDevYes) : CString();
        case kColParam:
            return device.m_strParName;
        default:
            return CString();
    }
}

void CDlgDevDoc::ShowMessage(const wchar_t* key) {
    AfxMessageBox(Text(key), MB_OK);
}

// ---- Lists -------------------------------------------------------------------------------------

void CDlgDevDoc::CreateDevColumns() {
    m_listDev.SetExtendedStyle(kListExStyle);
    m_listDev.InsertColumn(kColNo, L"No", LVCFMT_LEFT, 30);
    m_listDev.InsertColumn(kColDevId, Text(L"IDS_DEVICE_ID"), LVCFMT_LEFT, 140);
    m_listDev.InsertColumnTrait(kColAlias, Text(L"IDS_ALIAS_NAME"), LVCFMT_LEFT, 80, kColAlias,
                                new CGridColumnTraitEdit);
    m_listDev.InsertColumn(kColEdition, Text(L"IDS_EDITION"), LVCFMT_LEFT, 65);
    m_listDev.InsertColumn(kColFpga, Text(L"IDS_FPGA_TYPE"), LVCFMT_LEFT, 80);
    auto* mainDev = new CGridColumnTraitCombo;
    mainDev->AddItem(0, kSchemeMainDevYes);
    mainDev->AddItem(1, L"");
    m_listDev.InsertColumnTrait(kColMainDev, Text(L"IDC_MAINDEV"), LVCFMT_LEFT, 50, kColMainDev,
                                mainDev);
    auto* param = new CGridColumnTraitCombo;
    // The choices are the names of the host's card parameter sets. Without a frame or parameter
    // manager the list of choices stays empty, and the column still shows each device's own
    // parameter name.
    if (CParaMgr* paraMgr = m_pFrame ? m_pFrame->GetParaMgr() : nullptr) {
        const std::vector<tagCardPar>& sets = paraMgr->GetCardParList();
        for (size_t i = 0; i < sets.size(); ++i) {
            param->AddItem(i, sets[i].m_strName);
        }
    }
    m_listDev.InsertColumnTrait(kColParam, Text(L"IDS_RELEVANT_PARAM"), LVCFMT_LEFT, 100, kColParam,
                                param);
    m_listDev.InsertColumn(kColAssocDocs, Text(L"IDS_ASSOCIATED_DOC"), LVCFMT_LEFT, 170);
}

void CDlgDevDoc::InitDevList() {
    m_listDev.DeleteAllItems();
    // The list is filled again after each opened scheme, while its columns must be added just
    // once.
    if (!m_bDevColumnsBuilt) {
        CreateDevColumns();
        m_bDevColumnsBuilt = true;
    }
    for (size_t i = 0; i < m_devices.size(); ++i) {
        const tagDevPar& device = m_devices[i];
        // The row index is the device's index in m_devices and m_assocTable, and the No column
        // repeats it as text. Code that reorders or skips rows would break this pairing, on which
        // saving and committing depend.
        const int nRow = m_listDev.InsertItem(static_cast<int>(i), IntText(static_cast<int>(i)));
        CString alias = device.m_strAlias;
        // The device's own alias is only the starting value; the manager may replace it through
        // the second argument, unless the alias was loaded from a scheme.
        if (m_pMarkMgr && !ContainsNoCase(m_schemeAliasDevIDs, device.m_strDevID)) {
            m_pMarkMgr->GetDevAliasName(device.m_strDevID, alias);
        }
        CString edition;
        edition.Format(L"%d.%d.%d", device.m_version[0], device.m_version[1], device.m_version[2]);
        m_listDev.SetItemText(nRow, kColDevId, device.m_strDevID);
        m_listDev.SetItemText(nRow, kColAlias, alias);
        m_listDev.SetItemText(nRow, kColEdition, edition);
        m_listDev.SetItemText(nRow, kColFpga, device.m_strFpgaType);
        m_listDev.SetItemText(nRow, kColMainDev, device.m_nMainDev == 1 ? kSchemeMainDevYes : L"");
        m_listDev.SetItemText(nRow, kColParam, device.m_strParName);
    }
    for (int nRow = 0; nRow < m_listDev.GetItemCount(); ++nRow) {
        UpdateAssotionString(nRow);
    }
    if (m_listDev.GetItemCount() > 0) {
        m_listDev.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        // The current device is always set again after a refill, to -1 when no device is left, so
        // that m_nCurDev does not keep an index from the earlier list.
        SetCurDev(0);
    } else {
        SetCurDev(-1);
    }
}

void CDlgDevDoc::CreateDocColumns() {
    m_imageList.Create(IDB_DEV_DOC_CHECK, kCheckImageWidth, 1, kDevDocCheckMaskColour);
    m_listDoc.SetImageList(&m_imageList, LVSIL_SMALL);
    m_listDoc.SetExtendedStyle(kListExStyle);
    m_listDoc.InsertColumn(kColDocId, L"DocId", LVCFMT_LEFT, 80);
    m_listDoc.InsertColumn(kColDocName, Text(L"IDS_DOC_NAME"), LVCFMT_LEFT, 130);
}

void CDlgDevDoc::InitDocList() {
    m_listDoc.DeleteAllItems();
    if (!m_bDocListBuilt) {
        CreateDocColumns();
        m_bDocListBuilt = true;
    }
    for (size_t i = 0; i < m_docs.size(); ++i) {
        const int nDocID = m_docs[i]->GetDocID();
        const int nImage = IsAssociated(m_nCurDev, nDocID) ? kImageChecked : kImageUnchecked;
        // The first column holds the document ID, which the click and image code parses back to
        // find the document. The ID and not the row number links this list with m_assocTable.
        const int nRow = m_listDoc.InsertItem(static_cast<int>(i), IntText(nDocID), nImage);
        m_listDoc.SetItemText(nRow, kColDocName, m_docs[i]->GetTitle());
    }
}

void CDlgDevDoc::InitUI() {
    SetCaptions(*this, kControlTexts);
    if (CWnd* identify = GetDlgItem(IDC_BTN_IDENTIFY)) {
        identify->EnableWindow(FALSE);
    }
    if (CWnd* redLightTest = GetDlgItem(IDC_CHK_REDLIGHT_TEST)) {
        redLightTest->EnableWindow(FALSE);
    }
}

void CDlgDevDoc::UpdateAssotionString(int nRow) {
    CString titles;
    // A row without an entry in the table gets an empty text, which clears what the cell showed
    // before. IDs 1 and 3 with titles "a" and "b" show as "a;b".
    if (nRow >= 0 && nRow < static_cast<int>(m_assocTable.size())) {
        for (int nDocID : m_assocTable[nRow]) {
            if (!titles.IsEmpty()) {
                titles += L";";
            }
            titles += GetDocTitleByID(nDocID);
        }
    }
    m_listDev.SetItemText(nRow, kColAssocDocs, titles);
    m_listDev.SetColumnWidth(kColAssocDocs, LVSCW_AUTOSIZE_USEHEADER);
}

// The document list always shows the current device's check marks, also when the current
// device changes after the list was filled (a scheme opened while another device was current).
void CDlgDevDoc::SetCurDev(int nDev) {
    m_nCurDev = nDev;
    UpdateDocLabel();
    // On the first fill the document list has no columns yet; OnInitDialog builds it right
    // afterwards, with m_nCurDev already set.
    if (m_bDocListBuilt) {
        InitDocList();
    }
}

void CDlgDevDoc::UpdateDocLabel() {
    CString label;
    if (m_nCurDev >= 0 && m_nCurDev < static_cast<int>(m_devices.size())) {
        label.Format(L"%d：%s", m_nCurDev, m_devices[m_nCurDev].m_strDevID.GetString());
    }
    m_stcDocLabel.SetWindowText(label);
}

void CDlgDevDoc::UpdateDocImages() {
    // Changes just the images and keeps the rows, so a click does not cost the operator the
    // selection or scroll position, as a refill by InitDocList could.
    for (int nRow = 0; nRow < m_listDoc.GetItemCount(); ++nRow) {
        const int nDocID = _wtoi(m_listDoc.GetItemText(nRow, kColDocId));
        const int nImage = IsAssociated(m_nCurDev, nDocID) ? kImageChecked : kImageUnchecked;
        m_listDoc.SetItem(nRow, kColDocId, LVIF_IMAGE, nullptr, nImage, 0, 0, 0);
    }
}

// ---- Handlers ----------------------------------------------------------------------------------

void CDlgDevDoc::OnClickListDev(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    const auto* activate = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
    // A click beside the rows takes the selection away, so the current device's row is selected
    // again and the highlight keeps matching the document list.
    if (activate->iItem < 0) {
        if (m_nCurDev >= 0) {
            m_listDev.SetItemState(m_nCurDev, LVIS_SELECTED | LVIS_FOCUSED,
                                   LVIS_SELECTED | LVIS_FOCUSED);
        }
        return;
    }
    if (m_nCurDev < 0) {
        return;
    }
    const int nDev = _wtoi(m_listDev.GetItemText(activate->iItem, kColNo));
    // m_nDevCount is the number of devices at the last rebuild of the table, so an index that
    // passes has a row there.
    if (nDev >= 0 && nDev < m_nDevCount) {
        SetCurDev(nDev);
    }
}

void CDlgDevDoc::OnClickListDoc(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    const auto* activate = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
    if (m_nDevCount <= 0 || activate->iItem < 0 || m_nCurDev < 0 ||
        m_nCurDev >= static_cast<int>(m_assocTable.size())) {
        return;
    }
    const int nDocID = _wtoi(m_listDoc.GetItemText(activate->iItem, kColDocId));
    std::vector<int>& ids = m_assocTable[m_nCurDev];
    const auto found = std::find(ids.begin(), ids.end(), nDocID);
    // A click toggles the document for the current device. Sorting after an addition makes the
    // order independent of the clicks: with {2, 5}, a click on 3 gives {2, 3, 5}. That order shows
    // in the titles and is the one saved to a scheme.
    if (found != ids.end()) {
        ids.erase(found);
    } else {
        ids.push_back(nDocID);
        std::sort(ids.begin(), ids.end());
    }
    UpdateDocImages();
    UpdateAssotionString(m_nCurDev);
    m_listDoc.Invalidate();
}

void CDlgDevDoc::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    const auto* info = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
    const int nRow = info->item.iItem;
    // pszText is null when the operator cancels the edit, and the alias then stays. Edits in the
    // other columns are left in the grid, where DevColumnText finds them.
    if (info->item.iSubItem != kColAlias || !info->item.pszText || nRow < 0 ||
        nRow >= static_cast<int>(m_devices.size())) {
        return;
    }
    tagDevPar& device = m_devices[nRow];
    device.m_strAlias = info->item.pszText;
    // The new alias goes to the mark manager at once and does not wait for OK, unlike the
    // documents, parameter and main-card mark.
    if (m_pMarkMgr) {
        m_pMarkMgr->SetDevAliasName(device.m_strDevID, device.m_strAlias);
    }
}

void CDlgDevDoc::OnHdnEndtrackList(NMHDR* pNMHDR, LRESULT* pResult) {
    (void)pNMHDR;
    *pResult = 0;
    for (CGridListCtrlEx* list : {&m_listDev, &m_listDoc}) {
        list->SetRedraw(FALSE);
        list->SetRedraw(TRUE);
        list->Invalidate();
        list->UpdateWindow();
    }
}

void CDlgDevDoc::OnBnClickedBtnClear() {
    // Empties the rows but keeps one per device, since the table is indexed by device. The mark
    // manager learns of it only through a later commit.
    for (std::vector<int>& ids : m_assocTable) {
        ids.clear();
    }
    InitDocList();
    for (int nRow = 0; nRow < m_listDev.GetItemCount(); ++nRow) {
        UpdateAssotionString(nRow);
    }
}

void CDlgDevDoc::OnBnClickedButtonSave() {
    if (m_listDev.GetItemCount() == 0) {
        ShowMessage(L"IDS_MFA_NOASSTIPS ");
        return;
    }
    CFileDialog dialog(FALSE, kSchemeDefaultExt, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       kSchemeFilter, this);
    if (dialog.DoModal() != IDOK) {
        return;
    }
    m_strSchemePath = dialog.GetPathName();
    if (!m_strSchemePath.IsEmpty()) {
        // The result can be ignored here because SaveScheme shows a message itself whenever it
        // returns 0. The chosen path stays in m_strSchemePath either way.
        SaveScheme();
    }
}

void CDlgDevDoc::OnBnClickedButtonOpen() {
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_READONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                       kSchemeFilter, this);
    if (dialog.DoModal() != IDOK) {
        return;
    }
    LoadScheme(dialog.GetPathName());
    // Both lists are refilled even when the scheme was refused, since LoadScheme has replaced the
    // devices by then. InitDevList ends in SetCurDev, which draws the check marks once more for
    // the first device; those drawn here still use the earlier device index.
    InitDocList();
    InitDevList();
}

void CDlgDevDoc::OnBnClickedOk() {
    UpdateData(TRUE);
    int nMainRows = 0;
    for (int nRow = 0; nRow < m_listDev.GetItemCount(); ++nRow) {
        if (m_listDev.GetItemText(nRow, kColMainDev) == kSchemeMainDevYes) {
            ++nMainRows;
        }
    }
    // With the main-card option on, exactly one row must say YES; none or two each bring a
    // message, and the dialog stays open with nothing committed. With the option off the marks are
    // not counted against a limit and are passed on as they are.
    if (m_options.m_nMainDev != 0) {
        if (nMainRows == 0) {
            ShowMessage(L"IDC_MSG_NOADD_MAINCARD");
            return;
        }
        if (nMainRows > 1) {
            ShowMessage(L"IDC_MSG_MAINCARD_LIMIT");
            return;
        }
    }
    // The commit reads the grid, so it has to run while the dialog's window still exists.
    CommitAssociation();
    EndDialog(IDOK);
}

void CDlgDevDoc::OnBnClickedBtnIdentify() {
    UpdateData(TRUE);
    // Hands the association over as OK does, but without the main-card check and without closing
    // the dialog, so a later Cancel does not take it back.
    CommitAssociation();
    if (m_pFrame) {
        std::vector<tagDevDocs> devDocs;
        m_pFrame->CollectDevDocs(devDocs, -1, false, true);
    }
    m_markCtlData.m_nRedLight = m_options.m_nRedLightTest;
}
