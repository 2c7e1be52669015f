#pragma once
// Where the pen panel's vertical scrolling over its list and editor goes: the position a
// scroll-bar request or a wheel turn takes it to. Plain values; the panel (CDlgMarkMgr) moves its
// windows.

#include <optional>

#include "platform/windows/Wnd.h"

// The pixels of one line (a line request and a wheel turn) and of one page request.
constexpr int kPanelScrollLine = 10;
constexpr int kPanelScrollPage = 100;

// The position a scroll-bar request (SB_LINEUP to SB_BOTTOM; nThumb for SB_THUMBTRACK) takes
// the panel to, kept between 0 and the last position a page can start at. Other requests keep
// the position, clamped the same way.
int PanelScrollTarget(const SCROLLINFO& info, UINT nSBCode, UINT nThumb);
// The position a wheel turn (towards the user: down) takes the panel to; none when that would
// leave the scroll range, so the wheel does nothing there.
std::optional<int> PanelWheelTarget(const SCROLLINFO& info, short zDelta);
// True when the page, grown or shrunk, would reach past the contents: the panel then goes back
// to the top.
inline bool PanelScrolledPastEnd(const SCROLLINFO& info) {
    return info.nPos + static_cast<int>(info.nPage) - 1 > info.nMax;
}
