/*
 * Runs the docked pen panel: a report list with one row per pen of the active document, and below
 * it a child editor for a single pen. Row number and pen number are the same, and the pens are
 * read and changed in the document's own list through PenOf, which gives null when there is no
 * such pen. Two pens are tracked separately: the editor's pen, kept by the child, and m_nCurPen,
 * which the menu commands use. Setup creates the editor before the list is filled, because filling
 * it also updates the editor. Changes to a pen go into the document first, then its row is
 * repainted and the editor reloaded. List and editor scroll together as one tall page.
 */
#include "pens/DlgMarkMgr.h"

#include <algorithm>

#include "core/IniFile.h"
#include "host/BaseDoc.h"
#include "host/BaseFrame.h"
#include "host/BaseMarkMgr.h"
#include "host/BaseView.h"
#include "host/DlgParamsLibrary.h"
#include "host/DlgPenPar.h"
#include "host/DlgSelectCol.h"
#include "host/FrameMessages.h"
#include "host/Lang.h"
#include "host/ParaMgr.h"
#include "host/PopupMenu.h"
#include "pens/DlgMarkMgrChild.h"
#include "pens/LaserType.h"
#include "pens/PanelScroll.h"
#include "platform/runtime/Operator.h"
#include "platform/windows/DataExchange.h"
#include "platform/windows/Input.h"
#include "res/DlgMarkMgr.h"
#include "res/DlgMarkMgrChild.h"

// The mouse wheel has no entry here: it reaches OnMouseWheel through the MouseWheelHandler
// override.
BEGIN_MESSAGE_MAP(CDlgMarkMgr, CDlgRTSBase)
ON_WM_SIZE()
ON_WM_CLOSE()
ON_WM_VSCROLL()
ON_MESSAGE(kMsgRedLight, &CDlgMarkMgr::OnReceiveRedLight)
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
constexpr const wchar_t* kListSection = L"CDlgMarkMgr";
constexpr int kDefaultListHeight = 160;
// Both bits are set together to show a pen as chosen. ClearDropHighlight takes back only the drop
// highlight, so the selected bit of the old row is left to the list control.
constexpr UINT kSelectionDisplay = LVIS_SELECTED | LVIS_DROPHILITED;
constexpr UINT_PTR kPanelTimer = 208;

CIniFile& Store(const wchar_t* name) {
    return *CBaseMarkMgr::InstanceOfIni(name, 0, 0);
}

CString Text(const wchar_t* key) {
    return CLang::Instance()->GetString(key);
}

}  // namespace

// The index in this vector is also the column index in the list; setListItemContent and the
// double-click handler both rely on that.
std::vector<PenParsInfo> CDlgMarkMgr::s_vecListInfo;
CDlgMarkMgr* CDlgMarkMgr::s_pLastPanel = nullptr;

CDlgMarkMgr::CDlgMarkMgr(CWnd* pParent) : CDlgRTSBase(IDD_DLG_MARK_MGR, pParent) {
    s_pLastPanel = this;
}

// Clears the shared pointer only while it still names this panel, so destroying an older panel
// does not cut off a newer one.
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
        // TRUE marks the key as handled, so it is not passed on to the dialog's default button or
        // cancel handling.
        return TRUE;
    }
    return CDlgRTSBase::PreTranslateMessage(pMsg);
}

// ---- Setup -------------------------------------------------------------------------------------

BOOL CDlgMarkMgr::OnInitDialog() {
    CDlgRTSBase::OnInitDialog();
    SetWindowText(Text(L"IDS_PEN_PARAM"));
    GetWindowRect(&m_rcInitial);
    m_pFrame = CBaseFrame::GetMainFrame();

    // Read once here, used for layout by OnSize and ContentHeight, and written back in OnClose.
    m_nListHeight = Store(kMainConfig).GetInt(kListSection, L"ListHeight", kDefaultListHeight);
    CRect client;
    GetClientRect(&client);
    m_list.SetWindowPos(nullptr, 0, 0, client.Width(), m_nListHeight, SWP_NOMOVE | SWP_NOZORDER);

    // The editor has to exist before InitList, which calls it without a null check when it runs
    // for the first time.
    m_pChild = std::make_unique<CDlgMarkMgrChild>(this);
    m_pChild->SetPanel(this);
    m_pChild->Create(IDD_DLG_MARK_MGR_CHILD, this);
    PlaceEditorBelowList();
    m_pChild->ShowWindow(SW_SHOW);

    InitUI();
    // The order matters: InitList gives the editor pen 0 and refreshes the fields, and
    // SetPenParData then loads the pen whose number the editor shows.
    InitList(true);
    SetPenParData();
    return TRUE;
}

