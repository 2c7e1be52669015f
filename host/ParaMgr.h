#pragma once
// The host's parameter manager: the system parameter record, the pen list with its default
// pen index and the card parameter sets. The main frame holds the one instance
// (CBaseFrame::GetParaMgr); it is used on the user-interface thread.

#include <vector>

#if __has_include("core/SysPar.h")
#include "core/SysPar.h"
#else
#include "host/SysParFallback.h"
#endif
#include "host/CardPar.h"
#include "host/PenPar.h"

class CParaMgr {
public:
    tagSysPar& GetSysPar() { return m_sysPar; }
    // The pens loaded from "PENPAR" (entry 0 is the default parameter set).
    std::vector<tagPenPar>& GetPenList() { return m_pens; }
    int GetDefaultPenIndex() const { return m_nDefaultPen; }
    void SetDefaultPenIndex(int nPen) { m_nDefaultPen = nPen; }
    // The host's default pen record (what "use default parameters" applies).
    tagPenPar& GetDefaultPen() { return m_defaultPen; }
    // The named card parameter sets, in the host's order.
    std::vector<tagCardPar>& GetCardParList() { return m_cardPars; }
    // Index of the set named strName (exact comparison), or -1.
    int FindCardPar(const CString& strName) const;
    // The arrow-key step of the status window's red-light mode, document units.
    float GetArrowStep() const { return m_fArrowStep; }
    void SetArrowStep(float fStep) { m_fArrowStep = fStep; }

private:
    tagSysPar m_sysPar;
    std::vector<tagPenPar> m_pens;
    int m_nDefaultPen = 0;
    tagPenPar m_defaultPen;
    std::vector<tagCardPar> m_cardPars;
    float m_fArrowStep = 0.1f;
};
