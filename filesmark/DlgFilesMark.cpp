#include "filesmark/DlgFilesMark.h"

#include <algorithm>
#include <cmath>

#include "core/IniFile.h"
#include "core/RunLog.h"
#include "filesmark/DlgFilesMarkIO.h"
#include "filesmark/OfflineTriggerTable.h"
#include "filesmark/PlanFile.h"
#include "filesmark/PlanSettings.h"
#include "host/BaseDoc.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/BaseMarker.h"
#include "host/CardPar.h"
#include "host/CtlLink.h"
#include "host/DlgRTSBase.h"
#include "host/ExeAttachPrag.h"
#include "host/FileUtil.h"
#include "host/Lang.h"
#include "host/ParaMgr.h"
#include "offline/DlgOfflineDownloadProgress.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Operator.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "platform/windows/App.h"
#include "platform/windows/Button.h"
#include "platform/windows/DataExchange.h"
#include "platform/windows/Draw.h"
#include "platform/windows/Resources.h"
#include "res/DlgFilesMark.h"

BEGIN_MESSAGE_MAP(CDlgFilesMark, CDialogEx)
ON_BN_CLICKED(IDC_BTN_NEW_PLAN, &CDlgFilesMark::OnBnClickedBtnNewPlan)
ON_BN_CLICKED(IDC_BTN_SAVE_PLAN, &CDlgFilesMark::OnBnClickedBtnSavePlan)
ON_BN_CLICKED(IDC_BTN_OPEN_PLAN, &CDlgFilesMark::OnBnClickedBtnOpenPlan)
ON_BN_CLICKED(IDC_BTN_OPEN_PLANFILE, &CDlgFilesMark::OnBnClickedBtnOpenPlanfile)
ON_BN_CLICKED(IDC_BTN_FILEMARK_HELP, &CDlgFilesMark::OnBnClickedFilemarkHelp)
ON_NOTIFY(NM_CLICK, IDC_LIST_FILE_PLAN, &CDlgFilesMark::OnNMClickFilePlanList)
ON_BN_CLICKED(IDC_BUTTON_ADD, &CDlgFilesMark::OnBnClickedButtonAdd)
ON_BN_CLICKED(IDC_BUTTON_DEL, &CDlgFilesMark::OnBnClickedButtonDel)
ON_BN_CLICKED(IDC_BUTTON_MOVEUP, &CDlgFilesMark::OnBnClickedButtonMoveup)
ON_BN_CLICKED(IDC_BUTTON_MOVEDOWN, &CDlgFilesMark::OnBnClickedButtonMovedown)
ON_BN_CLICKED(IDC_BUTTON_MODIFY, &CDlgFilesMark::OnBnClickedButtonModify)
ON_BN_CLICKED(IDC_BUTTON_RESET_COUNT, &CDlgFilesMark::OnBnClickedButtonResetCount)
ON_BN_CLICKED(IDC_BTN_SAVEALLFILE, &CDlgFilesMark::OnBnClickedBtnSaveallfile)
ON_BN_CLICKED(IDC_RADIO_SHARE_PORT, &CDlgFilesMark::OnBnClickedRadio1)
ON_BN_CLICKED(IDC_RADIO_SHARE_PORT_ALL, &CDlgFilesMark::OnBnClickedRadio2)
ON_BN_CLICKED(IDC_RADIO_MARK_FIRST, &CDlgFilesMark::OnBnClickedRadio3)
ON_CBN_SELCHANGE(IDC_CMB_READY_OUTPUTIO, &CDlgFilesMark::OnCbnSelchangeReadyOutputio)
ON_BN_CLICKED(IDC_BTN_READY_PORT_LEVEL, &CDlgFilesMark::OnBnClickedButtonReadyPortLevel)
ON_BN_CLICKED(IDC_BUTTON_FILES_MARK, &CDlgFilesMark::OnBnClickedButtonMark)
ON_BN_CLICKED(IDC_CHK_MFPREVIEW, &CDlgFilesMark::OnBnClickedChkMfpreview)
ON_BN_CLICKED(IDC_CHECK_SHOWALL, &CDlgFilesMark::OnBnClickedCheckShowall)
ON_BN_CLICKED(IDC_BUT_SWITCH_STATE, &CDlgFilesMark::OnBnClickedButSwitchState)
ON_BN_CLICKED(IDC_BUT_DLOAD_DATA, &CDlgFilesMark::OnBnClickedButDloadData)
ON_BN_CLICKED(IDCANCEL, &CDlgFilesMark::OnBnClickedCancel)
ON_WM_CLOSE()
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_MBUTTONDOWN()
ON_WM_MBUTTONUP()
ON_WM_MBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_MESSAGE(CDlgFilesMark::kModifyListViewMessage, &CDlgFilesMark::OnCustomMessageModifListView)
ON_MESSAGE(CDlgFilesMark::kMarkMessage, &CDlgFilesMark::OnCustom_Mark)
ON_MESSAGE(CDlgFilesMark::kQuitMessage, &CDlgFilesMark::OnCustom_Quit)
ON_MESSAGE(CFilesMarkEngine::kStatusMessage, &CDlgFilesMark::OnMyMessageUpdateUI)
ON_MESSAGE(CFilesMarkEngine::kReportMessage, &CDlgFilesMark::OnEngineReport)
ON_MESSAGE(CFilesMarkEngine::kLockFrameMessage, &CDlgFilesMark::OnEngineLockFrame)
END_MESSAGE_MAP()

