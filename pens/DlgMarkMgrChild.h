#pragma once
// CDlgMarkMgrChild: the pen editor below the pen list. It shows the pen whose number field 12009
// holds in edit fields with spin buttons, eight pen buttons and the use-default-parameters check
// box; it loads, checks and commits its pen by the rules of the card's laser type
// (PenEditorRules). What belongs to the list around it it asks of its panel (CPenEditorPanel).

#include <array>
#include <vector>

#include "host/CardPar.h"
#include "host/KelColorButton.h"
#include "host/NumSpinCtrl.h"
#include "host/PenPar.h"
#include "platform/text/CString.h"
#include "platform/windows/Dialog.h"
#include "platform/windows/Edit.h"

class CBaseFrame;
struct tagLabelledText;
struct tagLaserFields;
struct tagSpinRange;

// What the pen editor asks of the panel it sits in (the pen panel, CDlgMarkMgr).
class CPenEditorPanel {
public:
    // Data exchange of the editor and the panel together; TRUE when both succeeded.
    virtual BOOL UpdatePanelData(BOOL bSaveAndValidate) = 0;
    // Shows row nPen as the selected one and scrolls it into view.
    virtual void ShowPenSelected(int nPen) = 0;
    // Rewrites the cells of row nPen from the pen.
    virtual void ShowPenRow(int nPen, const tagPenPar& pen) = 0;
    // Clears the drop-highlight of a row (the selection display of a pen no longer shown).
    virtual void ClearDropHighlight(int nRow) = 0;
    // The current pen: the one the menu commands and the pen buttons apply.
    virtual int GetCurrentPen() const = 0;
    virtual void SetCurrentPen(int nPen) = 0;
    // Gives the selected shapes of the active view pen nPen and loads it into the editor.
    virtual int SetShapePen(int nPen) = 0;
    // Commits the editor with its messages and marks the document modified.
    virtual void CommitEditor() = 0;
    // Runs the host's full pen dialog on pen nPen.
    virtual void EditPenPar(int nPen) = 0;
    // Picks the editor's pen from the host's parameter library.
    virtual void SelectPenFromLibrary() = 0;
    // Scrolls the panel by a wheel turn.
    virtual BOOL MouseWheelHandler(UINT nFlags, short zDelta, CPoint pt) = 0;

protected:
    ~CPenEditorPanel() = default;
};

class CDlgMarkMgrChild : public CDialogEx {
    friend class CDlgMarkMgrChildTestApi;

public:
    static constexpr int kPenButtons = 8;

    explicit CDlgMarkMgrChild(CWnd* pParent = nullptr);
    ~CDlgMarkMgrChild() override;

    // The owning panel, set right after construction.
    void SetPanel(CPenEditorPanel* pPanel) { m_pPanel = pPanel; }

    // Results of CommitPen besides the pen number.
    static constexpr int kNoPen = -1;
    static constexpr int kRejected = -2;

    // Sets the captions from the language service.
    void InitCaptions();
    // Loads the editor from the pen whose number field 12009 shows; when the number names no pen
    // of the active document, the value fields are emptied.
    void LoadPen();
    // Checks the editor's values against the card and stores them into the pen. Returns the
    // pen number, kNoPen when the number names no pen, or kRejected when a value was refused
    // (a message was shown and the pen is unchanged).
    int CommitPen();
    // Reloads the editor: by the use-default mode while check box 30000 is set, else LoadPen.
    void ReloadPen();
    // Applies the use-default-parameters mode while check box 30000 is set, from the frame's
    // default pen (bByDocument, which also stores the box) or from the parameter manager's.
    void ApplyUseDefault(bool bByDocument);
    // Stores the editor's pen as the default parameter set.
    void StorePenAsDefault();

    // The pen number field 12009 as a number (0 when it holds none).
    int FieldPenNo() const;
    // The active document's card (GetActiveDocCardPar), remembered as the editor's card.
    const tagCardPar& TakeActiveDocCardPar();
    // The card the editor last loaded or committed with; null before that and once forgotten.
    const tagCardPar* CardPar() const { return m_pCardPar; }
    void ForgetCardPar() { m_pCardPar = nullptr; }

