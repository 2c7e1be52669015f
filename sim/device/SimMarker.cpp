#include "sim/device/SimMarker.h"

#include "sim/device/SimCard.h"

bool CSimMarker::IsConnected() const {
    return m_card.IsConnected();
}

bool CSimMarker::IsReady(int) const {
    return m_card.IsConnected() && !m_card.IsOfflineMode(1);
}

void CSimMarker::GetDocPaths(std::vector<CString>& paths) const {
    m_card.GetDocPaths(paths);
}

bool CSimMarker::GetDevPar(tagDevPar& devPar) const {
    devPar = m_card.GetDevPar(true);
    return true;
}

CCtlLink* CSimMarker::GetCtlLink() {
    return m_card.IsConnected() ? &m_card : nullptr;
}

bool CSimMarker::GetStateRecord(tagMarkerState& state) const {
    state = m_card.GetState();
    return true;
}

void CSimMarker::ClearDocMarkStates() {
    m_card.ClearDocStates();
}

bool CSimMarker::StopMarkCMD(int) {
    return m_card.Stop();
}