namespace {

// Plan list columns.
constexpr int kColDevice = 0;
constexpr int kColAlias = 1;
constexpr int kColParName = 2;
constexpr int kColFile = 3;
constexpr int kColCount = 4;
constexpr int kColPorts = 5;
constexpr int kColState = 6;

struct Column {
    const wchar_t* heading;
    bool isKey;  // the heading is a language key
    int format;
    int width;
};
constexpr Column kColumns[] = {
    {L"IDS_RELEVANT_DEV", true, LVCFMT_CENTER, 120},
    {L"IDS_ALIAS_NAME", true, LVCFMT_CENTER, 70},
    {L"参数", false, LVCFMT_CENTER, 70},
    {L"IDC_RD_FILE", true, LVCFMT_LEFT, 100},
    {L"IDC_STATIC_TIMES", true, LVCFMT_CENTER, 50},
    {L"IDS_TRIGGER_CONDITION", true, LVCFMT_LEFT, 120},
    {L"IDS_STATE", true, LVCFMT_LEFT, 75},
};

// Grid lines, sub-item images, full-row select, underline-cold and double buffering.
constexpr DWORD kListExStyle = LVS_EX_GRIDLINES | LVS_EX_SUBITEMIMAGES | LVS_EX_FULLROWSELECT |
                               LVS_EX_UNDERLINECOLD | LVS_EX_DOUBLEBUFFER;
static_assert(kListExStyle == 0x11023);

struct ControlText {
    int id;
    const wchar_t* key;
};
constexpr ControlText kControlTexts[] = {
    {IDC_STATIC_PLAN_NAME, L"IDC_STATIC_PLAN_NAME"},
    {IDC_BTN_NEW_PLAN, L"IDC_BTN_NEW_PLAN"},
    {IDC_BTN_SAVE_PLAN, L"IDC_BTN_SAVE_PLAN"},
    {IDC_BTN_OPEN_PLAN, L"IDS_OPEN_PLAN"},
    {IDC_BTN_FILEMARK_HELP, L"IDS_MENU_HELP_DOC"},
    {IDC_BUTTON_ADD, L"IDC_BUTTON_ADD"},
    {IDC_BUTTON_DEL, L"IDC_BUTTON_DEL"},
    {IDC_BUTTON_MOVEUP, L"IDC_BUTTON_MOVEUP"},
    {IDC_BUTTON_MOVEDOWN, L"IDC_BUTTON_MOVEDOWN"},
    {IDC_BUTTON_MODIFY, L"IDC_BUTTON_MODIFY"},
    {IDC_BUTTON_RESET_COUNT, L"IDC_COUNT_CLEAR"},
    {IDC_BTN_SAVEALLFILE, L"IDC_STATIC_SAVEALLFILES"},
    {IDC_STATIC_SAME_PORT, L"IDC_STATIC_SAME_PORT"},
    {IDC_RADIO_MARK_FIRST, L"TEXT_MARK_FIRST"},
    {IDC_RADIO_SHARE_PORT, L"IDS_CAPTION_SHARE_PORT_TRIGGER"},
    {IDC_RADIO_SHARE_PORT_ALL, L"IDS_CAPTION_SHARE_PORT_ALL_TRIGGER"},
    {IDC_STATIC_INWORK, L"IDC_CHK_INWORK"},
    {IDC_STATIC_READY_PORT, L"IDC_READY_PORT"},
    {IDC_CHK_MARK_SAVE, L"IDS_CHECK_MARK_SAVE"},
    {IDC_CHK_EXIT_SAVE, L"IDS_CHECK_EXIT_SAVE"},
    {IDC_BUTTON_FILES_MARK, L"DLG_ROT0_BTN_MK"},
    {IDC_CHK_MFPREVIEW, L"IDS_PREVIEW_FIGURE"},
    {IDC_CHECK_SHOWALL, L"IDS_CHECK_SHOWALL"},
    {IDC_BUT_DLOAD_DATA, L"IDC_DOWMLOADOFFLINEDATA"},
    {IDCANCEL, L"DLG_ROT0_BTN_EXIT"},
};

// What UpdateMarkStateUI disables while the engine runs.
constexpr int kPlanCommands[] = {
    IDC_CMB_READY_OUTPUTIO, IDC_BTN_READY_PORT_LEVEL, IDC_BTN_OPEN_PLAN,        IDC_BTN_NEW_PLAN,
    IDC_BTN_SAVE_PLAN,      IDC_LIST_FILE_PLAN,       IDC_CMB_INWORK,           IDC_BUTTON_ADD,
    IDC_BUTTON_DEL,         IDC_BUTTON_MOVEUP,        IDC_BUTTON_MOVEDOWN,      IDC_BUTTON_MODIFY,
    IDC_BUTTON_RESET_COUNT, IDC_CHK_MFPREVIEW,        IDC_CHK_MARK_SAVE,        IDC_CHK_EXIT_SAVE,
    IDC_RADIO_MARK_FIRST,   IDC_RADIO_SHARE_PORT,     IDC_RADIO_SHARE_PORT_ALL, IDCANCEL,
    IDC_BUT_SWITCH_STATE,   IDC_BUT_DLOAD_DATA,
};

// The marking control bar's red-light check boxes: automatic and continuous.
constexpr int kBarAutoRedLightCheck = 1179;
constexpr int kBarContinuousRedLightCheck = 1180;

constexpr const wchar_t* kSettingsFile = L"config\\DlgPar.cfg";
constexpr const wchar_t* kPlanFilter = L"fcd files (*.fcd)|*.fcd||";
constexpr const wchar_t* kPlanExtension = L"fcd";
constexpr const wchar_t* kHelpFile = L"help\\KelCAD多文件标刻5.2.chm";
constexpr DWORD kModeSwitchWaitMs = 100;
constexpr DWORD kAfterDownloadWaitMs = 100;
constexpr int kFitMargin = 10;
constexpr uint32_t kPreviewBackground = MakeArgb(255, 255, 255);
constexpr uint32_t kSelectionColour = MakeArgb(0, 0, 255);
constexpr uint32_t kOriginColour = MakeArgb(0, 255, 0);
constexpr double kPreviewPenWidth = 0.01;
constexpr double kOriginArmPixels = 40.0;

CString Text(const wchar_t* key) {
    return CLang::Instance()->GetString(key);
}

CString IntText(int value) {
    CString text;
    text.Format(L"%d", value);
    return text;
}

void ShowMessage(const CString& text) {
    AfxMessageBox(text, MB_OK);
}

// The rectangle union of the host's drawing library: x, y, width, height with the y axis up.
bool UnionRect(RectF& result, RectF a, RectF b) {
    constexpr double kThin = 0.0001;
    constexpr double kEmpty = 1.1920929e-7;
    for (RectF* r : {&a, &b}) {
        if (std::fabs(r->Width) < kThin && std::fabs(r->Height) >= kThin) {
            r->Width = 0.000001;
        } else if (std::fabs(r->Height) < kThin && std::fabs(r->Width) >= kThin) {
            r->Height = 0.000001;
        }
    }
    auto isEmpty = [](const RectF& r) { return r.Width <= kEmpty || r.Height <= kEmpty; };
    if (isEmpty(a) && isEmpty(b)) {
        return !isEmpty(result);
    }
    if (isEmpty(a) || isEmpty(b)) {
        result = isEmpty(a) ? b : a;
        return true;
    }
    const double left = std::min({a.X, a.X + a.Width, b.X, b.X + b.Width});
    const double right = std::max({a.X, a.X + a.Width, b.X, b.X + b.Width});
    const double top = std::max({a.Y, a.Y - a.Height, b.Y, b.Y - b.Height});
    const double bottom = std::min({a.Y, a.Y - a.Height, b.Y, b.Y - b.Height});
    result = RectF{left, top, right - left, top - bottom};
    return !isEmpty(result);
}

// The text of a document state code in the plan list.
const wchar_t* StateKey(int nState) {
    switch (nState) {
        case 1:
            return L"IDC_WAIT_FOR_MARK";
        case 2:
            return L"IDS_MARKING";
        case 4:
            return L"IDS_MARK_FINISH";
        case 5:
        case 10:
            return L"IDC_PAUSE";
        default:
            return L"IDC_ERROR";
    }
}

}  // namespace

CDlgFilesMark::CDlgFilesMark(CWnd* pParent) : CDialogEx(IDD, pParent) {}

CDlgFilesMark::~CDlgFilesMark() = default;

void CDlgFilesMark::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LIST_FILE_PLAN, m_listPlan);
    DDX_Control(pDX, IDC_STATIC_PREVIEW, m_wndPreview);
    DDX_Text(pDX, IDC_EDIT_PLAN_NAME, m_strPlanPath);
    DDX_CBIndex(pDX, IDC_CMB_INWORK, m_nStartPortIndex);
    DDX_CBIndex(pDX, IDC_CMB_READY_OUTPUTIO, m_nReadyPort);
    DDX_Check(pDX, IDC_CHK_MFPREVIEW, m_nPreview);
    DDX_Check(pDX, IDC_CHECK_SHOWALL, m_nShowAll);
    DDX_Check(pDX, IDC_CHK_EXIT_SAVE, m_nExitSave);
    DDX_Check(pDX, IDC_CHK_MARK_SAVE, m_nMarkSave);
}

// ---- Start-up and exit -------------------------------------------------------------------------

BOOL CDlgFilesMark::OnInitDialog() {
    CDialogEx::OnInitDialog();
    m_pFrame = CBaseFrame::GetMainFrame();
    m_pMarkMgr = m_pFrame ? m_pFrame->GetMarkMgr() : nullptr;
    m_engine.SetHost(m_pMarkMgr, m_pFrame);
    if (m_pFrame) {
        m_pFrame->NotifyModeEnter();
    }
    m_pCardPar = m_pMarkMgr ? m_pMarkMgr->GetCardParByDocName(L"") : nullptr;
    InitUI();
    CIniFile* settings = CBaseMarkMgr::InstanceOfIni(kSettingsFile, 0, 0);
    m_strPlanPath = tagFilesMarkSettings::Read(*settings).m_strPlanFileName;
    ShowLoadedPlan();
    ReadSettings();
    SwitchOffBarRedLight(true);
    if (CWnd* saveAll = GetDlgItem(IDC_BTN_SAVEALLFILE)) {
        saveAll->EnableWindow(FALSE);
    }
    for (int id : {IDC_CHK_MARK_SAVE, IDC_CHK_EXIT_SAVE}) {
        if (CWnd* box = GetDlgItem(id)) {
            box->EnableWindow(TRUE);
        }
    }
    SetDlgItemText(IDC_STATIC_MARK_STATE, Text(L"IDS_READY"));
    if (!m_items.empty()) {
        m_listPlan.SetFocusCell(0, kColAlias, false);
    }
    OpenFileMark();
    return TRUE;
}

