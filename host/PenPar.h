#pragma once
// One pen: a named set of laser and motion parameters. Shapes refer to pens by their index in
// the document's pen list; records are copied whole (both names included).

#include <cstdint>
#include <string>

#include "platform/text/CString.h"

struct tagPenPar {
    int m_nSwitch = 1;                     // 1 = pen on, 0 = pen off
    CString m_strName = L"Default";        // shown in the list and the editor
    std::wstring m_strName2 = L"Default";  // second name, copied along, not stored
    int m_nMachineCount = 1;               // passes over each path
    int m_nHostReserved = 1000;            // host field, not interpreted by the library
    float m_fSpeed = 1000.0f;              // marking speed, units per second
    int m_nPower = 60;                     // 0..100
    int m_nPowerEnableTime = 20;
    float m_fCurrent = 1.0f;       // used instead of power by laser types 1 and 4
    float m_fFrequency = 30.0f;    // kHz
    float m_fQPulseWidth = 25.0f;  // us for laser types 1 and 4, ms for laser type 6
    int m_nPulseWidth = 10;        // laser types 0, 2, 3 and 5
    int m_nOpenDelay = 100;        // may be negative
    int m_nShutDelay = 100;
    int m_nEndDelay = 300;
    int m_nCornerDelay = 100;
    int m_nStepDelay = 100;
    float m_fStepLen = 0.02f;
    bool m_bVarCornerDelay = false;
    int m_nEnableVoltage = 0;
    int m_nDaAdvance = 0;
    float m_fOverlapLen = 0.0f;
    float m_fAccLen = 0.0f;
    float m_fDecLen = 0.0f;
    float m_fDaPowerStart = 0.0f;
    float m_fDaPowerEnd = 0.0f;
    float m_fPwmDutyStart = 0.0f;
    float m_fPwmDutyEnd = 0.0f;
    uint32_t m_dwColor = 0;  // red in the low byte, then green, then blue
    // Advanced fields, edited only in the host's full pen dialog.
    int m_nJumpSpeed = 4000;
    int m_nJumpPositionDelay = 500;
    int m_nJumpDistanceDelay = 100;
    int m_nEndComp = 100;
    int m_nAccDistance = 0;
    float m_fPointTime = 0.1f;
    int m_nPulsePointMode = 0;
    int m_nPulsePerPoint = 10;
    int m_nWobble = 0;
    float m_fWobbleDiameter = 1.0f;
    float m_fWobbleDistance = 0.5f;
    int m_nEndAddPoint = 0;
    int m_nAddCount = 1;
    float m_fAddPointDistance = 0.01f;
    float m_fAddPointTime = 1.0f;
    int m_nAddPointCycles = 1;
    int m_nOpenLightOffset = 0;
    int m_nJumpMinDelay = 100;
    int m_nJumpMaxDelay = 5000;
    int m_nJumpMaxDistance = 100;
};
