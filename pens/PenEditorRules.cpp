#include "pens/PenEditorRules.h"

#include <algorithm>

#include "host/Lang.h"
#include "pens/LaserType.h"
#include "pens/PenParStore.h"
#include "res/DlgMarkMgrChild.h"

namespace {

constexpr float kTinyFrequency = 0.000001f;
// Frequency limits of laser type 6, in kHz.
constexpr float kMillisecondPulseMinKHz = 1.0f;
constexpr float kMillisecondPulseMaxKHz = 5000.0f;
constexpr double kMillisecondPulseMinWidth = 0.02;  // ms

CString Text(const wchar_t* key) {
    return CLang::Instance()->GetString(key);
}

template <typename... Args>
CString Format(const wchar_t* format, const Args&... args) {
    return CString(WinFormat(format, args...));
}

// ---- Units -------------------------------------------------------------------------------------

// Card limits are in Hz, the editor shows kHz.
double KiloHertz(float hertz) {
    return hertz / 1000.0;
}

// A commit cuts a card limit to whole hertz and then to whole kilohertz.
float WholeKiloHertz(float hertz) {
    return static_cast<float>(static_cast<int>(hertz) / 1000);
}

// The pulse period in ns of a frequency in kHz.
double PulsePeriodNs(float frequencyKHz) {
    return 1000.0 / frequencyKHz * 1000.0;
}

// The pulse period in us of a frequency in Hz.
double PulsePeriodUs(float hertz) {
    return 1000000.0 / hertz;
}

// ---- Ranges and bounds -------------------------------------------------------------------------

// The ranges that do not depend on the card.
constexpr tagSpinRange kFixedRanges[] = {
    {IDC_SPIN_MACHINE_COUNT, 1, 10000, 1}, {IDC_SPIN_OPEN_DELAY, -500, 65535, 50},
    {IDC_SPIN_SHUT_DELAY, 1, 65535, 10},   {IDC_SPIN_END_DELAY, 1, 65535, 50},
    {IDC_SPIN_CORNER_DELAY, 1, 65535, 50},
};

tagSpinRange SpeedRange(const tagCardPar& card) {
    if (card.m_nStepMode != 0) {
        return {IDC_SPIN_SPEED, 0.001, 1.0, 0.01};  // the step length
    }
    return {IDC_SPIN_SPEED, card.m_fMinSpeed, card.m_fMaxSpeed, 50};
}

tagSpinRange PowerRange(const tagCardPar& card) {
    if (LaserTypeOf(card) == LaserType::QPulseCurrent) {
        return {IDC_SPIN_POWER, 0, 10, 1};  // a current
    }
    return {IDC_SPIN_POWER, 0, 100, 10};
}

tagSpinRange FrequencyRange(const tagCardPar& card) {
    if (LaserTypeOf(card) == LaserType::WideRangePulse) {
        return {IDC_SPIN_FREQ, KiloHertz(card.m_fMinFreq3), KiloHertz(card.m_fMaxFreq3), 0.1};
    }
    return {IDC_SPIN_FREQ, KiloHertz(card.m_fMinFreq), KiloHertz(card.m_fMaxFreq), 0.1};
}

// The smallest pulse width of laser types 2 and 3: 1 when the period leaves room for it.
double PulseLowerBound(double periodNs) {
    return periodNs > 2.0 ? 1.0 : 0.01;
}

// The pulse width laser types 2 and 3 show, kept between the lower bound and the period.
double ShownAdjustablePulse(LaserType type, double width, double periodNs) {
    const double lower = PulseLowerBound(periodNs);
    if (type == LaserType::AdjustablePulse) {
        return lower > width ? lower : std::min(periodNs, width);
    }
    return std::min(periodNs, std::max(lower, width));
}

// The pulse width laser types 2 and 3 show for the pen.
double AdjustablePulseOf(LaserType type, const tagPenPar& pen) {
    return ShownAdjustablePulse(type, pen.m_nPulseWidth, PulsePeriodNs(pen.m_fFrequency));
}

// Q pulse bound of laser types 1 and 4: the pulse must fit in the pulse period. None can be
// computed for a frequency below 1 kHz.
std::optional<int> QPulseMaximum(int frequencyKHz) {
    if (frequencyKHz < 1) {
        return std::nullopt;
    }
    return 1000 / frequencyKHz - 1;
}

// Pulse-width bound in ms of laser type 6. The two power bounds are left out for power 0,
// where they have no meaning; frequency is at least 1 after the commit's correction.
double MillisecondPulseMaximum(unsigned int power, float frequency) {
    double maximum = 50.0;
    if (frequency > 0.0f) {
        maximum = std::min(maximum, 500.0 / frequency);
    }
    if (power != 0) {
        if (frequency > 0.0f) {
            maximum = std::min(maximum, 10000.0 / (power * static_cast<double>(frequency)));
        }
        maximum = std::min(maximum, static_cast<double>(1000u / power));
    }
    return maximum;
}

// The pulse field of the types driven by power (0, 2, 3, 5 and 6).
tagLabelledText PowerDrivenPulse(LaserType type, const tagPenPar& pen) {
    switch (type) {
        case LaserType::FixedPulse:
            return {Format(L"%d", pen.m_nPulseWidth), L"IDC_STATIC_ZKB"};
        case LaserType::AdjustablePulse:
        case LaserType::WideRangePulse:
            return {Format(L"%.03f", AdjustablePulseOf(type, pen)), L"IDC_STATIC_ZKB"};
        case LaserType::BoundedPulse:
            return {Format(L"%.03f", static_cast<double>(std::clamp(pen.m_nPulseWidth, 0, 100))),
                    L"IDC_STATIC_SPI_ZKB"};
        default:
            return {Format(L"%.03f", pen.m_fQPulseWidth), L"IDS_PULSE_WIDTH_MS"};
    }
}

}  // namespace