void CDlgFilesMark::InitUI() {
    SetWindowText(Text(L"MENU_LAS_FILESMARK"));
    for (const ControlText& control : kControlTexts) {
        SetDlgItemText(control.id, Text(control.key));
    }
    m_devices = m_pMarkMgr ? m_pMarkMgr->GetAllDevices(1, 1) : std::vector<tagDevPar>{};
    InsertColumns();
    m_parNames.clear();
    if (CParaMgr* paraMgr = m_pFrame ? m_pFrame->GetParaMgr() : nullptr) {
        for (const tagCardPar& set : paraMgr->GetCardParList()) {
            m_parNames.push_back(set.m_strName);
        }
    }
    m_listPlan.SetExtendedStyle(m_listPlan.GetExtendedStyle() | kListExStyle);
    ShowDeviceMode(DefaultMarker(L""));
    if (CWnd* markSave = GetDlgItem(IDC_CHK_MARK_SAVE)) {
        markSave->ShowWindow(SW_HIDE);
    }
    SetDlgItemText(IDC_STATIC_DEV_MODE, Text(L"IDS_SELECTCARD"));
}

void CDlgFilesMark::InsertColumns() {
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
        const Column& column = kColumns[i];
        m_listPlan.InsertColumn(i, column.isKey ? Text(column.heading) : CString(column.heading),
                                column.format, column.width);
    }
}

// The switch button and the download and Mark buttons as the default device's link stands.
void CDlgFilesMark::ShowDeviceMode(CBaseMarker* pMarker) {
    if (!pMarker) {
        SetOfflineButtons(true);
        return;
    }
    if (CCtlLink* link = pMarker->GetCtlLink()) {
        SetOfflineButtons(link->IsOfflineMode(1));
    }
}

CCtlLink* CDlgFilesMark::LinkOf(CBaseMarker* pMarker) {
    if (!pMarker) {
        ShowMessage(Text(L"IDS_NO_AVAILABLE_DEVICE"));
        return nullptr;
    }
    CCtlLink* link = pMarker->GetCtlLink();
    if (!link) {
        ShowMessage(Text(L"ID_CARD_LOST_CONNECTION"));
    }
    return link;
}

void CDlgFilesMark::SetOfflineButtons(bool bOffline) {
    SetDlgItemText(IDC_BUT_SWITCH_STATE,
                   Text(bOffline ? L"IDC_SWITCH_TO_ONLINE_MODE" : L"IDC_SWITCH_TO_OFFLINE_MODE"));
    for (int id : {IDC_BUT_DLOAD_DATA, IDC_BUTTON_FILES_MARK}) {
        if (CWnd* button = GetDlgItem(id)) {
            button->EnableWindow(!bOffline);
        }
    }
}

// A device id, or for "" the first connected device: the host's default device.
CBaseMarker* CDlgFilesMark::DefaultMarker(const CString& strDevID) {
    if (!m_pMarkMgr) {
        return nullptr;
    }
    const CString device =
        strDevID.IsEmpty() ? m_pMarkMgr->GetFirstValidDevNoByDocId(L"") : strDevID;
    return m_pMarkMgr->GetMarkerByDevID(device);
}

void CDlgFilesMark::ReadSettings() {
    const tagFilesMarkSettings s =
        tagFilesMarkSettings::Read(*CBaseMarkMgr::InstanceOfIni(kSettingsFile, 0, 0));
    const int nRadio = s.m_nWorkMode == tagFilesMarkSettings::kWorkModeInTurn ? IDC_RADIO_SHARE_PORT
                       : s.m_nWorkMode == tagFilesMarkSettings::kWorkModeAll
                           ? IDC_RADIO_SHARE_PORT_ALL
                           : IDC_RADIO_MARK_FIRST;
    CheckModeRadio(nRadio);
    m_nPreview = s.m_nPreview;
    m_nMarkSave = s.m_nMarkSave;
    m_nExitSave = s.m_nExitSave;
    m_nStartPortIndex = s.m_nStartPort + 1;
    m_nReadyPort = s.m_nReadyPort + 1;
    if (m_nReadyPort < 0 || m_nReadyPort > 8) {
        m_nReadyPort = 0;
    }
    m_nReadyLevel = s.m_nReadyLevel;
    SetReadyLevelIcon();
    SetTriggerSettings(s.m_nPulsePattern, s.m_nTimeInterval);
    if (CWnd* showAll = GetDlgItem(IDC_CHECK_SHOWALL)) {
        showAll->EnableWindow(m_nPreview != 0);
    }
    UpdateData(FALSE);
}

void CDlgFilesMark::WriteSettings() {
    tagFilesMarkSettings s;
    s.m_nWorkMode = IsDlgButtonChecked(IDC_RADIO_SHARE_PORT) ? tagFilesMarkSettings::kWorkModeInTurn
                    : IsDlgButtonChecked(IDC_RADIO_SHARE_PORT_ALL)
                        ? tagFilesMarkSettings::kWorkModeAll
                        : tagFilesMarkSettings::kWorkModeFirst;
    s.m_nPreview = m_nPreview;
    s.m_nExitSave = m_nExitSave;
    s.m_nMarkSave = m_nMarkSave;
    s.m_strPlanFileName = m_strPlanPath;
    s.m_nTimeInterval = GetTimeInterval();
    s.m_nPulsePattern = GetPulsePattern();
    s.m_nReadyPort = m_nReadyPort - 1;
    s.m_nReadyLevel = m_nReadyLevel != 0 ? 1 : 0;
    s.m_nStartPort = StartPort();
    CIniFile* settings = CBaseMarkMgr::InstanceOfIni(kSettingsFile, 0, 0);
    s.Write(*settings);
    settings->Save();
}

// The bar's red light would mark the parts the plan marks: the dialog switches it off through
// the bar's own check boxes and data exchange.
void CDlgFilesMark::SwitchOffBarRedLight(bool bContinuousToo) {
    CDlgRTSBase* bar = m_pFrame ? m_pFrame->GetMarkControlBar() : nullptr;
    if (!bar) {
        return;
    }
    bool bChanged = false;
    for (int id : {kBarAutoRedLightCheck, kBarContinuousRedLightCheck}) {
        if (id == kBarContinuousRedLightCheck && !bContinuousToo) {
            continue;
        }
        auto* box = dynamic_cast<CButton*>(bar->GetDlgItem(id));
        if (box && box->GetCheck() != BST_UNCHECKED) {
            box->SetCheck(BST_UNCHECKED);
            bChanged = true;
        }
    }
    if (bChanged) {
        bar->UpdateData(TRUE);
    }
}

void CDlgFilesMark::OnBnClickedCancel() {
    if (m_nExitSave != 0) {
        SaveAllItemDocuments();
    }
    if (!AskToSaveChangedPlan(true)) {
        return;
    }
    CFilesMarkEngine::DriveReadyOutputs(m_pMarkMgr, m_nReadyPort, m_nReadyLevel, false);
    KillTimer(kStateTimer);
    UpdateData(TRUE);
    WriteSettings();
    if (m_pFrame) {
        m_pFrame->NotifyModeLeave(1);
    }
    EndDialog(IDCANCEL);
}

void CDlgFilesMark::OnClose() {
    if (m_engine.IsRunning()) {
        StopMark();
    }
    OnBnClickedCancel();
}

LRESULT CDlgFilesMark::OnCustom_Quit(WPARAM, LPARAM) {
    if (!m_engine.IsRunning()) {
        OnBnClickedCancel();
    }
    return 0;
}

BOOL CDlgFilesMark::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN) {
        switch (pMsg->wParam) {
            case VK_RETURN:
                return CWnd::PreTranslateMessage(pMsg);
            case VK_ESCAPE: {
                CString caption;
                if (CWnd* mark = GetDlgItem(IDC_BUTTON_FILES_MARK)) {
                    mark->GetWindowText(caption);
                }
                if (m_engine.IsRunning() && caption == Text(L"STOP")) {
                    SendMessage(kMarkMessage);
                }
                return CWnd::PreTranslateMessage(pMsg);
            }
            case VK_F2:
                if (!m_engine.IsRunning()) {
                    SendMessage(kMarkMessage);
                }
                return CWnd::PreTranslateMessage(pMsg);
            case VK_F5:
                if (!m_engine.IsRunning()) {
                    SendMessage(kQuitMessage);
                }
                return CWnd::PreTranslateMessage(pMsg);
            default:
                break;
        }
    }
    return CDialogEx::PreTranslateMessage(pMsg);
}

// ---- The plan and its file ---------------------------------------------------------------------

int CDlgFilesMark::SavePlanFile() {
    if (!m_strPlanPath.IsEmpty()) {
        CIniFile* store = CBaseMarkMgr::InstanceOfIni(m_strPlanPath, 1, 0);
        std::vector<CString> devices;
        for (int nRow = 0; nRow < m_listPlan.GetItemCount(); ++nRow) {
            devices.push_back(m_listPlan.GetItemText(nRow, kColDevice));
        }
        WritePlanFile(*store, StartPort(), m_items, devices);
        store->Save();
        m_bPlanFileIncomplete = false;
    }
    m_bModified = false;
    return 1;
}

