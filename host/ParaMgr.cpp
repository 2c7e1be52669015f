/*
 * Finds a card parameter set by name; the first of equal names wins.
 */
#include "host/ParaMgr.h"

int CParaMgr::FindCardPar(const CString& strName) const {
    for (size_t i = 0; i < m_cardPars.size(); ++i) {
        if (m_cardPars[i].m_strName == strName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
