#pragma once
// CStatic: labels (left, centred, right-aligned, sunken), frames and icons. A label only sends
// STN_CLICKED when it has SS_NOTIFY.

#include <vector>

#include "platform/windows/Resources.h"
#include "platform/windows/Wnd.h"

constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_ICON = 0x0003;
constexpr DWORD SS_BLACKFRAME = 0x0007;
constexpr DWORD SS_ETCHEDFRAME = 0x0012;
constexpr DWORD SS_TYPEMASK = 0x001F;
constexpr DWORD SS_NOTIFY = 0x0100;
constexpr DWORD SS_CENTERIMAGE = 0x0200;
constexpr DWORD SS_SUNKEN = 0x1000;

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
