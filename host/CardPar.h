#pragma once
// One named card parameter set of the host: laser type and limits, field size, outline type,
// port settings, confirmation and save options and the marking statistics. The parameter
// manager holds the list; every device and every document names one of them.

#include <array>
#include <cstdint>

#include "platform/text/CString.h"

// An output port with the level (or active-low flag) that goes with it; port -1 = not used.
struct tagCardPort {
    int m_nPort = -1;
    int m_nLevel = 0;
};

struct tagCardPar {
    CString m_strName = L"Default";

    // Laser and its limits (the pen editor's ranges and the pen check).
    uint16_t m_wLaserType = 0;       // 0..6
    uint16_t m_wLaserSubType = 0;    // 9 = discrete pulse widths
    float m_fMaxFreq = 100000.0f;    // Hz
    float m_fMinFreq = 20000.0f;     // Hz
    float m_fMaxFreq3 = 4000000.0f;  // Hz, laser type 3
    float m_fMinFreq3 = 1000.0f;     // Hz, laser type 3
    float m_fMinPulseWidth = 1.0f;   // laser types 1 and 4
    float m_fMaxPulseWidth = 500.0f;
    float m_fMaxSpeed = 10000.0f;
    float m_fMinSpeed = 1.0f;
    uint16_t m_wPulseAdjustable = 1;  // non-zero: the pulse width may be edited
    int m_nStepMode = 0;              // non-zero: step mode (step length instead of speed)

    // Field and red light.
    double m_dFieldSize = 100.0;  // side of the square marking field, document units
    int m_nOutlineType = 3;       // 4 = red light traces outlines, 3 = bounding rectangles
    int m_nRedLightPort = -1;     // red-light output 0..7, other values: none

    // Marking options.
    int m_nConfirmBeforeMark = 0;  // 1 = ask before each mark
    int m_nSaveAfterMark = 0;      // non-zero = save finished documents
    int m_nAskToContinue = 0;      // non-zero = stopping first pauses and offers to continue
    int m_nPartCountMode = 0;      // non-zero = the part edit counts towards the total
    int m_nCollector = 0;          // 0 = CollectDevDocs, otherwise CollectDevDocsEx
    int m_nCollectNext = 0;        // passed to CollectDevDocsEx (non-zero = true)
    int m_nFlyMark = 0;            // non-zero = fly marking (no offline download)
    int m_nPowerSwitch = -1;       // >= 0: the card has a switchable laser power

    // Offline operation: trigger input (-1 = none), a second trigger field, and the four
    // output ports restored when the card returns online. The second port stores its level;
    // the other three store an active-low flag.
    int m_nOfflineInPort = -1;
    int m_nOfflineTrigger2 = 0;
    std::array<tagCardPort, 4> m_offlinePorts{};

    // Finish signal of the main card after a multi-card run.
    int m_nFinishPort = -1;
    int m_nFinishLevel = 0;   // 0 = active high (sends 1), otherwise sends 0
    int m_nFinishValue = -1;  // third argument of SetPortOutput

    // Statistics ("TOTALPARTNUM" and "MARKTOTALTIME" of the set's section).
    int m_nTotalParts = 0;
    int m_nTotalMarkTime = 0;  // ms
};
