/*
 * Plain arithmetic on the values passed in, with no state. The two totals part ways on overflow:
 * the part count restarts at 0, the time stays at its ceiling.
 */
#include "markbar/MarkStatistics.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr DWORD kShortestShownMs = 10;

}  // namespace

CString FormatMarkTime(DWORD dwElapsedMs) {
    const DWORD t = std::max(dwElapsedMs, kShortestShownMs);
    CString text;
    // For example, 3725042 ms gives 01:02:05.042. Hours are not wrapped at 24.
    text.Format(L"%02d:%02d:%02d.%03d", static_cast<int>(t / 3600000),
                static_cast<int>(t % 3600000 / 60000), static_cast<int>(t % 60000 / 1000),
                static_cast<int>(t % 1000));
    return text;
}

int AddTotalParts(int nStored, long long nMarked) {
    const long long nSum = static_cast<long long>(nStored) + nMarked;
    if (nSum > std::numeric_limits<int>::max() || nSum < std::numeric_limits<int>::min())
        return 0;
    return static_cast<int>(nSum);
}

int AddMarkTime(int nStored, DWORD dwElapsedMs) {
    // Widened first, since int plus DWORD would be summed unsigned in 32 bits.
    const long long nSum = static_cast<long long>(nStored) + dwElapsedMs;
    return static_cast<int>(std::min<long long>(nSum, std::numeric_limits<int>::max()));
}