void CDlgMarkMgr::InitUI() {
    if (m_pChild) {
        m_pChild->InitCaptions();
    }
}

// Rebuilds the columns from the stored list and then the rows. The first call also sets the list
// styles, starts the editor on pen 0 and creates the tooltip; later calls remove the old columns
// and keep the editor's pen. Redraw is off from start to end, so an early return added here would
// have to switch it on again.
void CDlgMarkMgr::InitList(bool bFirstTime) {
    m_list.SetRedraw(FALSE);
    s_vecListInfo = initVecListInfo();
    if (bFirstTime) {
        m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES |
                                LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
        m_list.SetSortable(FALSE);
    } else {
        m_list.DeleteAllItems();
        // The remaining columns move down after each deletion, so column 0 is deleted as often as
        // there were columns.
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
        // The placeholder holds position 0, so entry i goes in at i + 1. Five entries land at 1 to
        // 5 and move to 0 to 4 when the placeholder is deleted, which matches their index in
        // s_vecListInfo.
        m_list.InsertColumn(column + 1, s_vecListInfo[i].GetDescription(lang), LVCFMT_CENTER,
                            s_vecListInfo[i].GetWidth(), column);
    }
    m_list.DeleteColumn(0);
    // Rows come after the columns because each cell text is written to a column that must already
    // be there.
    UpdateList(ActivePens());

    if (bFirstTime) {
        m_pChild->SetPenNo(0);
        const tagPenPar* pen = PenOf(0);
        // Without an active document, or with an empty pen list, there is no pen 0 and the editor
        // shows this fixed name.
        m_pChild->SetPenName(pen ? pen->m_strName : CString(L"Default"));
        m_tooltip.Create(this, TTS_ALWAYSTIP | TTS_CLOSE | TTS_USEVISUALSTYLE);
        m_tooltip.SetTitle(0, Text(L"IDS_PEN_PARAM"));
        m_tooltip.AddTool(&m_list, Text(L"IDS_PEN_LIST_TIP"));
        m_tooltip.SetTipTextColor(RGB(0, 0, 0));
        m_tooltip.SetDelayTime(TTDT_INITIAL, 300);
        m_tooltip.SetDelayTime(TTDT_AUTOPOP, 5000);
    } else if (const tagPenPar* pen = PenOf(m_pChild->GetPenNo())) {
        m_pChild->SetPenName(pen->m_strName);
    }
    m_list.SetRedraw(TRUE);
    UpdateData(FALSE);
}

// ---- Column list -------------------------------------------------------------------------------

std::vector<PenParsInfo> CDlgMarkMgr::DefaultListInfo() {
    return DefaultPenColumns();
}

std::vector<PenParsInfo> CDlgMarkMgr::initVecListInfo() {
    return LoadPenColumns(Store(kMainConfig), kListSection);
}

bool CDlgMarkMgr::saveVecListInfo(const std::vector<PenParsInfo>& columns) {
    return SavePenColumns(Store(kMainConfig), kListSection, columns);
}

// ---- Rows and swatches -------------------------------------------------------------------------

