#pragma once
// The marker as the red light reaches it (CBaseMarkMgr::GetDataMarkerByDevNo).

#include "host/BaseMarker.h"

class CDataMarker : public CBaseMarker {
public:
    // Stops whatever the marker is doing (called with 1); true when it was doing something.
    virtual bool StopMarkCMD(int nMode) = 0;
};
