#pragma once
// CStatic: labels (left, centred, right-aligned, sunken), frames and icons. A label only sends
// STN_CLICKED when it has SS_NOTIFY.

#include <vector>

#include "platform/windows/Resources.h"
#include "platform/windows/Wnd.h"

namespace markui {

struct StaticState : ControlState {
    HICON icon = nullptr;
    HBITMAP bitmap = nullptr;
};

}  // namespace markui

class CStatic : public CWnd {
public:
    CStatic() = default;
    BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
    HICON SetIcon(HICON icon);  // returns the previous icon
    HICON GetIcon() const;
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;

    static const std::vector<markui::Property>& Properties();

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    std::unique_ptr<markui::ControlState> CreateState() const override;
    DECLARE_MESSAGE_MAP()
};