// ---- Load --------------------------------------------------------------------------------------

std::vector<tagSpinRange> CardSpinRanges(const tagCardPar& card) {
    std::vector<tagSpinRange> ranges(std::begin(kFixedRanges), std::end(kFixedRanges));
    ranges.insert(ranges.end(), {SpeedRange(card), PowerRange(card), FrequencyRange(card)});
    return ranges;
}

void GuardFrequencyLimits(tagCardPar& card) {
    if (card.m_fMinFreq < kTinyFrequency) {
        card.m_fMinFreq = 1.0f;
    }
    if (card.m_fMaxFreq < kTinyFrequency) {
        card.m_fMaxFreq = 1.0f;
    }
}

tagSpinRange PulseSpinRange(const tagCardPar& card) {
    if (IsCurrentDriven(LaserTypeOf(card))) {
        return {IDC_SPIN_PULSE, card.m_fMinPulseWidth, card.m_fMaxPulseWidth, 10};
    }
    return {IDC_SPIN_PULSE, PulsePeriodUs(card.m_fMaxFreq), PulsePeriodUs(card.m_fMinFreq), 10};
}

tagLabelledText SpeedField(const tagCardPar& card, const tagPenPar& pen) {
    if (card.m_nStepMode != 0) {
        return {Format(L"%.02f", pen.m_fStepLen), L"IDS_STEP_MARK"};
    }
    return {Format(L"%.02f", pen.m_fSpeed), L"IDS_SPEED"};
}

void FitPenFrequency(const tagCardPar& card, tagPenPar& pen) {
    if (pen.m_fFrequency < kTinyFrequency) {
        pen.m_fFrequency = 1.0f;
    }
    if (!IsCurrentDriven(LaserTypeOf(card))) {
        return;
    }
    if (pen.m_fFrequency * 1000.0f < card.m_fMinFreq) {
        pen.m_fFrequency = card.m_fMinFreq / 1000.0f;
    } else if (pen.m_fFrequency * 1000.0f > card.m_fMaxFreq) {
        pen.m_fFrequency = card.m_fMaxFreq / 1000.0f;
    }
}

std::optional<tagLaserFields> LaserFields(const tagCardPar& card, const tagPenPar& pen) {
    const LaserType type = LaserTypeOf(card);
    if (type > LaserType::MillisecondPulse) {
        return std::nullopt;
    }
    const bool adjustable = card.m_wPulseAdjustable == 1;
    if (IsCurrentDriven(type)) {
        return tagLaserFields{{Format(L"%.03f", pen.m_fCurrent), L"IDS_CURRENT"},
                              type == LaserType::QPulseCurrent || adjustable,
                              {Format(L"%.01f", pen.m_fQPulseWidth), L"IDS_QMK"},
                              adjustable,
                              std::nullopt};
    }
    tagLaserFields fields{{Format(L"%d", pen.m_nPower), L"IDS_LASER_POWER"},
                          true,
                          PowerDrivenPulse(type, pen),
                          type != LaserType::FixedPulse && adjustable,
                          std::nullopt};
    if (HasDiscretePulseWidths(card)) {  // types 2 and 3 only
        fields.discretePulse = Format(L"%.0f", AdjustablePulseOf(type, pen));
    }
    return fields;
}

// ---- Commit ------------------------------------------------------------------------------------

