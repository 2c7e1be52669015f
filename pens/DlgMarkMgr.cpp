#include "pens/DlgMarkMgr.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/IniFile.h"
#include "host/BaseDoc.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/BaseView.h"
#include "host/DlgDisplayPt.h"
#include "host/DlgParamsLibrary.h"
#include "host/DlgPenPar.h"
#include "host/DlgSelectCol.h"
#include "host/Lang.h"
#include "host/ParaMgr.h"
#include "host/PopupMenu.h"
#include "pens/DlgMarkMgrChild.h"
#include "pens/DlgParaName.h"
#include "pens/PenParStore.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/DataExchange.h"
#include "platform/windows/Input.h"
#include "platform/runtime/Operator.h"
#include "res/DlgMarkMgr.h"
#include "res/DlgMarkMgrChild.h"

BEGIN_MESSAGE_MAP(CDlgMarkMgr, CDlgRTSBase)
ON_WM_SIZE()
ON_WM_CLOSE()
ON_WM_VSCROLL()
ON_MESSAGE(WM_USER + 229, &CDlgMarkMgr::OnReceiveRedLight)
ON_NOTIFY(NM_DBLCLK, IDC_LIST_PEN, &CDlgMarkMgr::OnNMDblclkList)
ON_NOTIFY(NM_CLICK, IDC_LIST_PEN, &CDlgMarkMgr::OnNMClickList)
ON_NOTIFY(NM_RCLICK, IDC_LIST_PEN, &CDlgMarkMgr::OnNMRClickList)
ON_NOTIFY(NM_SETFOCUS, IDC_LIST_PEN, &CDlgMarkMgr::OnNMSetfocusList)
ON_NOTIFY(NM_KILLFOCUS, IDC_LIST_PEN, &CDlgMarkMgr::OnNMKillfocusList)
ON_COMMAND(ID_PENMENU_SELCOL, &CDlgMarkMgr::OnPenmenuSelcol)
ON_UPDATE_COMMAND_UI(ID_PENMENU_SELCOL, &CDlgMarkMgr::OnUpdatePenmenuSelcol)
ON_COMMAND(ID_PENMENU_APPLYPEN, &CDlgMarkMgr::OnPenMenuApplyPen)
ON_UPDATE_COMMAND_UI(ID_PENMENU_APPLYPEN, &CDlgMarkMgr::OnUpdatePenMenuApplyPen)
ON_COMMAND(ID_PENMENU_EDIT, &CDlgMarkMgr::OnPenMenuEdit)
ON_UPDATE_COMMAND_UI(ID_PENMENU_EDIT, &CDlgMarkMgr::OnUpdatePenMenuEdit)
ON_COMMAND(ID_PENMENU_SETDEFAULT, &CDlgMarkMgr::OnPenMenuSetDefault)
ON_UPDATE_COMMAND_UI(ID_PENMENU_SETDEFAULT, &CDlgMarkMgr::OnUpdatePenMenuSetDefault)
END_MESSAGE_MAP()

namespace {

constexpr const wchar_t* kMainConfig = L"config\\QorCAD.cfg";
constexpr const wchar_t* kDialogConfig = L"config\\DlgPar.cfg";
constexpr const wchar_t* kListSection = L"CDlgMarkMgr";
constexpr int kPenRight = 5;
constexpr int kDefaultListHeight = 160;
constexpr UINT kSelectionDisplay = LVIS_SELECTED | LVIS_DROPHILITED;
constexpr int kLineStep = 10;
constexpr int kPageStep = 100;
constexpr UINT_PTR kPanelTimer = 208;
constexpr float kTinyFrequency = 0.000001f;

CString ItemText(const CWnd& window, int id) {
    CString text;
    window.GetDlgItemText(id, text);
    return text;
}

// Control helpers that tolerate a template without the control.
void ShowItem(const CWnd& window, int id, bool show) {
    if (CWnd* item = window.GetDlgItem(id)) {
        item->ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
}

void EnableItem(const CWnd& window, int id, bool enable) {
    if (CWnd* item = window.GetDlgItem(id)) {
        item->EnableWindow(enable ? TRUE : FALSE);
    }
}

bool IsItemEnabled(const CWnd& window, int id) {
    const CWnd* item = window.GetDlgItem(id);
    return item != nullptr && item->IsWindowEnabled();
}

CIniFile& Store(const wchar_t* name) {
    return *CBaseMarkMgr::InstanceOfIni(name, 0, 0);
}

CString Text(const wchar_t* key) {
    return CLang::Instance()->GetString(key);
}

CString Number(const wchar_t* format, double value) {
    CString text;
    text.Format(format, value);
    return text;
}

CString Number(const wchar_t* format, int value) {
    CString text;
    text.Format(format, value);
    return text;
}

// Edit fields and their spin controls, in the editor's order.
struct SpinBuddy {
    int spin;
    int edit;
};
constexpr SpinBuddy kSpinBuddies[] = {
    {IDC_SPIN_MACHINE_COUNT, IDC_EDIT_MACHINE_COUNT},
    {IDC_SPIN_SPEED, IDC_EDIT_SPEED},
    {IDC_SPIN_POWER, IDC_EDIT_POWER},
    {IDC_SPIN_FREQ, IDC_EDIT_FREQ},
    {IDC_SPIN_PULSE, IDC_EDIT_PULSE},
    {IDC_SPIN_OPEN_DELAY, IDC_EDIT_OPEN_DELAY},
    {IDC_SPIN_SHUT_DELAY, IDC_EDIT_SHUT_DELAY},
    {IDC_SPIN_END_DELAY, IDC_EDIT_END_DELAY},
    {IDC_SPIN_CORNER_DELAY, IDC_EDIT_CORNER_DELAY},
};

// Controls a user without the pen right may not use.
constexpr int kRightGuarded[] = {
    IDC_EDIT_POWER,         IDC_BUTTON_FACULA,  IDC_EDIT_PEN_NAME,     IDC_EDIT_SPEED,
    IDC_EDIT_FREQ,          IDC_EDIT_PULSE,     IDC_CMB_PULSE,         IDC_EDIT_OPEN_DELAY,
    IDC_EDIT_SHUT_DELAY,    IDC_EDIT_END_DELAY, IDC_EDIT_CORNER_DELAY, IDC_EDIT_MACHINE_COUNT,
    IDC_CHK_DEFAULT_PARAM,  IDC_BTN_PEN_NAME,   IDC_BUTTON_ADV_PARAM,  IDC_BUTTON_SELECT_PARAM,
    IDC_BUTTON_SET_DEFAULT,
};

// Controls the use-default mode locks (the pulse width field follows its own rule).
constexpr int kDefaultLocked[] = {
    IDC_EDIT_PEN_NAME,     IDC_EDIT_SPEED,         IDC_EDIT_POWER,      IDC_EDIT_FREQ,
    IDC_CMB_PULSE,         IDC_EDIT_OPEN_DELAY,    IDC_EDIT_SHUT_DELAY, IDC_EDIT_END_DELAY,
    IDC_EDIT_CORNER_DELAY, IDC_EDIT_MACHINE_COUNT, IDC_BUTTON_FACULA,   IDC_BUTTON_ADV_PARAM,
    IDC_BTN_PEN_NAME,
};

// Pulse-width bound for laser types 1 and 4: the Q pulse must fit in the pulse period. None can
// be computed for a frequency below 1 kHz.
std::optional<int> QPulseMaximum(int frequencyKHz) {
    if (frequencyKHz < 1) {
        return std::nullopt;
    }
    return 1000 / frequencyKHz - 1;
}

// Pulse-width bound in ms for laser type 6. The two power bounds are left out for power 0,
// where they have no meaning; frequency is at least 1 after the commit's correction.
double Type6PulseMaximum(unsigned int power, float frequency) {
    double maximum = 50.0;
    if (frequency > 0.0f) {
        maximum = std::min(maximum, 500.0 / frequency);
    }
    if (power != 0) {
        if (frequency > 0.0f) {
            maximum = std::min(maximum, 10000.0 / (power * static_cast<double>(frequency)));
        }
        maximum = std::min(maximum, static_cast<double>(1000u / power));
    }
    return maximum;
}

}  // namespace

std::vector<PenParsInfo> CDlgMarkMgr::s_vecListInfo;
CDlgMarkMgr* CDlgMarkMgr::s_pLastPanel = nullptr;

CDlgMarkMgr::CDlgMarkMgr(CWnd* pParent) : CDlgRTSBase(IDD_DLG_MARK_MGR, pParent) {
    s_pLastPanel = this;
}

CDlgMarkMgr::~CDlgMarkMgr() {
    if (s_pLastPanel == this) {
        s_pLastPanel = nullptr;
    }
}

void CDlgMarkMgr::DoDataExchange(CDataExchange* pDX) {
    CDlgRTSBase::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LIST_PEN, m_list);
}

