#pragma once
// CDlgMarkMgr: the pen panel the host docks at the side of its frame. A report list shows one
// row per pen of the active document in the columns the user picked (PenParsInfo, kept in
// "config\QorCAD.cfg"); the pen editor (CDlgMarkMgrChild) sits below it. The panel selects the
// current pen, toggles pens on and off, gives the selected shapes a pen and opens the host's pen
// dialogs; it has the editor load, check and commit its values.

#include <cstdint>
#include <memory>
#include <vector>

#include "host/CardPar.h"
#include "host/DlgRTSBase.h"
#include "host/PenPar.h"
#include "host/ReportCtrl.h"
#include "pens/DlgMarkMgrChild.h"
#include "pens/PenParsInfo.h"
#include "platform/windows/Menu.h"
#include "platform/windows/ToolTipCtrl.h"

class CBaseDoc;
class CBaseFrame;

class CDlgMarkMgr : public CDlgRTSBase, private CPenEditorPanel {
    friend class CDlgMarkMgrTestApi;

public:
    // Results of GetCurPenPar besides the pen number.
    static constexpr int kNoPen = CDlgMarkMgrChild::kNoPen;
    static constexpr int kRejected = CDlgMarkMgrChild::kRejected;

    explicit CDlgMarkMgr(CWnd* pParent = nullptr);
    ~CDlgMarkMgr() override;

    BOOL OnInitDialog() override;
    // Sets the editor's captions from the language service.
    void InitUI();
    // Refills the rows from the pen list (null: no rows) and recolours the pen buttons.
    void UpdateList(std::vector<tagPenPar>* pPens);
    // Make that pen the editor's pen (UpdateContent is the same as UpdatePenListState).
    void UpdateContent(int nPen) { UpdatePenListState(nPen); }
    void UpdatePenListState(int nPen);
    // Recolours pen button nPen of the editor when nPen is 0 to 7.
    void UpdatePenButtonColorOfIndex(int nPen);

    // Loads the editor from the pen whose number field 12009 shows.
    void SetPenParData();
    // Checks the editor's values against the card and stores them into the pen. Returns the
    // pen number, kNoPen when the number names no pen of the active document, or kRejected
    // when a value was refused (a message was shown and the pen is unchanged).
    int GetCurPenPar();
    // Commits the editor (GetCurPenPar) with its messages and marks the document modified.
    void OnBnClickedBtnEditpenpar();

    // The frame's hooks on the pen panel: SetPenParData, GetCurPenPar() != kRejected and
    // OnBnClickedBtnEditpenpar.
    void ReloadPenEditor() override;
    bool AcceptPenEditor() override;
    void ApplyPenEditor() override;

    void OnEnKillfocusEditAutosavePen() { OnBnClickedBtnEditpenpar(); }
    // Applies the use-default mode from the parameter manager's default pen.
    void UseDefaultParam();
    // Applies the use-default mode from the frame's default pen and stores the check box.
    void UseDefaultParamByDocument();
    // Sets check box 30000 and applies the use-default mode.
    void SetUseDefaultParam(int nUse);
    // Picks the editor's pen from the host's parameter library.
    void OnBnClickedButtonSelectParam();

    // The host's full pen dialog on the current pen.
    void AdvancedSetup();
    void OnPenMenuEdit() { AdvancedSetup(); }
    void OnPenMenuApplyPen();
    void OnPenMenuSetDefault();
    void OnPenmenuSelcol();

    // The list for 1451, otherwise the editor's control of that id (null when none).
    CWnd* GetDlgItem(int nID) const override;
    // UpdateData on the editor and on the panel; TRUE when both succeeded.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE) override;

    // The stored column list, or the default list when none or an invalid one is stored.
    static std::vector<PenParsInfo> initVecListInfo();
    // Writes the column list; false (nothing written) for an empty list.
    static bool saveVecListInfo(const std::vector<PenParsInfo>& columns);
    // The default column list: pen id, switch, name, machining count and power.
    static std::vector<PenParsInfo> DefaultListInfo();

    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    BOOL MouseWheelHandler(UINT nFlags, short zDelta, CPoint pt) override {
        return OnMouseWheel(nFlags, zDelta, pt);
    }
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnSize(UINT nType, int cx, int cy);
    void OnClose();
    // Returns 1 when wParam is 0, else 0; nothing else.
    LRESULT OnReceiveRedLight(WPARAM wParam, LPARAM lParam);
    void ResetData(CBaseDoc*) {}

