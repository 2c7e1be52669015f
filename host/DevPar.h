#pragma once
// A device as the marking device service lists it (CBaseMarkMgr::GetAllDevices).

#include <array>
#include <cstdint>
#include <vector>

#include "host/DevDocs.h"
#include "platform/text/CString.h"

struct tagDevPar {
    // Card types that can mark offline from their own trigger input.
    static bool IsOfflineCardType(int nCardType) {
        switch (nCardType) {
            case 6:
            case 8:
            case 9:
            case 10:
            case 11:
            case 12:
            case 13:
                return true;
            default:
                return false;
        }
    }

    CString m_strFpgaType;
    CString m_strDevID;                   // the key of a device everywhere
    std::array<uint16_t, 3> m_version{};  // major, minor, build
    CString m_strAlias;
    CString m_strParName;            // name of the device's card parameter set
    std::vector<tagDocItem> m_docs;  // associated documents, in association order
    int m_nMainDev = 0;              // 1 = main card
    int m_nCardType = 0;
};