int CDlgFilesMark::LoadPlanFile() {
    m_loadProblems.clear();
    m_bPlanFileIncomplete = false;
    tagPlanFileContent content = ReadPlanFile(m_strPlanPath);
    m_nStartPortIndex = content.m_nStartPort + 1;
    for (tagFileItem& item : content.m_items) {
        AskAlias(item);
        m_items.push_back(std::move(item));
    }
    if (!content.m_problems.empty()) {
        m_bPlanFileIncomplete = true;
        CString header;
        header.Format(L"方案文件[%s]未能全部载入, 保存前不会改写该文件:",
                      m_strPlanPath.GetString());
        m_loadProblems.push_back(header);
        m_loadProblems.insert(m_loadProblems.end(), content.m_problems.begin(),
                              content.m_problems.end());
    }
    UpdateData(FALSE);
    return 1;
}

bool CDlgFilesMark::OpenFileMark() {
    std::vector<tagDevPar> devices =
        m_pMarkMgr ? m_pMarkMgr->GetAllDevices(1, 1) : std::vector<tagDevPar>{};
    for (tagDevPar& device : devices) {
        device.m_docs.clear();
    }
    // Every item is examined and every document that exists is loaded; the problems are shown
    // together, so that a plan from an older station still loads what it can.
    std::vector<CString> problems = std::move(m_loadProblems);
    m_loadProblems.clear();
    const size_t nLoadProblems = problems.size();
    auto report = [&problems](const CString& text) {
        if (std::find(problems.begin(), problems.end(), text) == problems.end()) {
            problems.push_back(text);
        }
    };
    for (tagFileItem& item : m_items) {
        bool bDevice = false;
        for (tagDevPar& device : devices) {
            if (device.m_strDevID.CompareNoCase(item.m_strDevID) != 0) {
                continue;
            }
            bDevice = true;
            const bool bKnownSet = std::find(m_parNames.begin(), m_parNames.end(),
                                             item.m_strParName) != m_parNames.end();
            if (item.m_strParName.IsEmpty() || !bKnownSet) {
                report(L"参数不存在");
            } else {
                device.m_strParName = item.m_strParName;
            }
        }
        if (!bDevice) {
            CString text;
            text.Format(L"未找到板卡 Id = %s", item.m_strDevID.GetString());
            report(text);
        }
        if (item.m_strFileName.IsEmpty()) {
            continue;
        }
        if (!FileExists(item.m_strFileName)) {
            CString text;
            text.Format(L"文件[%s]不存在!", item.m_strFileName.GetString());
            report(text);
            item.ReleaseDocument();
        } else {
            item.LoadItemDocument(item.m_strFileName);
        }
    }
    const bool bOk = problems.size() == nLoadProblems;
    if (bOk && m_pMarkMgr) {
        m_pMarkMgr->SetDevDocs(devices);
    }
    // The documents were read again: the preview must not keep the shapes released.
    OnLbnSelchangeListFilesname();
    if (!problems.empty()) {
        CString text;
        for (const CString& line : problems) {
            text += text.IsEmpty() ? line : L"\n" + line;
        }
        ShowMessage(text);
    }
    return bOk;
}

bool CDlgFilesMark::OpenPlanFile() {
    markui::ScopedResourceModule host(&markui::ApplicationModule());
    if (!m_pFrame) {
        return true;
    }
    std::vector<CBaseDoc*> docs;
    m_pFrame->GetAllBaseDocs(docs);
    for (CBaseDoc* doc : docs) {
        const bool bOfPlan =
            std::any_of(m_items.begin(), m_items.end(), [&](const tagFileItem& item) {
                return FileExists(item.m_strFileName) &&
                       item.m_strFileName.CompareNoCase(doc->GetPathName()) == 0;
            });
        if (!bOfPlan) {
            doc->CloseDocument();
        }
    }
    for (const tagFileItem& item : m_items) {
        if (item.m_strFileName.IsEmpty()) {
            continue;
        }
        if (!FileExists(item.m_strFileName)) {
            CString text;
            text.Format(L"文件[%s]不存在!", item.m_strFileName.GetString());
            ShowMessage(text);
            return false;
        }
        m_pFrame->GetAllBaseDocs(docs);
        const bool bOpen = std::any_of(docs.begin(), docs.end(), [&](CBaseDoc* doc) {
            return item.m_strFileName.CompareNoCase(doc->GetPathName()) == 0;
        });
        if (!bOpen) {
            m_pFrame->OpenBaseDoc(item.m_strFileName, 1);
        }
    }
    return true;
}

void CDlgFilesMark::OnBnClickedBtnOpenPlanfile() {
    OpenPlanFile();
}

void CDlgFilesMark::ShowPlanPath() {
    SetDlgItemText(IDC_EDIT_PLAN_NAME, m_strPlanPath);
}

void CDlgFilesMark::ShowLoadedPlan() {
    LoadPlanFile();
    for (size_t i = 0; i < m_items.size(); ++i) {
        AddRow(static_cast<int>(i));
    }
    ShowPlanPath();
    UpdateData(FALSE);
    OnLbnSelchangeListFilesname();
}

bool CDlgFilesMark::ChoosePlanPathIfNone() {
    if (!m_strPlanPath.IsEmpty()) {
        return true;
    }
    CFileDialog dialog(FALSE, kPlanExtension, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       kPlanFilter, this);
    if (dialog.DoModal() != IDOK) {
        return false;
    }
    m_strPlanPath = dialog.GetPathName();
    if (!m_strPlanPath.IsEmpty() && PathExtension(m_strPlanPath).IsEmpty()) {
        m_strPlanPath += L".fcd";
    }
    return !m_strPlanPath.IsEmpty();
}

bool CDlgFilesMark::AskToSaveChangedPlan(bool bWithCancel) {
    if (!m_bModified) {
        return true;
    }
    const int nAnswer = AfxMessageBox(Text(L"IDS_PLAN_CHANGED_SAVEORNOT"),
                                      (bWithCancel ? MB_YESNOCANCEL : MB_YESNO) | MB_ICONQUESTION);
    if (nAnswer == IDCANCEL) {
        return false;
    }
    if (nAnswer == IDYES) {
        // A plan that was never saved has no file yet: Yes asks for one, as Save plan does,
        // rather than drop the plan the operator wanted kept.
        if (!ChoosePlanPathIfNone()) {
            return false;
        }
        SavePlanFile();
        ShowPlanPath();
    }
    m_bModified = false;
    return true;
}

void CDlgFilesMark::OnBnClickedBtnNewPlan() {
    if (!AskToSaveChangedPlan(false)) {
        return;
    }
    SaveAllItemDocuments();
    RemoveAllItems();
    m_strPlanPath.Empty();
    m_bPlanFileIncomplete = false;
    m_nStartPortIndex = 0;
    ShowPlanPath();
    UpdateData(FALSE);
    OnLbnSelchangeListFilesname();
}

void CDlgFilesMark::OnBnClickedBtnOpenPlan() {
    if (!AskToSaveChangedPlan(true)) {
        return;
    }
    CFileDialog dialog(TRUE, nullptr, nullptr,
                       OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, kPlanFilter, this);
    if (dialog.DoModal() != IDOK) {
        return;
    }
    SaveAllItemDocuments();
    RemoveAllItems();
    m_strPlanPath = dialog.GetPathName();
    ShowLoadedPlan();
    OpenFileMark();
}

void CDlgFilesMark::OnBnClickedBtnSavePlan() {
    if (m_items.empty()) {
        ShowMessage(Text(L"IDS_PROHIBIT_SAVE_EMPTY_DATA"));
        return;
    }
    UpdateData(TRUE);
    if (ChoosePlanPathIfNone()) {
        SavePlanFile();
        ShowPlanPath();
    }
    OpenFileMark();
}

void CDlgFilesMark::OnBnClickedBtnSaveallfile() {
    if (!m_engine.IsRunning()) {
        SaveAllItemDocuments();
    }
}

void CDlgFilesMark::SaveAllItemDocuments() {
    for (const tagFileItem& item : m_items) {
        item.SaveItemDocument();
    }
}

// ---- Plan list and items -----------------------------------------------------------------------