    // Fills a row's cells from the pen and paints its swatch.
    static void setListItemContent(CReportCtrl& list, int nRow, const tagPenPar& pen);
    // Background of cell (row, 0) = colour; text colour of cell (row, column) by the swatch rule.
    static void SetListItemPenColor(CReportCtrl& list, int nRow, int nColumn, COLORREF color);
    void SetListItemPenColor(int nRow, int nColumn, COLORREF color);
    // The swatch text colour: white on dark colours (brightness at most 128), else black.
    static COLORREF SwatchTextColor(COLORREF color);
    static void OnListDragMouseMove(UINT nFlags, CPoint point);
    static void OnListDragMouseUp(UINT nFlags, CPoint point);

    // Gives the selected shapes of the active view pen nPen and loads it into the editor.
    int SetShapePen(int nPen) override;
    // Runs the host's full pen dialog on pen nPen.
    void EditPenPar(int nPen) override;
    // Refreshes row nPen from the active document (and its pen button for pens 0 to 7).
    void UpdateDateToList(int nPen);
    // Clears the drop-highlight of a row (the selection display of a pen no longer shown).
    void ClearDropHighlight(int nRow) override;
    // Sets the frame's pen-changed flag.
    void SetFramePenChanged();
    // The current pen: the one the menu commands and the pen buttons apply.
    int GetCurrentPen() const override { return m_nCurPen; }
    void SetCurrentPen(int nPen) override { m_nCurPen = static_cast<uint8_t>(nPen); }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void OnNMDblclkList(NMHDR* pNMHDR, LRESULT* pResult);
    void OnNMClickList(NMHDR* pNMHDR, LRESULT* pResult);
    void OnNMRClickList(NMHDR* pNMHDR, LRESULT* pResult);
    void OnNMSetfocusList(NMHDR* pNMHDR, LRESULT* pResult);
    void OnNMKillfocusList(NMHDR* pNMHDR, LRESULT* pResult);
    void OnUpdatePenmenuSelcol(CCmdUI* pCmdUI);
    void OnUpdatePenMenuApplyPen(CCmdUI* pCmdUI);
    void OnUpdatePenMenuEdit(CCmdUI* pCmdUI);
    void OnUpdatePenMenuSetDefault(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()

private:
    // What the editor asks of its panel (CPenEditorPanel).
    BOOL UpdatePanelData(BOOL bSaveAndValidate) override { return UpdateData(bSaveAndValidate); }
    void ShowPenSelected(int nPen) override;
    void ShowPenRow(int nPen, const tagPenPar& pen) override;
    void CommitEditor() override { OnBnClickedBtnEditpenpar(); }
    void SelectPenFromLibrary() override { OnBnClickedButtonSelectParam(); }

    void InitList(bool bFirstTime);
    void MoveSelectionDisplay(int nFrom, int nTo);
    bool HasPenRight() const;
    CBaseDoc* ActiveDoc() const;
    std::vector<tagPenPar>* ActivePens() const;
    tagPenPar* PenOf(int nPen) const;
    void MarkActiveDocModified();
    int ContentHeight() const;
    SCROLLINFO VerticalScrollInfo() const;
    void EnableForSelection(CCmdUI* pCmdUI, const wchar_t* captionKey);
    void PlaceEditorBelowList();
    static void ForwardDragMessage(CPoint point);

    uint8_t m_nCurPen = 0;  // pen last clicked, double-clicked, right-clicked or picked
    std::unique_ptr<CDlgMarkMgrChild> m_pChild;
    CBaseFrame* m_pFrame = nullptr;
    CReportCtrl m_list;
    CToolTipCtrl m_tooltip;
    int m_nListHeight = 160;
    CRect m_rcInitial;

    // The column list every panel shares; re-read at each InitList.
    static std::vector<PenParsInfo> s_vecListInfo;
    // The panel constructed last, for the two static drag handlers.
    static CDlgMarkMgr* s_pLastPanel;
};
