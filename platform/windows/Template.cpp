#include "platform/windows/Template.h"

#include <cmath>

namespace markui {

namespace {

// Rounds value * numerator / denominator half away from zero, as the framework's MulDiv.
int MulDivRounded(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

}  // namespace

DialogBaseUnits BaseUnitsOf(const DialogTemplate& tmpl) {
    if (tmpl.baseUnits.x > 0 && tmpl.baseUnits.y > 0) {
        return tmpl.baseUnits;
    }
    // The cell height of the font at 96 dpi plus its external leading gives the vertical base
    // unit; the average character width is close to five ninths of the cell height.
    const int size = tmpl.fontSize > 0 ? tmpl.fontSize : 8;
    const int cellHeight = MulDivRounded(size, 96, 72);
    return DialogBaseUnits{(cellHeight * 5 + 4) / 9, cellHeight + 2};
}

int DialogUnitsToPixelsX(int du, const DialogBaseUnits& units) {
    return MulDivRounded(du, units.x, 4);
}

int DialogUnitsToPixelsY(int du, const DialogBaseUnits& units) {
    return MulDivRounded(du, units.y, 8);
}

}  // namespace markui
