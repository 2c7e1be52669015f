#pragma once
// The marker of one device: the device service's worker for one card. Markers sit in the
// service's 24 slots (CBaseMarkMgr::GetMarker) and live as long as the service.

#include <vector>

#include "host/DevPar.h"
#include "host/MarkerState.h"
#include "platform/text/CString.h"

class CCtlLink;

class CBaseMarker {
public:
    virtual ~CBaseMarker() = default;

    // True while the card is connected to the host.
    virtual bool IsConnected() const = 0;
    // True when the marker can take work (called with 1).
    virtual bool IsReady(int nCheck) const = 0;
    // Full paths of the documents associated with the device, in association order.
    virtual void GetDocPaths(std::vector<CString>& paths) const = 0;
    // The device record; false when the marker cannot deliver it.
    virtual bool GetDevPar(tagDevPar& devPar) const = 0;
    // The card's controller link; null when the card lost its connection.
    virtual CCtlLink* GetCtlLink() = 0;
    // A copy of the marker's state record; false when the marker has none.
    virtual bool GetStateRecord(tagMarkerState& state) const = 0;
    // Empties the list of per-document states (before a new run).
    virtual void ClearDocMarkStates() = 0;
};