void CDlgFilesMark::SetRowCells(int nRow, const tagFileItem& item) {
    m_listPlan.SetItemText(nRow, kColDevice, item.m_strDevID);
    m_listPlan.SetItemText(nRow, kColAlias, item.m_strAlias);
    m_listPlan.SetItemText(nRow, kColParName, item.m_strParName);
    m_listPlan.SetItemText(nRow, kColFile, item.m_strFileName);
    m_listPlan.SetItemText(nRow, kColCount, IntText(item.m_nMarkedCount));
    m_listPlan.SetItemText(nRow, kColPorts, item.FormatPorts());
}

void CDlgFilesMark::InsertRow(int nRow, int nItem) {
    const int nInserted = m_listPlan.InsertItem(nRow, m_items[nItem].m_strDevID);
    SetRowCells(nInserted, m_items[nItem]);
}

void CDlgFilesMark::AddRow(int nItem) {
    InsertRow(m_listPlan.GetItemCount(), nItem);
}

void CDlgFilesMark::RemoveAllItems() {
    m_listPlan.DeleteAllItems();
    m_previewShapes.clear();
    m_allShapes.clear();
    m_items.clear();
}

void CDlgFilesMark::OnApply() {
    for (int nRow = 0; nRow < m_listPlan.GetItemCount() && nRow < static_cast<int>(m_items.size());
         ++nRow) {
        m_items[nRow].m_strDevID = m_listPlan.GetItemText(nRow, kColDevice);
    }
}

int CDlgFilesMark::FirstSelectedRow() const {
    return m_listPlan.GetNextItem(-1, LVNI_SELECTED);
}

void CDlgFilesMark::AskAlias(tagFileItem& item) {
    item.m_strAlias.Empty();
    if (m_pMarkMgr && !item.m_strDevID.IsEmpty()) {
        m_pMarkMgr->GetDevAliasName(item.m_strDevID, item.m_strAlias);
    }
}

void CDlgFilesMark::CopyParNameToDevice(const CString& strDevID, const CString& strParName) {
    for (int nRow = 0; nRow < m_listPlan.GetItemCount(); ++nRow) {
        if (m_listPlan.GetItemText(nRow, kColDevice) == strDevID) {
            m_listPlan.SetItemText(nRow, kColParName, strParName);
        }
    }
    for (tagFileItem& item : m_items) {
        if (item.m_strDevID == strDevID) {
            item.m_strParName = strParName;
        }
    }
}

void CDlgFilesMark::OnBnClickedButtonAdd() {
    CDlgFilesMarkIO dialog(this);
    dialog.SetStartPort(StartPort());
    if (dialog.DoModal() != IDOK || dialog.GetItem().m_strFileName.IsEmpty()) {
        return;
    }
    tagFileItem item = std::move(dialog.GetItem());
    AskAlias(item);
    CopyParNameToDevice(item.m_strDevID, item.m_strParName);
    m_items.push_back(std::move(item));
    if (FindMaskConflict(m_items) >= 0) {
        ShowMessage(Text(L"IDS_SAME_DEVICE_MASK_CONSISTENT"));
        m_items.pop_back();
        return;
    }
    m_bModified = true;
    AddRow(static_cast<int>(m_items.size()) - 1);
    OnLbnSelchangeListFilesname();
    OpenFileMark();
}

void CDlgFilesMark::OnBnClickedButtonModify() {
    const int nRow = FirstSelectedRow();
    if (nRow < 0 || nRow >= static_cast<int>(m_items.size())) {
        ShowMessage(Text(L"IDS_CHOICE_ITEM"));
        return;
    }
    CDlgFilesMarkIO dialog(this);
    dialog.SetItem(m_items[nRow].CopySettings());
    dialog.SetStartPort(StartPort());
    if (dialog.DoModal() != IDOK) {
        return;
    }
    const tagFileItem previous = m_items[nRow].CopySettings();
    tagFileItem& edited = dialog.GetItem();
    AskAlias(edited);
    m_items[nRow].TakeSettings(edited);
    m_listPlan.DeleteItem(nRow);
    CopyParNameToDevice(edited.m_strDevID, edited.m_strParName);
    InsertRow(nRow, nRow);
    m_bModified = true;
    if (FindMaskConflict(m_items) >= 0) {
        ShowMessage(Text(L"IDS_SAME_DEVICE_MASK_CONSISTENT"));
        m_items[nRow].TakeSettings(previous);
        SetRowCells(nRow, m_items[nRow]);
        return;
    }
    OpenFileMark();
}

void CDlgFilesMark::OnBnClickedButtonDel() {
    const int nRow = FirstSelectedRow();
    if (nRow < 0 || nRow >= static_cast<int>(m_items.size())) {
        return;
    }
    // The preview holds the item's shapes: it lets go of them before they are released.
    m_previewShapes.clear();
    m_allShapes.clear();
    m_items.erase(m_items.begin() + nRow);
    m_listPlan.DeleteItem(nRow);
    m_bModified = true;
    OnLbnSelchangeListFilesname();
}

void CDlgFilesMark::OnBnClickedButtonMoveup() {
    const int nRow = FirstSelectedRow();
    if (nRow < 0) {
        ShowMessage(Text(L"IDS_CHOICE_ITEM"));
        return;
    }
    if (nRow == 0) {
        return;
    }
    OnApply();
    std::swap(m_items[nRow], m_items[nRow - 1]);
    m_listPlan.DeleteItem(nRow);
    InsertRow(nRow - 1, nRow - 1);
    m_listPlan.SetItemState(-1, 0, LVIS_SELECTED);
    m_bModified = true;
}

void CDlgFilesMark::OnBnClickedButtonMovedown() {
    const int nRow = FirstSelectedRow();
    if (nRow < 0) {
        ShowMessage(Text(L"IDS_CHOICE_ITEM"));
        return;
    }
    if (nRow + 1 >= m_listPlan.GetItemCount() || nRow + 1 >= static_cast<int>(m_items.size())) {
        return;
    }
    OnApply();
    std::swap(m_items[nRow], m_items[nRow + 1]);
    m_listPlan.DeleteItem(nRow);
    InsertRow(nRow + 1, nRow + 1);
    m_listPlan.SetItemState(-1, 0, LVIS_SELECTED);
    m_bModified = true;
}

void CDlgFilesMark::OnBnClickedButtonResetCount() {
    for (size_t i = 0; i < m_items.size(); ++i) {
        m_items[i].m_nMarkedCount = 0;
        m_listPlan.SetItemText(static_cast<int>(i), kColCount, L"0");
    }
    m_bModified = true;
    if (m_pMarkMgr) {
        m_pMarkMgr->ClearMarkCount(L"");
    }
}

LRESULT CDlgFilesMark::OnCustomMessageModifListView(WPARAM, LPARAM lParam) {
    const int* pRow = reinterpret_cast<const int*>(lParam);
    if (!pRow || *pRow < 0 || *pRow >= static_cast<int>(m_items.size()) ||
        *pRow >= m_listPlan.GetItemCount()) {
        return 0;
    }
    const int nRow = *pRow;
    const tagFileItem& item = m_items[nRow];
    std::vector<tagDevPar> devices =
        m_pMarkMgr ? m_pMarkMgr->GetAllDevices(1, 1) : std::vector<tagDevPar>{};
    const CString device = devices.size() == 1 ? devices.front().m_strDevID : item.m_strDevID;
    SetRowCells(nRow, item);
    m_listPlan.SetItemText(nRow, kColDevice, device);
    m_listPlan.SetItemText(nRow, kColAlias,
                           device == item.m_strDevID ? item.m_strAlias : CString());
    OnLbnSelchangeListFilesname();
    return 0;
}

bool CDlgFilesMark::DevIsConnect(const wchar_t* pDevID) {
    m_connectedDevices = m_pMarkMgr ? m_pMarkMgr->GetAllDevices(1, 1) : std::vector<tagDevPar>{};
    const CString id(pDevID);
    return std::any_of(m_connectedDevices.begin(), m_connectedDevices.end(),
                       [&](const tagDevPar& device) { return device.m_strDevID == id; });
}

// ---- The engine --------------------------------------------------------------------------------

int CDlgFilesMark::SelectedMode() const {
    if (IsDlgButtonChecked(IDC_RADIO_SHARE_PORT_ALL)) {
        return CFilesMarkEngine::kModeAll;
    }
    if (IsDlgButtonChecked(IDC_RADIO_SHARE_PORT)) {
        return CFilesMarkEngine::kModeInTurn;
    }
    return CFilesMarkEngine::kModeFirst;
}