void CDlgMarkMgr::UpdateList(std::vector<tagPenPar>* pPens) {
    m_list.DeleteAllItems();
    if (pPens != nullptr) {
        for (size_t i = 0; i < pPens->size(); ++i) {
            const int row = static_cast<int>(i);
            // Rows are inserted in pen order and the list is not sortable, which keeps the row
            // number equal to the pen number.
            m_list.InsertItem(row, L"");
            setListItemContent(m_list, row, (*pPens)[i]);
        }
    }
    if (m_pChild) {
        // Another document's pens: the editor's pen, and the current pen the menu and the
        // advanced button use, stay among them.
        m_pChild->KeepPenInList(pPens);
        // Runs after KeepPenInList, so the editor's pen already fits the new list. If m_nCurPen is
        // 9 and the new document has 8 pens, it takes the editor's pen; a value of 7 stays. With
        // no list at all it is left as it is.
        if (pPens != nullptr && m_nCurPen >= pPens->size()) {
            m_nCurPen = static_cast<uint8_t>(m_pChild->GetPenNo());
        }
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
    // Weighted brightness in 0..255; the weights add up to 1000 and the 500 rounds to nearest.
    // Pure red gives 76745 / 1000 = 76, so white text; pure green gives 150185 / 1000 = 150, so
    // black text. Grey 128 still gets white, grey 129 black.
    const int brightness =
        (299 * GetRValue(color) + 587 * GetGValue(color) + 114 * GetBValue(color) + 500) / 1000;
    return brightness <= 128 ? RGB(255, 255, 255) : RGB(0, 0, 0);
}

void CDlgMarkMgr::SetListItemPenColor(CReportCtrl& list, int nRow, int nColumn, COLORREF color) {
    list.SetItemBkColor(nRow, 0, color, TRUE);
    list.SetItemTextColor(nRow, nColumn, SwatchTextColor(color), TRUE);
}

// The column argument is ignored: background and text colour both go to column 0.
void CDlgMarkMgr::SetListItemPenColor(int nRow, int, COLORREF color) {
    SetListItemPenColor(m_list, nRow, 0, color);
}

// Reads the pen from the active document, so the change must be stored there before this is
// called. A number without a pen does nothing.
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
    // Callers pass the number of a pen shown earlier, which may have no row in the present list.
    if (nRow >= 0 && nRow < m_list.GetItemCount()) {
        m_list.SetItemState(nRow, 0, LVIS_DROPHILITED);
    }
}

void CDlgMarkMgr::MoveSelectionDisplay(int nFrom, int nTo) {
    // Clearing comes before setting, so the row still ends up highlighted when nFrom and nTo are
    // equal.
    ClearDropHighlight(nFrom);
    m_list.SetItemState(nTo, kSelectionDisplay, kSelectionDisplay);
}

// Does not clear the row highlighted before; ClearDropHighlight is the separate call for that.
void CDlgMarkMgr::ShowPenSelected(int nPen) {
    m_list.SetItemState(nPen, kSelectionDisplay, kSelectionDisplay);
    m_list.EnsureVisible(nPen, TRUE);
}

// Paints the values handed in, whereas UpdateDateToList takes them from the document's pen.
void CDlgMarkMgr::ShowPenRow(int nPen, const tagPenPar& pen) {
    setListItemContent(m_list, nPen, pen);
}

// Moves the editor and the highlight to pen nPen and loads it. m_nCurPen is not changed, so the
// menu commands still act on the pen picked before.
void CDlgMarkMgr::UpdatePenListState(int nPen) {
    UpdateData(TRUE);
    if (nPen != m_pChild->GetPenNo()) {
        MoveSelectionDisplay(m_pChild->GetPenNo(), nPen);
        m_pChild->SetPenNo(nPen);
    }
    m_list.EnsureVisible(nPen, TRUE);
    if (const tagPenPar* pen = PenOf(nPen)) {
        m_pChild->SetPenName(pen->m_strName);
    }
    SetPenParData();
}

// ---- List events -------------------------------------------------------------------------------

void CDlgMarkMgr::OnNMClickList(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    const auto* item = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
    // A click on the empty area below the rows reports item -1.
    if (item->iItem < 0) {
        return;
    }
    // Must run before SetPenNo, while the editor still knows the pen whose row carries the
    // highlight.
    ClearDropHighlight(m_pChild->GetPenNo());
    m_nCurPen = static_cast<uint8_t>(item->iItem);
    m_pChild->SetPenNo(item->iItem);
    if (const tagPenPar* pen = PenOf(item->iItem)) {
        m_pChild->SetPenName(pen->m_strName);
    }
    // Without the parameter right the selection still moves and the name is shown, but the editor
    // does not reload the pen.
    if (HasPenRight()) {
        m_pChild->ReloadPen();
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
        MoveSelectionDisplay(m_pChild->GetPenNo(), item->iItem);
        m_nCurPen = static_cast<uint8_t>(item->iItem);
        m_pChild->SetPenNo(item->iItem);
        // The range check guards the index into s_vecListInfo. The column is recognised by its
        // type, because the user can place the switch column anywhere or leave it out.
        const bool onSwitch = item->iSubItem >= 0 &&
                              item->iSubItem < static_cast<int>(s_vecListInfo.size()) &&
                              s_vecListInfo[item->iSubItem].GetType() == PenParType::Switch;
        if (onSwitch) {
            if (tagPenPar* pen = PenOf(item->iItem)) {
                // Writes straight into the document's pen; any value other than 0 counts as on and
                // becomes 0.
                pen->m_nSwitch = pen->m_nSwitch == 0 ? 1 : 0;
                UpdateDateToList(item->iItem);
            }
        } else {
            // Gives the pen to the selected shapes; with nothing selected it only loads the pen
            // into the editor.
            SetShapePen(m_nCurPen);
            UpdateData(FALSE);
        }
    }
    SetFramePenChanged();
}

