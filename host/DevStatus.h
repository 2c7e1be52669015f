#pragma once
// One entry of the device status table, indexed by CBaseMarkMgr::GetDeviceByID. A device marks
// only when its door is closed and it is ready; m_strMessage says why it is not ready.

#include "platform/text/CString.h"

struct tagDevStatus {
    bool m_bDoorClosed = true;
    bool m_bReady = true;
    CString m_strMessage;
};
