#pragma once
// The pen editor's rules for the laser type of the card that serves the active document: what
// the editor shows of a pen and which of its fields it enables, how the values it commits are
// checked and corrected against the card, and what the use-default mode makes of a pen. Values
// in, values and message texts out; the editor (CDlgMarkMgrChild) reads its controls, applies
// these and writes the results.

#include <optional>
#include <vector>

#include "host/CardPar.h"
#include "host/PenPar.h"
#include "platform/text/CString.h"

// ---- Load -------------------------------------------------------------------------------------

// The range and step of one of the editor's spin controls.
struct tagSpinRange {
    int nSpin;
    double lower;
    double upper;
    double step;
};

// The ranges a load sets first: those that do not depend on the card, then speed, power and
// frequency.
std::vector<tagSpinRange> CardSpinRanges(const tagCardPar& card);
// A zero frequency limit would make the pulse range infinite: the card record takes 1 Hz.
void GuardFrequencyLimits(tagCardPar& card);
// The pulse width's range; the card's frequency limits must already be guarded.
tagSpinRange PulseSpinRange(const tagCardPar& card);

// A field's text with the language key of its label.
struct tagLabelledText {
    CString text;
    const wchar_t* labelKey;
};

// The speed field: the step length in step mode, else the speed.
tagLabelledText SpeedField(const tagCardPar& card, const tagPenPar& pen);

// A zero frequency becomes 1 kHz; the current-driven types then bring the frequency into the
// card's range, since the card takes no other.
void FitPenFrequency(const tagCardPar& card, tagPenPar& pen);

// The power and pulse width fields of a laser type.
struct tagLaserFields {
    tagLabelledText power;
    bool bPowerEnabled;
    tagLabelledText pulse;
    bool bPulseEnabled;
    // The entry the drop-down list of fixed pulse widths selects in place of the pulse field;
    // none where the card has no such list.
    std::optional<CString> discretePulse;
};

// The laser fields of the pen (after FitPenFrequency); none for a laser type above 6, whose
// fields stay as they are.
std::optional<tagLaserFields> LaserFields(const tagCardPar& card, const tagPenPar& pen);

// ---- Commit -----------------------------------------------------------------------------------

// The speed check outside step mode: the message of the first fault, or none.
std::optional<CString> SpeedFault(const tagCardPar& card, float speed);

// A committed value as corrected, with the messages that tell the operator why (in order).
template <typename T>
struct tagCorrected {
    T value;
    std::vector<CString> messages;
};

// The frequency in kHz the card takes: a value outside its range becomes the nearer limit.
tagCorrected<float> CommitFrequency(const tagCardPar& card, float frequencyKHz);
// The warning of a Q pulse width (us) that does not fit the frequency (whole kHz); the width is
// stored all the same.
std::optional<CString> QPulseWarning(int frequencyKHz, double width);
// The millisecond pulse width (laser type 6) kept within what power and frequency allow.
tagCorrected<double> MillisecondPulseWidth(const tagPenPar& pen, double width);
// The refusal of a pen the card cannot take (CheckPenPar): its code and what each fault means.
std::optional<CString> PenParRefusal(const tagCardPar& card, const tagPenPar& pen);

// ---- Use-default mode -------------------------------------------------------------------------

// The pen the use-default mode makes of `pen` from the default set `source`: the set's values
// with the pen's colour and switch, named "Default" when the set is the frame's (bByDocument),
// else keeping the pen's names.
tagPenPar DefaultApplied(const tagPenPar& source, const tagPenPar& pen, bool bByDocument);