void CDlgMarkMgr::OnNMRClickList(NMHDR*, LRESULT* pResult) {
    *pResult = 1;
    const DWORD position = GetMessagePos();
    // GetMessagePos packs screen coordinates as two signed 16-bit values. These macros keep the
    // sign, which is needed on monitors left of or above the primary one, where coordinates are
    // negative.
    CPoint point(GET_X_LPARAM(position), GET_Y_LPARAM(position));
    m_list.ScreenToClient(&point);
    const int item = m_list.HitTest(point);
    if (item < 0) {
        return;
    }
    ClearDropHighlight(m_nCurPen);
    // Only the menu's pen changes here; the editor keeps showing its own pen. It has to be set
    // before the menu opens, since the update handlers and commands read it.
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

void CDlgMarkMgr::OnUpdatePenmenuSelcol(CCmdUI* pCmdUI) {
    EnableForSelection(pCmdUI, L"ID_PENMENU_SELCOL");
}

void CDlgMarkMgr::OnUpdatePenMenuApplyPen(CCmdUI* pCmdUI) {
    EnableForSelection(pCmdUI, L"ID_PENMENU_APPLYPEN");
}

// Enabled while the active document reports selected shapes.
void CDlgMarkMgr::EnableForSelection(CCmdUI* pCmdUI, const wchar_t* captionKey) {
    // Without a document this stays empty, so the entry is greyed just as it is with nothing
    // selected.
    std::vector<CBaseShape*> selected;
    if (CBaseDoc* doc = ActiveDoc()) {
        doc->GetSelShapeArray(selected);
    }
    pCmdUI->Enable(!selected.empty());
    pCmdUI->SetText(Text(captionKey));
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
    // Greyed when the current pen already is the document's default pen.
    pCmdUI->Enable(doc->GetDefaultPen() != m_nCurPen);
    pCmdUI->SetText(Text(L"ID_PENMENU_SETDEFAULT"));
}

void CDlgMarkMgr::OnPenmenuSelcol() {
    CLang* lang = CLang::Instance();
    // A working copy for the dialog. After a cancel it is dropped, and s_vecListInfo has not been
    // touched.
    std::vector<tagPenColumn> columns = PenColumnsShown(s_vecListInfo, lang);
    CDlgSelectCol dialog(columns, PenColumnChoices(lang), this);
    if (DoModalInParamDlgModule(dialog) != IDOK) {
        return;
    }
    // InitList re-reads the stored list, so the choice is stored first.
    saveVecListInfo(PenColumnsChosen(columns));
    // When no column was chosen, nothing was saved, and this rebuilds the list with the columns
    // stored before.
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

// Assigns the pen to the selection, if there is one, and in either case makes it the editor's pen.
// Without an active view nothing happens. The result is 0 on every path and tells the caller
// nothing. m_nCurPen is left to the caller.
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
        // Returns the keyboard to the drawing after the click in the panel.
        view->SetFocus();
    }
    m_pChild->SetPenNo(nPen);
    if (const tagPenPar* pen = PenOf(nPen)) {
        m_pChild->SetPenName(pen->m_strName);
    }
    // Comes after SetPenNo, because the editor loads the pen that its number names.
    SetPenParData();
    return 0;
}