tagEngineSetup CDlgFilesMark::EngineSetup() const {
    tagEngineSetup setup;
    setup.m_nStartPort = StartPort();
    setup.m_nMode = SelectedMode();
    setup.m_nPulsePattern = GetPulsePattern();
    setup.m_nTimeInterval = GetTimeInterval();
    setup.m_nReadyPort = m_nReadyPort;
    setup.m_nReadyLevel = m_nReadyLevel;
    setup.m_hNotify = GetSafeHwnd();
    return setup;
}

LRESULT CDlgFilesMark::OnCustom_Mark(WPARAM, LPARAM) {
    OnBnClickedButtonMark();
    return 0;
}

void CDlgFilesMark::OnBnClickedButtonMark() {
    if (!m_engine.IsRunning()) {
        StartMarking();
        return;
    }
    StopMark();
    if (CWnd* saveAll = GetDlgItem(IDC_BTN_SAVEALLFILE)) {
        saveAll->EnableWindow(TRUE);
    }
    CFilesMarkEngine::DriveReadyOutputs(m_pMarkMgr, m_nReadyPort, m_nReadyLevel, false);
}

bool CDlgFilesMark::EveryRowHasDevice() {
    for (int nRow = 0; nRow < m_listPlan.GetItemCount(); ++nRow) {
        if (m_listPlan.GetItemText(nRow, kColDevice).IsEmpty()) {
            ShowMessage(Text(L"IDS_NO_ASSOCIATED_DEV"));
            return false;
        }
    }
    return true;
}

// A device gone since the plan was checked stops the run before it hands anything over.
bool CDlgFilesMark::EveryItemDeviceConnected() {
    for (const tagFileItem& item : m_items) {
        if (!DevIsConnect(item.m_strDevID)) {
            ShowMessage(Text(L"IDS_CHECK_LINK"));
            StopMark();
            return false;
        }
    }
    return true;
}

// After BuildJobs: one message per document that has nothing to mark.
bool CDlgFilesMark::NoEmptyDocuments() {
    const std::vector<CString> empty = m_engine.EmptyDocuments();
    for (const CString& path : empty) {
        ShowMessage(path + Text(L"MSG_NO_MARK_DATA"));
    }
    return empty.empty();
}

// A plan file that could not be read whole is left as it is until the operator saves.
void CDlgFilesMark::SavePlanUnlessIncomplete() {
    if (!m_bPlanFileIncomplete) {
        SavePlanFile();
    }
}

void CDlgFilesMark::StartMarking() {
    if (!EveryRowHasDevice()) {
        return;
    }
    UpdateData(TRUE);
    if (m_items.empty()) {
        ShowMessage(Text(L"IDS_NO_DATA"));
        return;
    }
    SavePlanUnlessIncomplete();
    m_engine.SetRunning(true);
    UpdateMarkStateUI(1);
    OnApply();
    if (!EveryItemDeviceConnected()) {
        return;
    }
    m_engine.BuildJobs(m_items);
    if (!NoEmptyDocuments()) {
        StopMark();
        return;
    }
    SetTimer(kStateTimer, kStateTimerMs);
    if (!m_engine.HasWorker()) {
        SwitchOffBarRedLight(false);
        m_engine.StartWorker(&m_items, EngineSetup());
    }
    if (CWnd* saveAll = GetDlgItem(IDC_BTN_SAVEALLFILE)) {
        saveAll->EnableWindow(FALSE);
    }
}

void CDlgFilesMark::StopMark() {
    m_engine.SetRunning(false);
    if (m_pFrame) {
        m_pFrame->EnableFrameInput(true);
    }
    if (m_pMarkMgr) {
        m_pMarkMgr->StopMark(L"", 1);
    }
    m_engine.JoinWorker();
    UpdateMarkStateUI(0);
}

void CDlgFilesMark::UpdateMarkStateUI(int nRunning) {
    const bool bRunning = nRunning != 0;
    SetDlgItemText(IDC_BUTTON_FILES_MARK, Text(bRunning ? L"STOP" : L"DLG_ROT0_BTN_MK"));
    SetDlgItemText(IDC_STATIC_MARK_STATE, Text(bRunning ? L"IDS_WAIT_IO_MESSAGE" : L"IDS_READY"));
    for (int id : kPlanCommands) {
        if (CWnd* control = GetDlgItem(id)) {
            control->EnableWindow(!bRunning);
        }
    }
    if (CWnd* showAll = GetDlgItem(IDC_CHECK_SHOWALL)) {
        showAll->EnableWindow(!bRunning && m_nPreview != 0);
    }
    // The focus may have been on a control now disabled: the Mark button takes it, so that
    // Esc and F2 still reach the dialog.
    if (CWnd* mark = GetDlgItem(IDC_BUTTON_FILES_MARK); bRunning && mark) {
        GotoDlgCtrl(mark);
    }
}

LRESULT CDlgFilesMark::OnMyMessageUpdateUI(WPARAM, LPARAM lParam) {
    if (const auto* text = reinterpret_cast<const CString*>(lParam)) {
        SetDlgItemText(IDC_STATIC_MARK_STATE, *text);
    }
    return 0;
}

LRESULT CDlgFilesMark::OnEngineReport(WPARAM, LPARAM lParam) {
    const auto* text = reinterpret_cast<const CString*>(lParam);
    // While a report waits for the operator, the ones that follow repeat the same refusal.
    if (!text || m_bShowingReport) {
        return 0;
    }
    m_bShowingReport = true;
    const CString copy = *text;
    ShowMessage(copy);
    m_bShowingReport = false;
    return 0;
}

LRESULT CDlgFilesMark::OnEngineLockFrame(WPARAM, LPARAM) {
    // A lock posted before the engine stopped arrives after the stop's unlock: it is dropped.
    if (m_engine.IsRunning() && m_pFrame) {
        m_pFrame->EnableFrameInput(false);
    }
    return 0;
}

void CDlgFilesMark::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kStateTimer || !m_pMarkMgr) {
        CDialogEx::OnTimer(nIDEvent);
        return;
    }
    for (size_t i = 0; i < m_items.size(); ++i) {
        const int nRow = static_cast<int>(i);
        std::vector<tagDocMarkState> states;
        if (!m_pMarkMgr->GetDocMarkState(m_items[i].m_strDevID, states)) {
            m_listPlan.SetItemText(nRow, kColState, L"就绪");
            continue;
        }
        for (const tagDocMarkState& state : states) {
            if (state.m_strPath == m_items[i].m_strFileName) {
                m_listPlan.SetItemText(nRow, kColState, Text(StateKey(state.m_nState)));
                m_listPlan.SetItemText(nRow, kColCount, IntText(state.m_nMarkCount));
                break;
            }
        }
    }
}

// ---- Preview -----------------------------------------------------------------------------------

void CDlgFilesMark::CalcSelectRect(const std::vector<CBaseShape*>& shapes) {
    for (CBaseShape* shape : shapes) {
        if (shape) {
            UnionRect(m_selectRect, m_selectRect, shape->GetRectangle());
        }
    }
}

void CDlgFilesMark::OnNMClickFilePlanList(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    if (m_nShowAll != 0) {
        return;
    }
    UpdateData(TRUE);
    m_previewShapes.clear();
    const int nRow = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR)->iItem;
    const bool bRow = nRow >= 0 && nRow < static_cast<int>(m_items.size());
    if (!bRow) {
        SetDlgItemText(IDC_STATIC_DEV_MODE, Text(L"IDS_SELECTCARD"));
        SetOfflineButtons(false);
    } else if (const CString& device = m_items[nRow].m_strDevID; !device.IsEmpty()) {
        CBaseMarker* marker = m_pMarkMgr ? m_pMarkMgr->GetMarkerByDevID(device) : nullptr;
        CCtlLink* link = LinkOf(marker);
        if (!link) {
            return;
        }
        tagDevPar record;
        if (marker->GetDevPar(record)) {
            const CString prefix = device + L"[" + m_items[nRow].m_strAlias + L"]";
            if (!tagDevPar::IsOfflineCardType(record.m_nCardType)) {
                SetDlgItemText(IDC_STATIC_DEV_MODE, prefix + Text(L"ID_MARKMGR_NO_OFFLINE"));
                SetOfflineButtons(false);
            } else {
                const bool bOffline = link->IsOfflineMode(1);
                SetDlgItemText(IDC_STATIC_DEV_MODE,
                               prefix + Text(bOffline ? L"IDC_STATIC_MODE_OFFLINE"
                                                      : L"IDC_STATIC_MODE_NORMAL"));
                SetOfflineButtons(bOffline);
            }
        }
    }
    if (m_nPreview != 0 && bRow) {
        m_previewShapes = m_items[nRow].ShapePointers();
        SetWindowZoomFactor(CFileUtil::CalcShapesRectf(m_previewShapes));
    }
    DrawShapes(&m_wndPreview, m_previewShapes);
}