BOOL CDlgMarkMgr::PreTranslateMessage(MSG* pMsg) {
    // Enter and Esc would close the panel.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
        return TRUE;
    }
    return CDlgRTSBase::PreTranslateMessage(pMsg);
}

// ---- Setup -------------------------------------------------------------------------------------

BOOL CDlgMarkMgr::OnInitDialog() {
    CDlgRTSBase::OnInitDialog();
    GetWindowRect(&m_rcInitial);
    m_pFrame = CBaseFrame::GetMainFrame();
    m_pCardPar = m_pFrame ? m_pFrame->GetActiveDocCardPar() : nullptr;

    m_nListHeight = Store(kMainConfig).GetInt(kListSection, L"ListHeight", kDefaultListHeight);
    CRect client;
    GetClientRect(&client);
    m_list.SetWindowPos(nullptr, 0, 0, client.Width(), m_nListHeight, SWP_NOMOVE | SWP_NOZORDER);

    m_pChild = std::make_unique<CDlgMarkMgrChild>(this);
    m_pChild->m_pPanel = this;
    m_pChild->Create(IDD_DLG_MARK_MGR_CHILD, this);
    CRect listRect;
    m_list.GetWindowRect(&listRect);
    ScreenToClient(&listRect);
    m_pChild->SetWindowPos(nullptr, 0, listRect.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    m_pChild->ShowWindow(SW_SHOW);

    InitUI();
    InitList(true);
    SetPenParData();
    return TRUE;
}

void CDlgMarkMgr::InitUI() {
    if (!m_pChild) {
        return;
    }
    struct Caption {
        int id;
        const wchar_t* key;
    };
    static constexpr Caption kCaptions[] = {
        {IDC_BTN_APPLY_PEN_NO, L"IDC_APPLY_PEN"},
        {IDC_CHK_DEFAULT_PARAM, L"IDS_DEFAULT_PARAM"},
        {IDC_CHK_DEFAULT_PARAM, L"IDC_CHK_DEFAULT_PARAM"},
        {IDC_STATIC_PEN_NO, L"IDS_PEN_ID"},
        {IDC_STATIC_MACHINE_COUNT, L"IDC_STATIC_MACHINE_COUNT"},
        {IDC_STATIC_SPEED, L"IDS_SPEED"},
        {IDC_STATIC_POWER, L"IDS_LASER_POWER"},
        {IDC_STATIC_FREQ, L"IDC_STATIC_LASER_HZ"},
        {IDC_STATIC_OPEN_DELAY, L"IDC_STATIC_OPEN_DELAY"},
        {IDC_STATIC_SHUT_DELAY, L"IDC_STATIC_SHUT_DELAY"},
        {IDC_STATIC_END_DELAY, L"IDC_STATIC_END_DELAY"},
        {IDC_STATIC_CORNER_DELAY, L"IDC_STATIC_CORNER_DELAY"},
        {IDC_STATIC_STEP_DELAY, L"IDC_STATIC_STEP_DELAY"},
        {IDC_BTN_PEN_NAME, L"PARAMNAME"},
        {IDC_BUTTON_FACULA, L"IDC_MARK_MGR_CHILD_BUTTON_FACULA"},
        {IDC_BUTTON_ADV_PARAM, L"IDC_BUTTON_ADV_PARAM"},
        {IDC_BUTTON_SELECT_PARAM, L"IDC_MARK_MGR_CHILD_BUTTON_SELECT_PARAM"},
        {IDC_BUTTON_SET_DEFAULT, L"IDC_MARK_MGR_CHILD_BUTTON_SET_DEFAULT"},
    };
    for (const Caption& caption : kCaptions) {
        m_pChild->SetDlgItemText(caption.id, Text(caption.key));
    }
}

void CDlgMarkMgr::InitList(bool bFirstTime) {
    m_list.SetRedraw(FALSE);
    s_vecListInfo = initVecListInfo();
    if (bFirstTime) {
        m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES |
                                LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
        m_list.SetSortable(FALSE);
    } else {
        m_list.DeleteAllItems();
        for (int count = m_list.GetHeaderCtrl()->GetItemCount(); count > 0; --count) {
            m_list.DeleteColumn(0);
        }
    }
    // A list view never centres its first column: insert a placeholder first and drop it, so
    // that the first real column is centred like the others.
    m_list.InsertColumn(0, L"", LVCFMT_CENTER, 0, -1);
    CLang* lang = CLang::Instance();
    for (size_t i = 0; i < s_vecListInfo.size(); ++i) {
        const int column = static_cast<int>(i);
        m_list.InsertColumn(column + 1, s_vecListInfo[i].GetDescription(lang), LVCFMT_CENTER,
                            s_vecListInfo[i].GetWidth(), column);
    }
    m_list.DeleteColumn(0);
    UpdateList(ActivePens());

    if (bFirstTime) {
        m_pChild->m_nPenNo = 0;
        const tagPenPar* pen = PenOf(0);
        m_pChild->m_strPenName = pen ? pen->m_strName : CString(L"Default");
        m_tooltip.Create(this, TTS_ALWAYSTIP | TTS_CLOSE | TTS_USEVISUALSTYLE);
        m_tooltip.SetTitle(0, Text(L"IDS_PEN_PARAM"));
        m_tooltip.AddTool(&m_list, Text(L"IDS_PEN_LIST_TIP"));
        m_tooltip.SetTipTextColor(RGB(0, 0, 0));
        m_tooltip.SetDelayTime(TTDT_INITIAL, 300);
        m_tooltip.SetDelayTime(TTDT_AUTOPOP, 5000);
    } else if (const tagPenPar* pen = PenOf(m_pChild->m_nPenNo)) {
        m_pChild->m_strPenName = pen->m_strName;
    }
    m_list.SetRedraw(TRUE);
    UpdateData(FALSE);
}

// ---- Column list -------------------------------------------------------------------------------

std::vector<PenParsInfo> CDlgMarkMgr::DefaultListInfo() {
    return {PenParsInfo(PenParType::Id), PenParsInfo(PenParType::Switch),
            PenParsInfo(PenParType::Name), PenParsInfo(PenParType::MachineCount),
            PenParsInfo(PenParType::Power)};
}

std::vector<PenParsInfo> CDlgMarkMgr::initVecListInfo() {
    CIniFile& store = Store(kMainConfig);
    const int count = store.GetInt(kListSection, L"PenInfoCount", 0);
    if (count == 0) {
        return DefaultListInfo();
    }
    std::vector<PenParsInfo> columns;
    for (int i = 0; i < count; ++i) {
        CString typeKey;
        typeKey.Format(L"PenInfo_%d_%s", i, L"Type");
        CString widthKey;
        widthKey.Format(L"PenInfo_%d_%s", i, L"Width");
        const int type = store.GetInt(kListSection, typeKey, PenParsInfo::GetLabelCount());
        const int width = store.GetInt(kListSection, widthKey, 0);
        if (type == PenParsInfo::GetLabelCount() || width == -1) {
            return DefaultListInfo();
        }
        PenParsInfo column;
        column.SetType(static_cast<PenParType>(type));
        column.SetWidth(width);
        columns.push_back(column);
    }
    return columns;
}

bool CDlgMarkMgr::saveVecListInfo(const std::vector<PenParsInfo>& columns) {
    if (columns.empty()) {
        return false;
    }
    CIniFile& store = Store(kMainConfig);
    store.SetInt(kListSection, L"PenInfoCount", static_cast<int>(columns.size()));
    for (size_t i = 0; i < columns.size(); ++i) {
        CString typeKey;
        typeKey.Format(L"PenInfo_%d_%s", static_cast<int>(i), L"Type");
        CString widthKey;
        widthKey.Format(L"PenInfo_%d_%s", static_cast<int>(i), L"Width");
        store.SetInt(kListSection, typeKey, static_cast<int>(columns[i].GetType()));
        store.SetInt(kListSection, widthKey, columns[i].GetWidth());
    }
    return true;
}

// ---- Rows and swatches -------------------------------------------------------------------------

void CDlgMarkMgr::UpdateList(std::vector<tagPenPar>* pPens) {
    m_list.DeleteAllItems();
    if (pPens != nullptr) {
        for (size_t i = 0; i < pPens->size(); ++i) {
            const int row = static_cast<int>(i);
            m_list.InsertItem(row, L"");
            setListItemContent(m_list, row, (*pPens)[i]);
        }
    }
    if (m_pChild) {
        m_pChild->UpdatePenButtonColor();
    }
}

void CDlgMarkMgr::setListItemContent(CReportCtrl& list, int nRow, const tagPenPar& pen) {
    for (size_t c = 0; c < s_vecListInfo.size(); ++c) {
        list.SetItemText(nRow, static_cast<int>(c), s_vecListInfo[c].GetValue(pen, nRow));
    }
    SetListItemPenColor(list, nRow, 0, pen.m_dwColor);
}

COLORREF CDlgMarkMgr::SwatchTextColor(COLORREF color) {
    const int brightness =
        (299 * GetRValue(color) + 587 * GetGValue(color) + 114 * GetBValue(color) + 500) / 1000;
    return brightness <= 128 ? RGB(255, 255, 255) : RGB(0, 0, 0);
}

void CDlgMarkMgr::SetListItemPenColor(CReportCtrl& list, int nRow, int nColumn, COLORREF color) {
    list.SetItemBkColor(nRow, 0, color, TRUE);
    list.SetItemTextColor(nRow, nColumn, SwatchTextColor(color), TRUE);
}

void CDlgMarkMgr::SetListItemPenColor(int nRow, int, COLORREF color) {
    SetListItemPenColor(m_list, nRow, 0, color);
}

void CDlgMarkMgr::UpdateDateToList(int nPen) {
    const tagPenPar* pen = PenOf(nPen);
    if (pen == nullptr) {
        return;
    }
    m_list.SetRedraw(FALSE);
    setListItemContent(m_list, nPen, *pen);
    m_list.SetRedraw(TRUE);
    UpdatePenButtonColorOfIndex(nPen);
}

void CDlgMarkMgr::UpdatePenButtonColorOfIndex(int nPen) {
    if (m_pChild) {
        m_pChild->UpdatePenButtonColorOfIndex(nPen);
    }
}

void CDlgMarkMgr::ClearDropHighlight(int nRow) {
    if (nRow >= 0 && nRow < m_list.GetItemCount()) {
        m_list.SetItemState(nRow, 0, LVIS_DROPHILITED);
    }
}

void CDlgMarkMgr::MoveSelectionDisplay(int nFrom, int nTo) {
    ClearDropHighlight(nFrom);
    m_list.SetItemState(nTo, kSelectionDisplay, kSelectionDisplay);
}

void CDlgMarkMgr::UpdatePenListState(int nPen) {
    UpdateData(TRUE);
    if (nPen != m_pChild->m_nPenNo) {
        MoveSelectionDisplay(m_pChild->m_nPenNo, nPen);
        m_pChild->m_nPenNo = nPen;
    }
    m_list.EnsureVisible(nPen, TRUE);
    if (const tagPenPar* pen = PenOf(nPen)) {
        m_pChild->m_strPenName = pen->m_strName;
    }
    SetPenParData();
}

// ---- List events -------------------------------------------------------------------------------

void CDlgMarkMgr::OnNMClickList(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    const auto* item = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
    if (item->iItem < 0) {
        return;
    }
    ClearDropHighlight(m_pChild->m_nPenNo);
    m_nCurPen = static_cast<uint8_t>(item->iItem);
    m_pChild->m_nPenNo = item->iItem;
    if (const tagPenPar* pen = PenOf(item->iItem)) {
        m_pChild->m_strPenName = pen->m_strName;
    }
    if (HasPenRight()) {
        ReloadEditor();
    }
}

void CDlgMarkMgr::OnNMDblclkList(NMHDR* pNMHDR, LRESULT* pResult) {
    if (!HasPenRight()) {
        *pResult = 1;
        return;
    }
    *pResult = 0;
    const auto* item = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
    if (item->iItem >= 0) {
        MoveSelectionDisplay(m_pChild->m_nPenNo, item->iItem);
        m_nCurPen = static_cast<uint8_t>(item->iItem);
        m_pChild->m_nPenNo = item->iItem;
        const bool onSwitch = item->iSubItem >= 0 &&
                              item->iSubItem < static_cast<int>(s_vecListInfo.size()) &&
                              s_vecListInfo[item->iSubItem].GetType() == PenParType::Switch;
        if (onSwitch) {
            if (tagPenPar* pen = PenOf(item->iItem)) {
                pen->m_nSwitch = pen->m_nSwitch == 0 ? 1 : 0;
                UpdateDateToList(item->iItem);
            }
        } else {
            SetShapePen(m_nCurPen);
            UpdateData(FALSE);
        }
    }
    SetFramePenChanged();
}

void CDlgMarkMgr::OnNMRClickList(NMHDR*, LRESULT* pResult) {
    *pResult = 1;
    const DWORD position = GetMessagePos();
    CPoint point(GET_X_LPARAM(position), GET_Y_LPARAM(position));
    m_list.ScreenToClient(&point);
    const int item = m_list.HitTest(point);
    if (item < 0) {
        return;
    }
    ClearDropHighlight(m_nCurPen);
    m_nCurPen = static_cast<uint8_t>(item);
    if (HasPenRight()) {
        PopupMenu(IDR_MENU_PEN, 0, this);
    }
}

void CDlgMarkMgr::OnNMSetfocusList(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
}

void CDlgMarkMgr::OnNMKillfocusList(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
}

// ---- Menu --------------------------------------------------------------------------------------

namespace {

bool DocReportsSelection(CBaseDoc* doc) {
    if (doc == nullptr) {
        return false;
    }
    std::vector<CBaseShape*> selected;
    doc->GetSelShapeArray(selected);
    return !selected.empty();
}

}  // namespace

void CDlgMarkMgr::OnUpdatePenmenuSelcol(CCmdUI* pCmdUI) {
    pCmdUI->Enable(DocReportsSelection(ActiveDoc()));
    pCmdUI->SetText(Text(L"ID_PENMENU_SELCOL"));
}

void CDlgMarkMgr::OnUpdatePenMenuApplyPen(CCmdUI* pCmdUI) {
    pCmdUI->Enable(DocReportsSelection(ActiveDoc()));
    pCmdUI->SetText(Text(L"ID_PENMENU_APPLYPEN"));
}

void CDlgMarkMgr::OnUpdatePenMenuEdit(CCmdUI* pCmdUI) {
    pCmdUI->Enable(TRUE);
    pCmdUI->SetText(Text(L"ID_PENMENU_EDIT"));
}

void CDlgMarkMgr::OnUpdatePenMenuSetDefault(CCmdUI* pCmdUI) {
    UpdateData(TRUE);
    CBaseDoc* doc = ActiveDoc();
    if (doc == nullptr) {
        return;
    }
    pCmdUI->Enable(doc->GetDefaultPen() != m_nCurPen);
    pCmdUI->SetText(Text(L"ID_PENMENU_SETDEFAULT"));
}

void CDlgMarkMgr::OnPenmenuSelcol() {
    CLang* lang = CLang::Instance();
    std::vector<tagPenColumn> columns;
    for (const PenParsInfo& info : s_vecListInfo) {
        columns.push_back(
            {static_cast<int>(info.GetType()), info.GetWidth(), info.GetDescription(lang)});
    }
    // Every type with a caption can be chosen, at its default width.
    std::vector<tagPenColumn> choices;
    for (int type = 0; type < PenParsInfo::GetLabelCount(); ++type) {
        const PenParsInfo info(static_cast<PenParType>(type));
        const CString caption = info.GetDescription(lang);
        if (!caption.IsEmpty()) {
            choices.push_back({type, info.GetWidth(), caption});
        }
    }
    CDlgSelectCol dialog(columns, choices, this);
    if (dialog.DoModal() != IDOK) {
        return;
    }
    std::vector<PenParsInfo> chosen;
    for (const tagPenColumn& column : columns) {
        PenParsInfo info(static_cast<PenParType>(column.m_nType));
        info.SetWidth(column.m_nWidth);
        chosen.push_back(info);
    }
    // InitList re-reads the stored list, so the choice is stored first.
    saveVecListInfo(chosen);
    InitList(false);
}

void CDlgMarkMgr::OnPenMenuApplyPen() {
    SetShapePen(m_nCurPen);
    UpdateData(FALSE);
}

void CDlgMarkMgr::OnPenMenuSetDefault() {
    if (CBaseDoc* doc = ActiveDoc()) {
        doc->SetDefaultPen(m_nCurPen);
    }
}

void CDlgMarkMgr::AdvancedSetup() {
    EditPenPar(m_nCurPen);
}

// ---- Pens and shapes ---------------------------------------------------------------------------

void CDlgMarkMgr::MarkActiveDocModified() {
    if (CBaseDoc* doc = ActiveDoc()) {
        doc->SetModifiedFlag(true);
        doc->SetPenChanged(true);
    }
}

int CDlgMarkMgr::SetShapePen(int nPen) {
    CBaseView* view = m_pFrame ? m_pFrame->GetActiveBaseView() : nullptr;
    if (view == nullptr) {
        return 0;
    }
    if (view->HasSelection()) {
        if (CBaseDoc* doc = view->GetBaseDoc()) {
            doc->SetSelShapePen(nPen);
            doc->SetModifiedFlag(true);
            doc->SetPenChanged(true);
        }
        view->Invalidate(TRUE);
        view->SetFocus();
    }
    m_pChild->m_nPenNo = nPen;
    if (const tagPenPar* pen = PenOf(nPen)) {
        m_pChild->m_strPenName = pen->m_strName;
    }
    SetPenParData();
    return 0;
}

void CDlgMarkMgr::EditPenPar(int nPen) {
    UpdateData(TRUE);
    tagPenPar* pen = PenOf(nPen);
    if (pen == nullptr || m_pFrame == nullptr) {
        return;
    }
    const tagCardPar& card = CommitCardPar();
    const bool discretePulse =
        (card.m_wLaserType == 2 || card.m_wLaserType == 3) && card.m_wLaserSubType == 9;
    CDlgPenPar dialog(*pen, static_cast<uint8_t>(nPen), m_pFrame->GetPenDlgTable(), discretePulse,
                      nullptr);
    if (dialog.DoModal() != IDOK) {
        return;
    }
    MarkActiveDocModified();
    UpdateDateToList(nPen);
    SetPenParData();
    if (nPen == m_pChild->m_nPenNo) {
        if (const tagPenPar* edited = PenOf(nPen)) {
            m_pChild->m_strPenName = edited->m_strName;
        }
        UpdateData(FALSE);
    }
}

// ---- Editor: load ------------------------------------------------------------------------------

tagCardPar& CDlgMarkMgr::LoadCardPar() {
    CBaseDoc* doc = ActiveDoc();
    std::vector<tagCardPar>& cards = m_pFrame->GetParaMgr()->GetCardParList();
    const int index = doc ? m_pFrame->GetMarkMgr()->GetCardParIdxByDocName(doc->GetPathName()) : 0;
    m_pCardPar =
        index >= 0 && index < static_cast<int>(cards.size()) ? &cards[index] : &m_fallbackCard;
    return *m_pCardPar;
}

tagCardPar& CDlgMarkMgr::CommitCardPar() {
    tagCardPar* card = m_pFrame ? m_pFrame->GetActiveDocCardPar() : nullptr;
    m_pCardPar = card ? card : &m_fallbackCard;
    return *m_pCardPar;
}

void CDlgMarkMgr::SetPenParData() {
    if (!m_pChild || m_pFrame == nullptr) {
        return;
    }
    CDlgMarkMgrChild& editor = *m_pChild;
    UpdateData(FALSE);
    const int n = _wtoi(ItemText(editor, IDC_EDIT_PEN_NO));
    tagPenPar* pen = PenOf(n);
    if (pen == nullptr) {
        return;
    }
    m_list.SetItemState(n, kSelectionDisplay, kSelectionDisplay);
    m_list.EnsureVisible(n, TRUE);
    editor.SetDlgItemText(IDC_EDIT_PEN_NAME, pen->m_strName);

    tagCardPar& card = LoadCardPar();
    const int laserType = card.m_wLaserType;
    const bool stepMode = card.m_nStepMode != 0;
    auto spin = [&editor](int id) -> CNumSpinCtrl& {
        return editor.m_spins[static_cast<size_t>(id - IDC_SPIN_MACHINE_COUNT)];
    };
    spin(IDC_SPIN_MACHINE_COUNT).SetRangeAndDelta(1, 10000, 1);
    if (stepMode) {
        spin(IDC_SPIN_SPEED).SetRangeAndDelta(0.001, 1.0, 0.01);
    } else {
        spin(IDC_SPIN_SPEED).SetRangeAndDelta(card.m_fMinSpeed, card.m_fMaxSpeed, 50);
    }
    if (laserType == 1) {
        spin(IDC_SPIN_POWER).SetRangeAndDelta(0, 10, 1);
    } else {
        spin(IDC_SPIN_POWER).SetRangeAndDelta(0, 100, 10);
    }
    if (laserType == 3) {
        spin(IDC_SPIN_FREQ)
            .SetRangeAndDelta(card.m_fMinFreq3 / 1000.0, card.m_fMaxFreq3 / 1000.0, 0.1);
    } else {
        spin(IDC_SPIN_FREQ)
            .SetRangeAndDelta(card.m_fMinFreq / 1000.0, card.m_fMaxFreq / 1000.0, 0.1);
    }
    if (card.m_fMinFreq < kTinyFrequency) {
        card.m_fMinFreq = 1.0f;
    }
    if (card.m_fMaxFreq < kTinyFrequency) {
        card.m_fMaxFreq = 1.0f;
    }
    if (laserType == 1 || laserType == 4) {
        spin(IDC_SPIN_PULSE).SetRangeAndDelta(card.m_fMinPulseWidth, card.m_fMaxPulseWidth, 10);
    } else {
        spin(IDC_SPIN_PULSE)
            .SetRangeAndDelta(1000000.0 / card.m_fMaxFreq, 1000000.0 / card.m_fMinFreq, 10);
    }
    spin(IDC_SPIN_OPEN_DELAY).SetRangeAndDelta(-500, 65535, 50);
    spin(IDC_SPIN_SHUT_DELAY).SetRangeAndDelta(1, 65535, 10);
    spin(IDC_SPIN_END_DELAY).SetRangeAndDelta(1, 65535, 50);
    spin(IDC_SPIN_CORNER_DELAY).SetRangeAndDelta(1, 65535, 50);

    editor.SetDlgItemText(IDC_EDIT_MACHINE_COUNT, Number(L"%d", pen->m_nMachineCount));
    if (stepMode) {
        editor.SetDlgItemText(IDC_EDIT_SPEED, Number(L"%.02f", pen->m_fStepLen));
        editor.SetDlgItemText(IDC_STATIC_SPEED, Text(L"IDS_STEP_MARK"));
    } else {
        editor.SetDlgItemText(IDC_EDIT_SPEED, Number(L"%.02f", pen->m_fSpeed));
        editor.SetDlgItemText(IDC_STATIC_SPEED, Text(L"IDS_SPEED"));
    }
    ShowItem(editor, IDC_STATIC_STEP_DELAY, stepMode);
    ShowItem(editor, IDC_EDIT_STEP_DELAY, stepMode);

    if (pen->m_fFrequency < kTinyFrequency) {
        pen->m_fFrequency = 1.0f;
    }
    ShowItem(editor, IDC_CMB_PULSE, false);
    ShowItem(editor, IDC_SPIN_PULSE, true);
    ShowItem(editor, IDC_EDIT_PULSE, true);
    LoadLaserFields(card, *pen);

    editor.SetDlgItemText(IDC_EDIT_FREQ, Number(L"%.03f", pen->m_fFrequency));
    editor.SetDlgItemText(IDC_EDIT_OPEN_DELAY, Number(L"%d", pen->m_nOpenDelay));
    editor.SetDlgItemText(IDC_EDIT_SHUT_DELAY, Number(L"%d", pen->m_nShutDelay));
    editor.SetDlgItemText(IDC_EDIT_END_DELAY, Number(L"%d", pen->m_nEndDelay));
    editor.SetDlgItemText(IDC_EDIT_CORNER_DELAY, Number(L"%d", pen->m_nCornerDelay));
    editor.SetDlgItemText(IDC_EDIT_STEP_DELAY, Number(L"%d", pen->m_nStepDelay));

    editor.m_nUseDefault = editor.IsDlgButtonChecked(IDC_CHK_DEFAULT_PARAM);
    if (editor.m_nUseDefault) {
        for (int id : {IDC_EDIT_PULSE, IDC_EDIT_POWER, IDC_CMB_PULSE}) {
            EnableItem(editor, id, FALSE);
        }
    }
    SyncSpinsWithBuddies();
    if (!HasPenRight()) {
        DisableGuardedControls();
    }
}

void CDlgMarkMgr::LoadLaserFields(tagCardPar& card, tagPenPar& pen) {
    CDlgMarkMgrChild& editor = *m_pChild;
    const int laserType = card.m_wLaserType;
    if (laserType < 0 || laserType > 6) {
        return;
    }
    const bool adjustable = card.m_wPulseAdjustable == 1;
    const double period = 1000.0 / pen.m_fFrequency * 1000.0;
    const double lowerBound = period > 2.0 ? 1.0 : 0.01;
    const bool currentDriven = laserType == 1 || laserType == 4;
    if (currentDriven) {
        // The card takes only frequencies inside its range; the pen follows it.
        if (pen.m_fFrequency * 1000.0f < card.m_fMinFreq) {
            pen.m_fFrequency = card.m_fMinFreq / 1000.0f;
        } else if (pen.m_fFrequency * 1000.0f > card.m_fMaxFreq) {
            pen.m_fFrequency = card.m_fMaxFreq / 1000.0f;
        }
        editor.SetDlgItemText(IDC_EDIT_POWER, Number(L"%.03f", pen.m_fCurrent));
        editor.SetDlgItemText(IDC_STATIC_POWER, Text(L"IDS_CURRENT"));
        EnableItem(editor, IDC_EDIT_POWER, laserType == 1 || adjustable);
        editor.SetDlgItemText(IDC_STATIC_PULSE, Text(L"IDS_QMK"));
        editor.SetDlgItemText(IDC_EDIT_PULSE, Number(L"%.01f", pen.m_fQPulseWidth));
        EnableItem(editor, IDC_EDIT_PULSE, adjustable);
        return;
    }
    editor.SetDlgItemText(IDC_EDIT_POWER, Number(L"%d", pen.m_nPower));
    editor.SetDlgItemText(IDC_STATIC_POWER, Text(L"IDS_LASER_POWER"));
    EnableItem(editor, IDC_EDIT_POWER, true);
    EnableItem(editor, IDC_EDIT_PULSE, laserType != 0 && adjustable);
    switch (laserType) {
        case 0:
            editor.SetDlgItemText(IDC_STATIC_PULSE, Text(L"IDC_STATIC_ZKB"));
            editor.SetDlgItemText(IDC_EDIT_PULSE, Number(L"%d", pen.m_nPulseWidth));
            break;
        case 2:
        case 3: {
            const double width = pen.m_nPulseWidth;
            const double v = laserType == 2
                                 ? (lowerBound > width ? lowerBound : std::min(period, width))
                                 : std::min(period, std::max(lowerBound, width));
            editor.SetDlgItemText(IDC_STATIC_PULSE, Text(L"IDC_STATIC_ZKB"));
            editor.SetDlgItemText(IDC_EDIT_PULSE, Number(L"%.03f", v));
            if (card.m_wLaserSubType == 9) {
                ShowDiscretePulseList(v);
            }
            break;
        }
        case 5:
            editor.SetDlgItemText(IDC_STATIC_PULSE, Text(L"IDC_STATIC_SPI_ZKB"));
            editor.SetDlgItemText(
                IDC_EDIT_PULSE,
                Number(L"%.03f", static_cast<double>(std::clamp(pen.m_nPulseWidth, 0, 100))));
            break;
        case 6:
            editor.SetDlgItemText(IDC_STATIC_PULSE, L"脉宽(ms)");
            editor.SetDlgItemText(IDC_EDIT_PULSE, Number(L"%.03f", pen.m_fQPulseWidth));
            break;
        default:
            break;
    }
}

void CDlgMarkMgr::ShowDiscretePulseList(double width) {
    CDlgMarkMgrChild& editor = *m_pChild;
    auto* list = dynamic_cast<CComboBox*>(editor.GetDlgItem(IDC_CMB_PULSE));
    if (list == nullptr) {
        return;
    }
    list->ShowWindow(SW_SHOW);
    ShowItem(editor, IDC_EDIT_PULSE, false);
    ShowItem(editor, IDC_SPIN_PULSE, false);
    const CString wanted = Number(L"%.0f", width);
    int selection = 0;
    for (int i = 0; i < list->GetCount(); ++i) {
        CString entry;
        list->GetLBText(i, entry);
        if (entry == wanted) {
            selection = i;
            break;
        }
    }
    list->SetCurSel(selection);
}

void CDlgMarkMgr::SyncSpinsWithBuddies() {
    for (const SpinBuddy& pair : kSpinBuddies) {
        EnableItem(*m_pChild, pair.spin, IsItemEnabled(*m_pChild, pair.edit));
    }
}

void CDlgMarkMgr::DisableGuardedControls() {
    for (int id : kRightGuarded) {
        EnableItem(*m_pChild, id, FALSE);
    }
    SyncSpinsWithBuddies();
}

// ---- Editor: commit ----------------------------------------------------------------------------

int CDlgMarkMgr::GetCurPenPar() {
    if (!m_pChild || m_pFrame == nullptr) {
        return kNoPen;
    }
    CDlgMarkMgrChild& editor = *m_pChild;
    const int n = _wtoi(ItemText(editor, IDC_EDIT_PEN_NO));
    tagPenPar* stored = PenOf(n);
    if (stored == nullptr) {
        return kNoPen;
    }
    const tagCardPar& card = CommitCardPar();
    const int laserType = card.m_wLaserType;
    tagPenPar p = *stored;

    p.m_strName = ItemText(editor, IDC_EDIT_PEN_NAME);
    p.m_nMachineCount = _wtoi(ItemText(editor, IDC_EDIT_MACHINE_COUNT));

    const float speed = static_cast<float>(_wtof(ItemText(editor, IDC_EDIT_SPEED)));
    if (card.m_nStepMode != 0) {
        p.m_fStepLen = speed;
    } else {
        const wchar_t* fault = nullptr;
        if (speed < 0.0f) {
            fault = L"IDS_SPDGREATEZERO";
        } else if (speed < card.m_fMinSpeed) {
            fault = L"IDS_SPDLOWMINSPD";
        } else if (speed > card.m_fMaxSpeed) {
            fault = L"IDS_SPDGREATEMAXSPD";
        }
        if (fault != nullptr) {
            AfxMessageBox(Text(L"IDS_PENPAR_ERROR_1") + L": " + Text(fault), MB_OK);
            return kRejected;
        }
        p.m_fSpeed = speed;
    }

    const CString powerText = ItemText(editor, IDC_EDIT_POWER);
    if (laserType == 1 || laserType == 4) {
        p.m_fCurrent = static_cast<float>(_wtof(powerText));
    } else {
        p.m_nPower = _wtoi(powerText);
    }

    p.m_fFrequency =
        CommitFrequency(card, static_cast<float>(_wtof(ItemText(editor, IDC_EDIT_FREQ))));
    CommitPulseWidth(card, p);

    p.m_nOpenDelay = _wtoi(ItemText(editor, IDC_EDIT_OPEN_DELAY));
    p.m_nShutDelay = _wtoi(ItemText(editor, IDC_EDIT_SHUT_DELAY));
    p.m_nEndDelay = _wtoi(ItemText(editor, IDC_EDIT_END_DELAY));
    p.m_nCornerDelay = _wtoi(ItemText(editor, IDC_EDIT_CORNER_DELAY));
    p.m_nStepDelay = _wtoi(ItemText(editor, IDC_EDIT_STEP_DELAY));

    int mask = 0;
    if (!CheckPenPar(card, p, mask)) {
        CString message = Text(L"IDS_PENPAR_ERROR");
        message.AppendFormat(L"%d", mask);
        AfxMessageBox(message, MB_OK);
        return kRejected;
    }
    // The pen may have moved while a message box was up; look it up again.
    if (tagPenPar* target = PenOf(n)) {
        *target = p;
    }
    return n;
}

float CDlgMarkMgr::CommitFrequency(const tagCardPar& card, float f) {
    const int laserType = card.m_wLaserType;
    if (laserType == 6) {
        if (f > 5000.0f) {
            f = 5000.0f;
            AfxMessageBox(Text(L"IDS_PULSEGREATEMAXFREQ"), MB_OK);
        }
        if (f < 1.0f) {
            f = 1.0f;
            AfxMessageBox(Text(L"IDS_PULSELOWMAXFREQ"), MB_OK);
        }
        return f;
    }
    const float maxHz = laserType == 3 ? card.m_fMaxFreq3 : card.m_fMaxFreq;
    const float minHz = laserType == 3 ? card.m_fMinFreq3 : card.m_fMinFreq;
    const int maxKHz = static_cast<int>(maxHz) / 1000;
    const int minKHz = static_cast<int>(minHz) / 1000;
    if (f > static_cast<float>(maxKHz)) {
        f = static_cast<float>(maxKHz);
        AfxMessageBox(Text(L"IDS_PULSEGREATEMAXFREQ"), MB_OK);
    } else if (f < static_cast<float>(minKHz)) {
        f = static_cast<float>(minKHz);
        AfxMessageBox(Text(L"IDS_PULSELOWMAXFREQ"), MB_OK);
    }
    return f;
}

void CDlgMarkMgr::CommitPulseWidth(const tagCardPar& card, tagPenPar& p) {
    CDlgMarkMgrChild& editor = *m_pChild;
    const int laserType = card.m_wLaserType;
    if (laserType == 1 || laserType == 4) {
        UpdateData(TRUE);
        const int frequency = _wtoi(ItemText(editor, IDC_EDIT_FREQ));
        const double width = _wtof(ItemText(editor, IDC_EDIT_PULSE));
        const int whole = static_cast<int>(width);
        if (const std::optional<int> maximum = QPulseMaximum(frequency);
            maximum && (whole < 1 || whole > *maximum)) {
            CString message;
            message.Format(
                L"设置的Q脉冲宽度大于最大的脉冲宽度!\n当前频率(KHz) =%d\n最大脉冲宽度(us) =%d",
                frequency, *maximum);
            MessageBox(GetSafeHwnd(), message, AfxGetAppName(), MB_ICONEXCLAMATION);
        }
        p.m_fQPulseWidth = static_cast<float>(width);
        return;
    }
    if (laserType == 6) {
        const double maximum =
            Type6PulseMaximum(static_cast<unsigned int>(p.m_nPower), p.m_fFrequency);
        double width = _wtof(ItemText(editor, IDC_EDIT_PULSE));
        if (width > maximum) {
            width = maximum;
            CString message;
            message.Format(L"脉宽设置大于最大值:%0.2f ms", maximum);
            MessageBox(GetSafeHwnd(), message, L"", MB_OK);
        }
        if (width < 0.02) {
            width = 0.02;
            CString message;
            message.Format(L"脉宽设置小于最小值:%0.2f ms", 0.02);
            MessageBox(GetSafeHwnd(), message, L"", MB_OK);
        }
        p.m_fQPulseWidth = static_cast<float>(width);
        return;
    }
    // The drop-down list stands in for the field only where the load showed it.
    const bool fromList = (laserType == 2 || laserType == 3) && card.m_wLaserSubType == 9;
    CString text;
    if (fromList) {
        text = ItemText(editor, IDC_CMB_PULSE);
    } else {
        text = ItemText(editor, IDC_EDIT_PULSE);
    }
    p.m_nPulseWidth = _wtoi(text);
}

void CDlgMarkMgr::OnBnClickedBtnEditpenpar() {
    const int result = GetCurPenPar();
    if (result == kNoPen) {
        AfxMessageBox(Text(L"IDS_NO_SELECTED_PEN"), MB_OK);
        return;
    }
    if (result == kRejected) {
        return;
    }
    UpdateDateToList(result);
    MarkActiveDocModified();
}

// ---- Editor: use-default mode ------------------------------------------------------------------

void CDlgMarkMgr::UseDefaultParam() {
    ApplyUseDefault(false);
}

void CDlgMarkMgr::UseDefaultParamByDocument() {
    ApplyUseDefault(true);
}

void CDlgMarkMgr::SetUseDefaultParam(int nUse) {
    if (!m_pChild) {
        return;
    }
    m_pChild->SendDlgItemMessage(IDC_CHK_DEFAULT_PARAM, BM_SETCHECK, static_cast<WPARAM>(nUse));
    UseDefaultParam();
}

void CDlgMarkMgr::ApplyUseDefault(bool bByDocument) {
    if (!m_pChild || m_pFrame == nullptr) {
        return;
    }
    CDlgMarkMgrChild& editor = *m_pChild;
    editor.m_nUseDefault = editor.IsDlgButtonChecked(IDC_CHK_DEFAULT_PARAM);
    bool enabled = true;
    if (editor.m_nUseDefault) {
        enabled = false;
        tagPenPar* pen = PenOf(editor.m_nPenNo);
        const tagPenPar* source = DefaultSource(bByDocument);
        if (pen != nullptr && source != nullptr) {
            tagPenPar applied = *source;
            applied.m_dwColor = pen->m_dwColor;
            applied.m_nSwitch = pen->m_nSwitch;
            if (bByDocument) {
                applied.m_strName = L"Default";
                applied.m_strName2 = L"Default";
            } else {
                applied.m_strName = pen->m_strName;
                applied.m_strName2 = pen->m_strName2;
            }
            *pen = applied;
            setListItemContent(m_list, editor.m_nPenNo, *pen);
            SetPenParData();
        }
    }
    // Without the pen right nothing is unlocked, whatever the mode.
    enabled = enabled && HasPenRight();
    for (int id : kDefaultLocked) {
        EnableItem(editor, id, enabled);
    }
    const tagCardPar* card = m_pCardPar ? m_pCardPar : &m_fallbackCard;
    EnableItem(editor, IDC_EDIT_PULSE, enabled && card->m_wPulseAdjustable != 0);
    SyncSpinsWithBuddies();
    if (bByDocument) {
        UpdateData(TRUE);
        Store(kDialogConfig).SetInt(L"MARKMGR", L"UseDefaultParam", editor.m_nUseDefault);
    }
}

const tagPenPar* CDlgMarkMgr::DefaultSource(bool bByDocument) const {
    if (bByDocument) {
        return &m_pFrame->GetDefaultPenPar();
    }
    CParaMgr* manager = m_pFrame->GetParaMgr();
    if (manager == nullptr) {
        return nullptr;
    }
    std::vector<tagPenPar>& pens = manager->GetPenList();
    const int index = manager->GetDefaultPenIndex();
    return index >= 0 && index < static_cast<int>(pens.size()) ? &pens[index] : nullptr;
}

// ---- Editor: parameter library and default set -------------------------------------------------

void CDlgMarkMgr::OnBnClickedButtonSelectParam() {
    if (!m_pChild) {
        return;
    }
    int n = _wtoi(ItemText(*m_pChild, IDC_EDIT_PEN_NO));
    if (PenOf(n) == nullptr) {
        n = 0;
    }
    tagPenPar* pen = PenOf(n);
    if (pen == nullptr) {
        return;
    }
    CDlgParamsLibrary dialog(nullptr);
    dialog.SetCurParam(*pen);
    if (dialog.DoModal() != IDOK) {
        return;
    }
    tagPenPar chosen;
    dialog.GetCurSelPenParam(chosen);
    if (tagPenPar* target = PenOf(n)) {
        chosen.m_dwColor = target->m_dwColor;
        *target = chosen;
    }
    UpdateDateToList(n);
    SetPenParData();
    SetFramePenChanged();
}

void CDlgMarkMgr::StoreCurrentPenAsDefault() {
    const tagPenPar* pen = m_pChild ? PenOf(m_pChild->m_nPenNo) : nullptr;
    if (pen == nullptr || m_pFrame == nullptr) {
        return;
    }
    CParaMgr* manager = m_pFrame->GetParaMgr();
    std::vector<tagPenPar> reloaded;
    StorePenAsDefaultParam(Store(kMainConfig), *pen, m_pFrame->GetDefaultPenPar(),
                           manager ? manager->GetPenList() : reloaded);
}

// ---- Data exchange -----------------------------------------------------------------------------

CWnd* CDlgMarkMgr::GetDlgItem(int nID) const {
    if (nID == IDC_LIST_PEN) {
        return const_cast<CReportCtrl*>(&m_list);
    }
    return m_pChild ? m_pChild->GetDlgItem(nID) : nullptr;
}

BOOL CDlgMarkMgr::UpdateData(BOOL bSaveAndValidate) {
    const BOOL editor = m_pChild ? m_pChild->UpdateData(bSaveAndValidate) : TRUE;
    const BOOL panel = CDlgRTSBase::UpdateData(bSaveAndValidate);
    return editor && panel;
}

// ---- Scrolling and closing ---------------------------------------------------------------------

int CDlgMarkMgr::ContentHeight() const {
    CRect editor;
    if (m_pChild) {
        m_pChild->GetWindowRect(&editor);
    }
    return m_nListHeight + editor.Height();
}

void CDlgMarkMgr::PlaceEditorBelowList() {
    if (!m_pChild) {
        return;
    }
    CRect list;
    m_list.GetWindowRect(&list);
    ScreenToClient(&list);
    m_pChild->SetWindowPos(nullptr, 0, list.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void CDlgMarkMgr::OnSize(UINT nType, int cx, int cy) {
    CDlgRTSBase::OnSize(nType, cx, cy);
    if (m_pChild) {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_ALL;
        GetScrollInfo(SB_VERT, &info);
        info.nPage = static_cast<UINT>(cy);
        info.nMax = ContentHeight();
        if (info.nPos + static_cast<int>(info.nPage) - 1 > info.nMax) {
            ScrollWindow(0, info.nPos);
            info.nPos = 0;
            SetScrollInfo(SB_VERT, &info);
            CRect editor;
            m_pChild->GetWindowRect(&editor);
            m_pChild->MoveWindow(0, m_nListHeight, editor.Width(), editor.Height());
        } else {
            SetScrollInfo(SB_VERT, &info);
        }
    }
    if (m_list.GetSafeHwnd()) {
        m_list.MoveWindow(0, 0, cx, m_nListHeight);
    }
}

void CDlgMarkMgr::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(SB_VERT, &info);
    const int last = std::max(0, info.nMax - static_cast<int>(info.nPage));
    int position = info.nPos;
    switch (nSBCode) {
        case SB_LINEUP:
            position -= kLineStep;
            break;
        case SB_LINEDOWN:
            position += kLineStep;
            break;
        case SB_PAGEUP:
            position -= kPageStep;
            break;
        case SB_PAGEDOWN:
            position += kPageStep;
            break;
        case SB_THUMBTRACK:
            position = static_cast<int>(nPos);
            break;
        case SB_TOP:
            position = 0;
            break;
        case SB_BOTTOM:
            position = last;
            break;
        default:
            break;
    }
    position = std::clamp(position, 0, last);
    if (position != info.nPos) {
        const int change = info.nPos - position;
        info.nPos = position;
        SetScrollInfo(SB_VERT, &info);
        // Scrolling the contents moves every child, the list too; the list is placed afterwards
        // so that it ends at -position and is not moved twice.
        ScrollWindow(0, change);
        CRect list;
        m_list.GetWindowRect(&list);
        m_list.MoveWindow(0, -position, list.Width(), list.Height());
    }
    PlaceEditorBelowList();
    m_list.Invalidate();
    if (m_pChild) {
        m_pChild->Invalidate();
    }
    CDlgRTSBase::OnVScroll(nSBCode, nPos, pScrollBar);
}

BOOL CDlgMarkMgr::OnMouseWheel(UINT, short zDelta, CPoint) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(SB_VERT, &info);
    const int step = zDelta < 0 ? kLineStep : -kLineStep;
    const int position = info.nPos + step;
    if (position < info.nMin || position > info.nMax - static_cast<int>(info.nPage) + 1) {
        return TRUE;
    }
    info.nPos = position;
    SetScrollInfo(SB_VERT, &info);
    ScrollWindow(0, -step);
    return TRUE;
}

void CDlgMarkMgr::OnClose() {
    KillTimer(kPanelTimer);
    Store(kMainConfig).SetInt(kListSection, L"ListHeight", m_nListHeight);
    m_pCardPar = nullptr;
    if (m_pChild) {
        m_pChild->DefWindowProc(WM_CLOSE, 0, 0);
    }
    CDlgRTSBase::OnClose();
}

LRESULT CDlgMarkMgr::OnReceiveRedLight(WPARAM wParam, LPARAM) {
    return wParam == 0 ? 1 : 0;
}

void CDlgMarkMgr::OnListDragMouseMove(UINT, CPoint point) {
    ForwardDragMessage(point);
}

void CDlgMarkMgr::OnListDragMouseUp(UINT, CPoint point) {
    ForwardDragMessage(point);
}

void CDlgMarkMgr::ForwardDragMessage(CPoint point) {
    CDlgMarkMgr* panel = s_pLastPanel;
    if (panel == nullptr || panel->GetSafeHwnd() == nullptr) {
        return;
    }
    panel->ClientToScreen(&point);
    panel->ScreenToClient(&point);
    panel->Default();
}

// ---- Helpers -----------------------------------------------------------------------------------

bool CDlgMarkMgr::HasPenRight() const {
    return m_pFrame != nullptr && m_pFrame->IsHaveUserPower(kPenRight);
}

CBaseDoc* CDlgMarkMgr::ActiveDoc() const {
    return m_pFrame ? m_pFrame->GetActiveBaseDoc() : nullptr;
}

std::vector<tagPenPar>* CDlgMarkMgr::ActivePens() const {
    CBaseDoc* doc = ActiveDoc();
    return doc ? &doc->GetPenList() : nullptr;
}

tagPenPar* CDlgMarkMgr::PenOf(int nPen) const {
    std::vector<tagPenPar>* pens = ActivePens();
    if (pens == nullptr || nPen < 0 || nPen >= static_cast<int>(pens->size())) {
        return nullptr;
    }
    return &(*pens)[static_cast<size_t>(nPen)];
}

void CDlgMarkMgr::ReloadEditor() {
    m_pChild->m_nUseDefault = m_pChild->IsDlgButtonChecked(IDC_CHK_DEFAULT_PARAM);
    if (m_pChild->m_nUseDefault) {
        UseDefaultParamByDocument();
    } else {
        SetPenParData();
    }
}

void CDlgMarkMgr::SetFramePenChanged() {
    // The host frame's interface has no pen-changed flag yet, so there is nothing to set here;
    // the documents' own flags are set where their pens change.
}