    // The list now shows pPens (another document's): an editor's pen beyond them becomes the
    // first of them. Takes effect at the next LoadPen.
    void KeepPenInList(const std::vector<tagPenPar>* pPens);
    // Recolours the eight pen buttons from pens 0 to 7 of the active document.
    void UpdatePenButtonColor();
    // Recolours pen button nIndex (0 to 7); other indexes are ignored.
    void UpdatePenButtonColorOfIndex(int nIndex);
    // Makes pen nIndex the editor's and the panel's pen (0 to 7 only), reloads the editor and
    // applies the panel's current pen to the selected shapes.
    void OnBnClickedBtnPen(int nIndex);
    // Does nothing: the red light is the control bar's.
    void OnBnClickedButtonRedlight() {}

    // The editor's pen: an index into the active document's pen list (control 12009), and
    // its name (control 12008); both reach the controls with UpdateData(FALSE).
    int GetPenNo() const { return m_nPenNo; }
    void SetPenNo(int nPen) { m_nPenNo = nPen; }
    void SetPenName(const CString& strName) { m_strPenName = strName; }
    // The use-default state as last exchanged with check box 30000.
    int GetUseDefault() const { return m_nUseDefault; }
    // Takes the state of check box 30000 as the use-default state and returns it.
    int ReadUseDefault();
    // The spin control of that id (IDC_SPIN_MACHINE_COUNT to IDC_SPIN_CORNER_DELAY).
    CNumSpinCtrl& Spin(int nID);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;
    void OnDestroy() override;

    // Pen buttons 0 to 7: records the button as the picked one.
    void OnBnClickedPenButton(UINT nID);
    void OnBnClickedBtnApplypenno();
    void OnBnClickedBtnEditpenpar();
    void OnBnClickedUseDefaultParam();
    void OnBnClickedButtonFacula();
    void OnBnClickedButtonAdvParam();
    void OnBnClickedButtonSelectParam();
    void OnBnClickedButtonSetDefaultParam();
    void OnEnKillfocusEditAutosavePen();
    void OnTimer(UINT_PTR nIDEvent);
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);

    DECLARE_MESSAGE_MAP()

private:
    bool HasPenRight() const;
    tagPenPar* PenOf(int nPen) const;
    HWND PanelWindow() const;
    CString ItemText(int nID) const;
    void ShowItem(int nID, bool bShow);
    void EnableItem(int nID, bool bEnable);
    void SetLabelledText(int nEdit, int nLabel, const tagLabelledText& field);
    void SyncSpinsWithBuddies();
    tagCardPar& LoadCardPar();
    void ShowNoPen();
    void SetSpinRange(const tagSpinRange& range);
    void ShowLaserFields(const tagLaserFields& fields);
    void ShowDiscretePulseList(const CString& entry);
    void DisableGuardedControls();
    bool CommitSpeed(const tagCardPar& card, tagPenPar& p);
    void CommitPulseWidth(const tagCardPar& card, tagPenPar& p);
    void CommitQPulseWidth(tagPenPar& p);
    void CommitMillisecondPulseWidth(tagPenPar& p);
    const tagPenPar* DefaultSource(bool bByDocument) const;

    CPenEditorPanel* m_pPanel = nullptr;
    CBaseFrame* m_pFrame = nullptr;
    CEdit m_editPower;
    int m_nPenNo = 0;
    CString m_strPenName = L"Default";
    [[maybe_unused]] int m_nReserved = 1;
    int m_nUseDefault = 0;  // state of the use-default-parameters check box
    std::array<CNumSpinCtrl, 9> m_spins;
    std::array<CKelColorButton, kPenButtons> m_penButtons;
    tagCardPar* m_pCardPar = nullptr;
    // The card record used while no card parameter set exists, so that the editor still has
    // limits to work with.
    tagCardPar m_fallbackCard;

    // The pen button clicked last (0 to 7), -1 before any; shared by every editor, never reset.
    static int s_nPickedPenButton;
};