void CDlgFilesMark::OnBnClickedChkMfpreview() {
    UpdateData(TRUE);
    if (CWnd* showAll = GetDlgItem(IDC_CHECK_SHOWALL)) {
        showAll->EnableWindow(m_nPreview != 0);
    }
    OnLbnSelchangeListFilesname();
}

void CDlgFilesMark::OnBnClickedCheckShowall() {
    UpdateData(TRUE);
    OnLbnSelchangeListFilesname();
}

void CDlgFilesMark::OnLbnSelchangeListFilesname() {
    if (!GetSafeHwnd()) {
        return;
    }
    UpdateData(TRUE);
    m_previewShapes.clear();
    if (m_nPreview != 0) {
        if (m_nShowAll != 0) {
            for (const tagFileItem& item : m_items) {
                const std::vector<CBaseShape*> shapes = item.ShapePointers();
                m_previewShapes.insert(m_previewShapes.end(), shapes.begin(), shapes.end());
            }
        } else if (const int nRow = FirstSelectedRow();
                   nRow >= 0 && nRow < static_cast<int>(m_items.size())) {
            m_previewShapes = m_items[nRow].ShapePointers();
        }
        SetWindowZoomFactor(CFileUtil::CalcShapesRectf(m_previewShapes));
    }
    DrawShapes(&m_wndPreview, m_previewShapes);
}

void CDlgFilesMark::SetWindowZoomFactor(RectF bounds) {
    CRect client;
    m_wndPreview.GetClientRect(&client);
    client.DeflateRect(kFitMargin, kFitMargin);
    m_wndPreview.SetViewPos(static_cast<int>(bounds.X + bounds.Width * 0.5),
                            static_cast<int>(bounds.Y - bounds.Height * 0.5));
    if (client.Width() != 0 && client.Height() != 0 && bounds.Width != 0 && bounds.Height != 0) {
        m_wndPreview.SetZoomFactor(
            std::min(client.Width() / bounds.Width, client.Height() / bounds.Height));
    }
}

void CDlgFilesMark::DrawShapes(CCustWnd* pWnd, const std::vector<CBaseShape*>& shapes) {
    if (!pWnd || !pWnd->GetSafeHwnd()) {
        return;
    }
    m_allShapes.clear();
    for (const tagFileItem& item : m_items) {
        const std::vector<CBaseShape*> itemShapes = item.ShapePointers();
        m_allShapes.insert(m_allShapes.end(), itemShapes.begin(), itemShapes.end());
    }
    for (CBaseShape* shape : m_allShapes) {
        shape->SetOwnerList(&m_allShapes);
    }
    CRect client;
    pWnd->GetClientRect(&client);
    client.DeflateRect(1, 1);
    const int w = client.Width();
    const int h = client.Height();
    const RectF bounds = CFileUtil::CalcShapesRectf(shapes);
    const int W = w - 3;
    const int H = h - 9;
    if (W <= 0 || H <= 0) {
        return;
    }
    const double sx = bounds.Width != 0 ? W / bounds.Width : 1.0;
    const double sy = bounds.Height != 0 ? H / bounds.Height : 1.0;
    const double scale = std::min(m_dZoom * sx, m_dZoom * sy);
    const DrawTransform transform =
        DrawTransform::Scale(scale, -scale)
            .Then(DrawTransform::Translate(
                W * 0.5 - (bounds.X + bounds.Width * 0.5) * scale - m_nPanX,
                (bounds.Y - bounds.Height * 0.5) * scale + H * 0.5 + 3 - m_nPanY));

    CDrawSurface surface(w, h);
    surface.Clear(kPreviewBackground);
    surface.SetTransform(transform);
    const double penWidth = kPreviewPenWidth * scale;
    const std::vector<tagPenPar>* pens = m_pParaMgr ? &m_pParaMgr->GetPenList() : nullptr;
    for (CBaseShape* shape : shapes) {
        shape->ClearMarkBuff();
        std::vector<tagPathData> paths;
        shape->GetOutLinePath(paths);
        const int nPen = shape->GetPenIndex();
        const uint32_t colour = pens && nPen >= 0 && nPen < static_cast<int>(pens->size())
                                    ? ArgbFromColorRef((*pens)[nPen].m_dwColor)
                                    : MakeArgb(0, 0, 0);
        surface.SetPen(DrawPen{colour, penWidth, PenStyle::Solid});
        for (const tagPathData& path : paths) {
            std::vector<DrawPoint> points;
            for (const tagPathPoint& point : path.m_points) {
                points.push_back(DrawPoint{point.x, point.y});
            }
            surface.Polyline(points);
        }
        if (shape->IsSelected()) {
            const RectF r = shape->GetRectangle();
            surface.SetPen(DrawPen{kSelectionColour, penWidth, PenStyle::Dot});
            surface.Rectangle(DrawRect{r.X - 1, r.Y + 1, r.X + r.Width + 1, r.Y - r.Height - 1});
        }
    }
    const double arm = kOriginArmPixels / scale;
    surface.SetPen(DrawPen{kOriginColour, penWidth, PenStyle::Solid});
    surface.Polyline({DrawPoint{-arm, 0}, DrawPoint{arm, 0}});
    surface.Polyline({DrawPoint{0, -arm}, DrawPoint{0, arm}});
    pWnd->ShowPicture(surface);
}

void CDlgFilesMark::OnPaint() {
    CDialogEx::OnPaint();
    DrawShapes(&m_wndPreview, m_previewShapes);
}

bool CDlgFilesMark::InPreviewArea(CPoint point) const {
    CRect area;
    m_wndPreview.GetWindowRect(&area);
    ScreenToClient(&area);
    return area.PtInRect(point) != FALSE;
}

void CDlgFilesMark::OnMButtonDown(UINT, CPoint point) {
    if (InPreviewArea(point)) {
        m_bDragging = true;
        m_lastPoint = point;
    }
}

void CDlgFilesMark::OnMButtonUp(UINT, CPoint) {
    m_bDragging = false;
}

void CDlgFilesMark::OnMButtonDblClk(UINT, CPoint point) {
    if (InPreviewArea(point)) {
        m_nPanX = 0;
        m_nPanY = 0;
        m_dZoom = 1.0;
        DrawShapes(&m_wndPreview, m_previewShapes);
    }
}

void CDlgFilesMark::OnMouseMove(UINT, CPoint point) {
    if (!m_bDragging) {
        return;
    }
    m_nPanX += m_lastPoint.x - point.x;
    m_nPanY += m_lastPoint.y - point.y;
    m_lastPoint = point;
    DrawShapes(&m_wndPreview, m_previewShapes);
}

BOOL CDlgFilesMark::OnMouseWheel(UINT, short zDelta, CPoint) {
    m_dZoom = zDelta >= 0 ? m_dZoom * kZoomStep : m_dZoom / kZoomStep;
    DrawShapes(&m_wndPreview, m_previewShapes);
    return TRUE;
}

// ---- Ports, modes, help ------------------------------------------------------------------------

void CDlgFilesMark::CheckModeRadio(int nID) {
    for (int id : {IDC_RADIO_MARK_FIRST, IDC_RADIO_SHARE_PORT, IDC_RADIO_SHARE_PORT_ALL}) {
        CheckDlgButton(id, id == nID ? BST_CHECKED : BST_UNCHECKED);
    }
}

void CDlgFilesMark::OnBnClickedRadio1() {
    CheckModeRadio(IDC_RADIO_SHARE_PORT);
}

void CDlgFilesMark::OnBnClickedRadio2() {
    CheckModeRadio(IDC_RADIO_SHARE_PORT_ALL);
}

void CDlgFilesMark::OnBnClickedRadio3() {
    CheckModeRadio(IDC_RADIO_MARK_FIRST);
}

void CDlgFilesMark::OnCbnSelchangeReadyOutputio() {
    UpdateData(TRUE);
}