void CDlgMarkMgr::EditPenPar(int nPen) {
    UpdateData(TRUE);
    tagPenPar* pen = PenOf(nPen);
    if (pen == nullptr || m_pFrame == nullptr || !m_pChild) {
        return;
    }
    const bool discretePulse = HasDiscretePulseWidths(m_pChild->TakeActiveDocCardPar());
    CDlgPenPar dialog(*pen, static_cast<uint8_t>(nPen), m_pFrame->GetPenDlgTable(), discretePulse,
                      nullptr);
    if (DoModalInParamDlgModule(dialog) != IDOK) {
        return;
    }
    MarkActiveDocModified();
    UpdateDateToList(nPen);
    SetPenParData();
    if (nPen == m_pChild->GetPenNo()) {
        // Looked up again instead of using the pointer from before the dialog, which would dangle
        // if the pen list had been reallocated meanwhile.
        if (const tagPenPar* edited = PenOf(nPen)) {
            m_pChild->SetPenName(edited->m_strName);
        }
        UpdateData(FALSE);
    }
}

// ---- Editor ------------------------------------------------------------------------------------

void CDlgMarkMgr::SetPenParData() {
    if (m_pChild) {
        m_pChild->LoadPen();
    }
}

int CDlgMarkMgr::GetCurPenPar() {
    return m_pChild ? m_pChild->CommitPen() : kNoPen;
}

