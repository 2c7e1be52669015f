#include "pens/PanelScroll.h"

#include <algorithm>

#include "platform/windows/MessageMap.h"

int PanelScrollTarget(const SCROLLINFO& info, UINT nSBCode, UINT nThumb) {
    const int last = std::max(0, info.nMax - static_cast<int>(info.nPage));
    int position = info.nPos;
    switch (nSBCode) {
        case SB_LINEUP:
            position -= kPanelScrollLine;
            break;
        case SB_LINEDOWN:
            position += kPanelScrollLine;
            break;
        case SB_PAGEUP:
            position -= kPanelScrollPage;
            break;
        case SB_PAGEDOWN:
            position += kPanelScrollPage;
            break;
        case SB_THUMBTRACK:
            position = static_cast<int>(nThumb);
            break;
        case SB_TOP:
            position = 0;
            break;
        case SB_BOTTOM:
            position = last;
            break;
        default:
            break;
    }
    return std::clamp(position, 0, last);
}

std::optional<int> PanelWheelTarget(const SCROLLINFO& info, short zDelta) {
    const int step = zDelta < 0 ? kPanelScrollLine : -kPanelScrollLine;
    const int position = info.nPos + step;
    if (position < info.nMin || position > info.nMax - static_cast<int>(info.nPage) + 1) {
        return std::nullopt;
    }
    return position;
}
