#pragma once
// The laser types of a card parameter set (tagCardPar::m_wLaserType) as the pen editor and the
// pen check tell them apart. Each is named after how its pens are driven; a stored value
// outside 0 to 6 names none of them and leaves the editor's laser fields as they are.

#include <cstdint>

#include "host/CardPar.h"

enum class LaserType : uint16_t {
    FixedPulse = 0,          // power; the pulse width is shown but not edited
    QPulseCurrent = 1,       // current 0 to 10 and a Q pulse width in microseconds
    AdjustablePulse = 2,     // power and an adjustable pulse width
    WideRangePulse = 3,      // as AdjustablePulse, with a frequency range of its own
    QPulseTunedCurrent = 4,  // as QPulseCurrent; the current is edited only on adjustable cards
    BoundedPulse = 5,        // power and a pulse width of 0 to 100
    MillisecondPulse = 6,    // power and a pulse width in milliseconds, 1 to 5000 kHz
};

// The laser sub-type of cards that offer a fixed set of pulse widths (AdjustablePulse and
// WideRangePulse only).
constexpr uint16_t kDiscretePulseSubType = 9;

inline LaserType LaserTypeOf(const tagCardPar& card) {
    return static_cast<LaserType>(card.m_wLaserType);
}

// True for the types that take a current and a Q pulse width instead of a power.
inline bool IsCurrentDriven(LaserType type) {
    return type == LaserType::QPulseCurrent || type == LaserType::QPulseTunedCurrent;
}

// True when the card's pulse width is chosen from a drop-down list of fixed widths.
inline bool HasDiscretePulseWidths(const tagCardPar& card) {
    const LaserType type = LaserTypeOf(card);
    return (type == LaserType::AdjustablePulse || type == LaserType::WideRangePulse) &&
           card.m_wLaserSubType == kDiscretePulseSubType;
}
