#pragma once
// Control data of one marking run, handed to CBaseMarkMgr::DoMark (which copies it) and, by
// value, to every shape's PrepareBeforeMark / CleanupAfterMark.

#include <cstdint>
#include <vector>

#include "platform/runtime/Messages.h"
#include "platform/text/CString.h"

// A trigger condition on a card's digital inputs, used by offline downloads: the card starts a
// document when the inputs in m_wMask read m_wValue. m_docMasks gives, per document of the
// device in order, the inputs that document ignores removed from m_wMask (at most
// kMaxDocMasks). A single-document download leaves m_docMasks empty.
struct tagCtlPort {
    static constexpr int kMaxDocMasks = 8;

    CString m_strDevID;
    std::vector<uint16_t> m_docMasks;
    uint16_t m_wMask = 0;
    uint16_t m_wValue = 0;
};

struct tagMarkCtlData {
    static constexpr int kRecordTag = 20;

    int m_nTag = kRecordTag;
    bool m_bMulMark = false;  // true: several cards in one run (multi-card, I/O engine)
    int m_nMarkCount = 1;     // marks per run; 0 is treated as 1
    int m_nContinuous = 0;    // non-zero: mark again and again until stopped
    int m_nSelectedOnly = 0;  // non-zero: the list holds only the selected shapes
    int m_nReserved = 0;
    int m_nStartIndex = -1;
    int m_nRedLight = 0;        // non-zero: a red-light run, stays in state 2 until stopped
    int m_nAutoRedLight = 0;    // non-zero: started by the automatic red light
    int m_nMainDev = 0;         // multi-card: the "MAINDEV" setting
    HANDLE m_hEvent = nullptr;  // multi-card: the bar's manual-reset event
    double m_dOffset = -0.1;
    std::vector<tagCtlPort> m_ports;  // offline download: trigger conditions per device
    int m_nDownload = 0;              // 1: the run is an offline download into the card
};