void CDlgMarkMgr::OnBnClickedBtnEditpenpar() {
    // Either a pen number or one of two special results; both must be sorted out before the value
    // is used as a row. A refused value returns quietly because its message has already been
    // shown.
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

void CDlgMarkMgr::ReloadPenEditor() {
    SetPenParData();
}

bool CDlgMarkMgr::AcceptPenEditor() {
    // kNoPen counts as accepted: with no pen to store into, no value was refused.
    return GetCurPenPar() != kRejected;
}

void CDlgMarkMgr::ApplyPenEditor() {
    OnBnClickedBtnEditpenpar();
}

void CDlgMarkMgr::UseDefaultParam() {
    if (m_pChild) {
        m_pChild->ApplyUseDefault(false);
    }
}

void CDlgMarkMgr::UseDefaultParamByDocument() {
    if (m_pChild) {
        m_pChild->ApplyUseDefault(true);
    }
}

void CDlgMarkMgr::SetUseDefaultParam(int nUse) {
    if (!m_pChild) {
        return;
    }
    // BM_SETCHECK changes the box without sending a click notification, so the mode has to be
    // applied by the call that follows.
    m_pChild->SendDlgItemMessage(IDC_CHK_DEFAULT_PARAM, BM_SETCHECK, static_cast<WPARAM>(nUse));
    UseDefaultParam();
}

// ---- Editor: parameter library and default set -------------------------------------------------

void CDlgMarkMgr::OnBnClickedButtonSelectParam() {
    if (!m_pChild) {
        return;
    }
    int n = m_pChild->FieldPenNo();
    // If the number field names no pen, the choice goes to pen 0. Pen 0 is missing too when there
    // is no document or its list is empty, hence the second check.
    if (PenOf(n) == nullptr) {
        n = 0;
    }
    tagPenPar* pen = PenOf(n);
    if (pen == nullptr) {
        return;
    }
    CDlgParamsLibrary dialog(nullptr);
    dialog.SetCurParam(*pen);
    if (DoModalInParamDlgModule(dialog) != IDOK) {
        return;
    }
    tagPenPar chosen;
    dialog.GetCurSelPenParam(chosen);
    // Fetched again after the modal dialog, since the earlier pointer need not be valid any more.
    if (tagPenPar* target = PenOf(n)) {
        // The pen keeps its own colour; everything else is replaced by the library entry.
        chosen.m_dwColor = target->m_dwColor;
        *target = chosen;
    }
    UpdateDateToList(n);
    SetPenParData();
    SetFramePenChanged();
}

// ---- Data exchange -----------------------------------------------------------------------------

CWnd* CDlgMarkMgr::GetDlgItem(int nID) const {
    if (nID == IDC_LIST_PEN) {
        return const_cast<CReportCtrl*>(&m_list);
    }
    // Forwarding lets callers reach the editor's controls through the panel, as if they were its
    // own children. Before the editor exists the result is null.
    return m_pChild ? m_pChild->GetDlgItem(nID) : nullptr;
}

BOOL CDlgMarkMgr::UpdateData(BOOL bSaveAndValidate) {
    // A missing editor counts as success, so the exchange also works during early setup. Both
    // results are computed before they are combined, so the panel's exchange runs even when the
    // editor's fails.
    const BOOL editor = m_pChild ? m_pChild->UpdateData(bSaveAndValidate) : TRUE;
    const BOOL panel = CDlgRTSBase::UpdateData(bSaveAndValidate);
    return editor && panel;
}

// ---- Scrolling and closing ---------------------------------------------------------------------

int CDlgMarkMgr::ContentHeight() const {
    // Stays empty without an editor and then adds 0. A list of 160 and an editor of 500 pixels
    // give 660.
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
    // The list's real position is used, so the scroll offset is included: a list 160 high scrolled
    // up by 40 ends at 120, and the editor starts there.
    CRect list;
    m_list.GetWindowRect(&list);
    ScreenToClient(&list);
    m_pChild->SetWindowPos(nullptr, 0, list.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void CDlgMarkMgr::OnSize(UINT nType, int cx, int cy) {
    CDlgRTSBase::OnSize(nType, cx, cy);
    // WM_SIZE can arrive while the dialog is still being created, before the editor and the list
    // window exist.
    if (m_pChild) {
        SCROLLINFO info = VerticalScrollInfo();
        info.nPage = static_cast<UINT>(cy);
        info.nMax = ContentHeight();
        if (PanelScrolledPastEnd(info)) {
            // When the new size leaves the position past the end, the panel returns to the top. At
            // position 40 the contents move down by 40 pixels, the bar goes to 0 and the editor is
            // placed exactly one list height from the top.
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
    SCROLLINFO info = VerticalScrollInfo();
    const int position = PanelScrollTarget(info, nSBCode, nPos);
    if (position != info.nPos) {
        // Old minus new position: going from 0 to 30 gives -30, which moves the contents up.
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
    SCROLLINFO info = VerticalScrollInfo();
    // An empty result means that the wheel does not move the panel. Otherwise ScrollWindow shifts
    // list and editor together, so neither is placed separately.
    if (const std::optional<int> position = PanelWheelTarget(info, zDelta)) {
        const int change = info.nPos - *position;
        info.nPos = *position;
        SetScrollInfo(SB_VERT, &info);
        ScrollWindow(0, change);
    }
    // The wheel message counts as handled even when nothing moved.
    return TRUE;
}

SCROLLINFO CDlgMarkMgr::VerticalScrollInfo() const {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    // All fields are fetched because callers change one or two of them and pass the same structure
    // back to SetScrollInfo.
    info.fMask = SIF_ALL;
    GetScrollInfo(SB_VERT, &info);
    return info;
}

void CDlgMarkMgr::OnClose() {
    KillTimer(kPanelTimer);
    Store(kMainConfig).SetInt(kListSection, L"ListHeight", m_nListHeight);
    if (m_pChild) {
        m_pChild->ForgetCardPar();
        // The default handling of WM_CLOSE destroys the editor's window; the C++ object lives on
        // until the panel releases m_pChild.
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

// The drag handlers are static and have no panel of their own, so the one constructed last is
// used. Nothing happens once it is gone or while it has no window.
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
    // Without a frame the right is refused. m_pFrame is null until OnInitDialog sets it.
    return m_pFrame != nullptr && m_pFrame->IsHaveUserPower(kRightParameters);
}

CBaseDoc* CDlgMarkMgr::ActiveDoc() const {
    // Null both without a frame and without an active document; callers treat the two alike.
    return m_pFrame ? m_pFrame->GetActiveBaseDoc() : nullptr;
}

std::vector<tagPenPar>* CDlgMarkMgr::ActivePens() const {
    CBaseDoc* doc = ActiveDoc();
    // The address of the document's own list, not a copy, so writes through it change the
    // document. Fetch it anew after anything that can switch or close the document.
    return doc ? &doc->GetPenList() : nullptr;
}

tagPenPar* CDlgMarkMgr::PenOf(int nPen) const {
    std::vector<tagPenPar>* pens = ActivePens();
    // Negative numbers and numbers past the end give null: with 8 pens, 0 to 7 are valid, -1 and 8
    // are not. The size is cast to int so that the comparison stays signed.
    if (pens == nullptr || nPen < 0 || nPen >= static_cast<int>(pens->size())) {
        return nullptr;
    }
    return &(*pens)[static_cast<size_t>(nPen)];
}

void CDlgMarkMgr::SetFramePenChanged() {
    if (m_pFrame != nullptr) {
        m_pFrame->SetFramePenChanged(true);
    }
}
