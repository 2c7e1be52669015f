#pragma once
// The marker of one simulated card: what the library sees in a marker slot. It answers from
// its card, which outlives it only as long as the device service does.

#include "host/DataMarker.h"

class CSimCard;

class CSimMarker : public CDataMarker {
public:
    explicit CSimMarker(CSimCard& card) : m_card(card) {}

    bool IsConnected() const override;
    // Ready when connected and online.
    bool IsReady(int nCheck) const override;
    void GetDocPaths(std::vector<CString>& paths) const override;
    bool GetDevPar(tagDevPar& devPar) const override;
    CCtlLink* GetCtlLink() override;
    bool GetStateRecord(tagMarkerState& state) const override;
    void ClearDocMarkStates() override;
    bool StopMarkCMD(int nMode) override;

private:
    CSimCard& m_card;
};
