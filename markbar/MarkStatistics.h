#pragma once
// The numbers the control bar shows and keeps after a run: the run-time label and the
// per-parameter-set statistics "TOTALPARTNUM" and "MARKTOTALTIME", which are stored as signed
// 32-bit values.

#include "platform/runtime/Messages.h"
#include "platform/text/CString.h"

// The run-time label, "%02d:%02d:%02d.%03d" (hours, minutes, seconds, milliseconds) of the
// elapsed milliseconds, never less than 10 ms.
CString FormatMarkTime(DWORD dwElapsedMs);

// "TOTALPARTNUM" after a run: the stored count plus the parts marked, or 0 when the sum does not
// fit a signed 32-bit value (the count starts again).
int AddTotalParts(int nStored, long long nMarked);

// "MARKTOTALTIME" after a run: the stored milliseconds plus the run's, summed in 64 bits and
// held at the largest value the key can store rather than wrapping to a negative one.
int AddMarkTime(int nStored, DWORD dwElapsedMs);
