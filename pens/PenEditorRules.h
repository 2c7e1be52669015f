#pragma once
// CPenEditorRules: the pen editor's rules. For the laser type of the card that serves the
// active document they set the editor's labels, spin ranges, units and enabled fields when a
// pen is loaded, check the editor's values against the card when they are committed and store
// them into the pen, and apply the use-default-parameters mode. The pen panel (CDlgMarkMgr)
// owns one and offers these under the system's names (SetPenParData, GetCurPenPar,
// UseDefaultParam, ...); they drive the panel's editor (CDlgMarkMgrChild).

#include "host/CardPar.h"

class CDlgMarkMgr;
class CDlgMarkMgrChild;
struct tagPenPar;

class CPenEditorRules {
public:
    explicit CPenEditorRules(CDlgMarkMgr& panel) : m_panel(panel) {}
    CPenEditorRules(const CPenEditorRules&) = delete;
    CPenEditorRules& operator=(const CPenEditorRules&) = delete;

    // Sets the editor's captions from the language service.
    void SetCaptions();
    // Loads the editor from the pen whose number field 12009 shows; does nothing more when the
    // number names no pen of the active document.
    void Load();
    // Checks the editor's values against the card and stores them into the pen. Returns the
    // pen number, CDlgMarkMgr::kNoPen when the number names no pen, or CDlgMarkMgr::kRejected
    // when a value was refused (a message was shown and the pen is unchanged).
    int Commit();
    // Applies the use-default-parameters mode while check box 30000 is set, from the frame's
    // default pen (bByDocument, which also stores the box) or from the parameter manager's.
    void ApplyUseDefault(bool bByDocument);

    // The pen number field 12009 as a number (0 when it holds none).
    int FieldPenNo() const;
    // The active document's card (GetActiveDocCardPar), remembered as the editor's card.
    const tagCardPar& TakeActiveDocCardPar();
    // The card the editor last loaded or committed with; null before that and once forgotten.
    const tagCardPar* CardPar() const { return m_pCardPar; }
    void ForgetCardPar() { m_pCardPar = nullptr; }

private:
    CDlgMarkMgrChild& Editor() const;
    tagCardPar& LoadCardPar();
    void SetSpinRanges(const tagCardPar& card);
    void LoadLaserFields(const tagCardPar& card, tagPenPar& pen);
    void ShowDiscretePulseList(double width);
    void DisableGuardedControls();
    float CommitFrequency(const tagCardPar& card, float f);
    void CommitPulseWidth(const tagCardPar& card, tagPenPar& p);
    void CommitQPulseWidth(tagPenPar& p);
    void CommitMillisecondPulseWidth(tagPenPar& p);
    const tagPenPar* DefaultSource(bool bByDocument) const;

    CDlgMarkMgr& m_panel;
    tagCardPar* m_pCardPar = nullptr;
    // The card record used while no card parameter set exists, so that the editor still has
    // limits to work with.
    tagCardPar m_fallbackCard;
};