void CDlgFilesMark::SetReadyLevelIcon() {
    if (auto* button = dynamic_cast<CButton*>(GetDlgItem(IDC_BTN_READY_PORT_LEVEL))) {
        button->SetIcon(
            AfxGetApp()->LoadIcon(m_nReadyLevel != 0 ? IDI_READY_LEVEL_HIGH : IDI_READY_LEVEL_LOW));
    }
}

void CDlgFilesMark::OnBnClickedButtonReadyPortLevel() {
    m_nReadyLevel = m_nReadyLevel != 0 ? 0 : 1;
    SetReadyLevelIcon();
}

void CDlgFilesMark::OnBnClickedFilemarkHelp() {
    const CString path = PathAppend(GetModuleFolder(), kHelpFile);
    if (!FileExists(path)) {
        ShowMessage(Text(L"IDS_NO_HELPDOC"));
        return;
    }
    ExeAttachPrag(path);
}

// ---- Online and offline ------------------------------------------------------------------------

void CDlgFilesMark::OnBnClickedButSwitchState() {
    const int nRow = FirstSelectedRow();
    const CString device =
        nRow >= 0 && nRow < static_cast<int>(m_items.size()) ? m_items[nRow].m_strDevID : CString();
    CBaseMarker* marker = DefaultMarker(device);
    CCtlLink* link = LinkOf(marker);
    if (!link) {
        return;
    }
    tagDevPar record;
    if (!marker->GetDevPar(record)) {
        return;
    }
    if (!tagDevPar::IsOfflineCardType(record.m_nCardType)) {
        ShowMessage(Text(L"ID_MARKMGR_NO_OFFLINE"));
        return;
    }
    if (link->IsOfflineMode(1)) {
        link->LeaveOfflineMode();
        link->ReInit();
        Sleep(kModeSwitchWaitMs);
        if (link->IsOfflineMode(1)) {
            ShowMessage(Text(L"IDC_SWITCH_MODE_FAIL"));
        } else {
            SetOfflineButtons(false);
        }
        return;
    }
    link->EnterOfflineMode();
    Sleep(kModeSwitchWaitMs);
    if (!link->IsOfflineMode(1)) {
        ShowMessage(Text(L"IDC_SWITCH_MODE_FAIL"));
    } else {
        SetOfflineButtons(true);
    }
}

// ---- Offline download --------------------------------------------------------------------------

// The plan goes into its cards as one download: every refusal of the plan comes before the first
// card hears of the download, so a refused plan leaves the cards' stored data as it was.
void CDlgFilesMark::OnBnClickedButDloadData() {
    // The worker reads the items while the engine runs (and a download runs with it set).
    if (m_engine.IsRunning() || !ItemCardsCanDownload() || !EveryRowHasDevice()) {
        return;
    }
    UpdateData(TRUE);
    if (m_items.empty()) {
        ShowMessage(Text(L"IDS_NO_DATA"));
        return;
    }
    if (m_pCardPar && m_pCardPar->m_nFlyMark != 0) {
        ShowMessage(Text(L"IDS_MSG_MRAK_FLY"));
        return;
    }
    if (!OpenFileMark()) {
        return;
    }
    SavePlanUnlessIncomplete();
    OnApply();
    if (!EveryItemDeviceConnected() || !ItemInputsFitOffline()) {
        return;
    }
    m_engine.BuildJobs(m_items);
    if (!NoEmptyDocuments()) {
        return;
    }
    std::vector<tagCtlPort> triggers;
    CString strTooMany;
    if (!BuildOfflineTriggerTable(m_engine.GetJobs(), m_items, StartPort(), triggers, strTooMany)) {
        CString text;
        text.Format(L"板卡 %s 的文档超过 %d 个, 无法下载离线数据", strTooMany.GetString(),
                    tagCtlPort::kMaxDocMasks);
        ShowMessage(text);
        return;
    }
    if (!UpdateData(TRUE)) {
        return;
    }
    std::vector<tagDevDocs> jobs = m_engine.GetJobs();
    if (jobs.empty()) {
        ShowMessage(Text(L"文档设备关联异常!"));
        Sleep(kAfterDownloadWaitMs);
        return;
    }
    if (!StartCardDownloads(jobs)) {
        return;
    }
    RunOfflineDownload(std::move(jobs), std::move(triggers));
}

CCtlLink* CDlgFilesMark::LinkOfDevice(const CString& strDevID) {
    return LinkOf(m_pMarkMgr ? m_pMarkMgr->GetMarkerByDevID(strDevID) : nullptr);
}

bool CDlgFilesMark::ItemCardsCanDownload() {
    for (const tagFileItem& item : m_items) {
        CBaseMarker* marker = m_pMarkMgr ? m_pMarkMgr->GetMarkerByDevID(item.m_strDevID) : nullptr;
        CCtlLink* link = LinkOf(marker);
        if (!link) {
            return false;
        }
        tagDevPar record;
        if (marker->GetDevPar(record) && !tagDevPar::IsOfflineCardType(record.m_nCardType)) {
            ShowMessage(Text(L"ID_MARKMGR_NO_OFFLINE"));
            return false;
        }
        if (link->IsOfflineMode(1)) {
            ShowMessage(item.m_strDevID + Text(L"IDS_OFFLINE_SWITCH_ONLINE"));
            return false;
        }
    }
    return true;
}

bool CDlgFilesMark::ItemInputsFitOffline() {
    for (size_t i = 0; i < m_items.size(); ++i) {
        switch (CheckOfflineInputs(m_items[i], StartPort())) {
            case OfflineInputRefusal::None:
                continue;
            case OfflineInputRefusal::Input7:
                ShowMessage(Text(L"IDS_OFFLINE_LIMIT_INPORTPORT_IN7"));
                return false;
            case OfflineInputRefusal::SeveralLow:
                ShowMessage(Text(L"IDS_MSG_OFFLINEDOWNLOAD_NONSUPPORT_GROUPPORT"));
                return false;
            case OfflineInputRefusal::NoLow: {
                CString text;
                text.Format(Text(L"IDS_MSG_OFFLINEDOWLOAD_NONLOWLEVELPORT").GetString(),
                            static_cast<int>(i));
                ShowMessage(text);
                return false;
            }
        }
    }
    return true;
}

// A card takes a download only into memory prepared for it. Every card is prepared before the
// first is started, so that a card refusing to prepare leaves none waiting for data; one that
// refuses to start leaves those started before it to time out on their own.
bool CDlgFilesMark::StartCardDownloads(const std::vector<tagDevDocs>& jobs) {
    std::vector<CCtlLink*> links;
    for (const tagDevDocs& job : jobs) {
        CCtlLink* link = LinkOfDevice(job.m_strDevID);
        if (!link) {
            return false;
        }
        links.push_back(link);
    }
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (!links[i]->PrepareDownload(1)) {
            ShowMessage(jobs[i].m_strDevID + L": " + Text(L"IDC_ERROR"));
            return false;
        }
    }
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (!links[i]->StartDownload()) {
            ShowMessage(jobs[i].m_strDevID + L": " + Text(L"IDC_ERROR"));
            return false;
        }
    }
    return true;
}

void CDlgFilesMark::RunOfflineDownload(std::vector<tagDevDocs> jobs,
                                       std::vector<tagCtlPort> triggers) {
    tagMarkCtlData ctlData;
    ctlData.m_nAutoRedLight = 1;
    ctlData.m_bMulMark = true;
    ctlData.m_nContinuous = 0;
    ctlData.m_nSelectedOnly = 0;
    ctlData.m_nMarkCount = 1;
    ctlData.m_nDownload = 1;
    ctlData.m_ports = std::move(triggers);
    if (m_pFrame) {
        m_pFrame->EnableFrameInput(false);
    }
    m_engine.SetRunning(true);
    m_pMarkMgr->DoMark(jobs, &ctlData, nullptr, true);
    CDlgOfflineDownloadProgress progress(jobs, this);
    progress.DoModal();
    CRunLog::Instance()->Write(2, L"CDlgFilesMark::OnBnClickedButDloadData %s",
                               progress.AllDownloaded() ? L"DOWNLOADED" : L"FAILED");
    Sleep(kAfterDownloadWaitMs);
    m_engine.SetRunning(false);
    // The frame was locked for the download only: whatever its outcome, it takes input again.
    if (m_pFrame) {
        m_pFrame->EnableFrameInput(true);
    }
}