std::optional<CString> SpeedFault(const tagCardPar& card, float speed) {
    const wchar_t* fault = nullptr;
    if (speed < 0.0f) {
        fault = L"IDS_SPDGREATEZERO";
    } else if (speed < card.m_fMinSpeed) {
        fault = L"IDS_SPDLOWMINSPD";
    } else if (speed > card.m_fMaxSpeed) {
        fault = L"IDS_SPDGREATEMAXSPD";
    }
    if (fault == nullptr) {
        return std::nullopt;
    }
    return Text(L"IDS_PENPAR_ERROR_1") + L": " + Text(fault);
}

tagCorrected<float> CommitFrequency(const tagCardPar& card, float f) {
    tagCorrected<float> result{f, {}};
    const LaserType type = LaserTypeOf(card);
    if (type == LaserType::MillisecondPulse) {
        if (result.value > kMillisecondPulseMaxKHz) {
            result.value = kMillisecondPulseMaxKHz;
            result.messages.push_back(Text(L"IDS_PULSEGREATEMAXFREQ"));
        }
        if (result.value < kMillisecondPulseMinKHz) {
            result.value = kMillisecondPulseMinKHz;
            result.messages.push_back(Text(L"IDS_PULSELOWMAXFREQ"));
        }
        return result;
    }
    const bool wideRange = type == LaserType::WideRangePulse;
    const float maxKHz = WholeKiloHertz(wideRange ? card.m_fMaxFreq3 : card.m_fMaxFreq);
    const float minKHz = WholeKiloHertz(wideRange ? card.m_fMinFreq3 : card.m_fMinFreq);
    if (result.value > maxKHz) {
        result.value = maxKHz;
        result.messages.push_back(Text(L"IDS_PULSEGREATEMAXFREQ"));
    } else if (result.value < minKHz) {
        result.value = minKHz;
        result.messages.push_back(Text(L"IDS_PULSELOWMAXFREQ"));
    }
    return result;
}

std::optional<CString> QPulseWarning(int frequencyKHz, double width) {
    const int whole = static_cast<int>(width);
    // Below 1 kHz there is no upper bound to check, but a width below 1 us is still too short.
    const std::optional<int> maximum = QPulseMaximum(frequencyKHz);
    if (whole >= 1 && (!maximum || whole <= *maximum)) {
        return std::nullopt;
    }
    CString message = Text(L"IDS_QPULSE_OUT_OF_RANGE") + L"\n" + Text(L"IDS_QPULSE_FREQUENCY") +
                      Format(L"%d", frequencyKHz);
    if (maximum) {
        message += L"\n" + Text(L"IDS_QPULSE_MAX_WIDTH") + Format(L"%d", *maximum);
    }
    return message;
}

tagCorrected<double> MillisecondPulseWidth(const tagPenPar& pen, double width) {
    const double maximum =
        MillisecondPulseMaximum(static_cast<unsigned int>(pen.m_nPower), pen.m_fFrequency);
    tagCorrected<double> result{width, {}};
    if (result.value > maximum) {
        result.value = maximum;
        result.messages.push_back(Text(L"IDS_PULSE_WIDTH_ABOVE_MAX") +
                                  Format(L"%0.2f ms", maximum));
    }
    if (result.value < kMillisecondPulseMinWidth) {
        result.value = kMillisecondPulseMinWidth;
        result.messages.push_back(Text(L"IDS_PULSE_WIDTH_BELOW_MIN") +
                                  Format(L"%0.2f ms", kMillisecondPulseMinWidth));
    }
    return result;
}

std::optional<CString> PenParRefusal(const tagCardPar& card, const tagPenPar& pen) {
    int mask = 0;
    if (CheckPenPar(card, pen, mask)) {
        return std::nullopt;
    }
    // The code, then what it means, so that the operator knows what to fix.
    CString message = Text(L"IDS_PENPAR_ERROR");
    message.AppendFormat(L"%d", mask);
    for (const tagPenParFault& fault : FindPenParFaults(card, pen)) {
        message += L", " + Text(fault.m_pszKey);
    }
    return message;
}

// ---- Use-default mode --------------------------------------------------------------------------

tagPenPar DefaultApplied(const tagPenPar& source, const tagPenPar& pen, bool bByDocument) {
    tagPenPar applied = source;
    applied.m_dwColor = pen.m_dwColor;
    applied.m_nSwitch = pen.m_nSwitch;
    if (bByDocument) {
        applied.m_strName = L"Default";
        applied.m_strName2 = L"Default";
    } else {
        applied.m_strName = pen.m_strName;
        applied.m_strName2 = pen.m_strName2;
    }
    return applied;
}
