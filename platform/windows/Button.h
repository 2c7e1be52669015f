#pragma once
// CButton: push buttons (plain, default, owner-drawn colour, icon), two- and three-state check
// boxes, radio buttons and group boxes. A click on an enabled, visible button toggles its check
// state as its style says (three-state boxes cycle unchecked -> checked -> indeterminate;
// radio buttons check themselves and uncheck the rest of their group) and sends BN_CLICKED to
// the parent. CMFCButton adds face and text colours and a tool tip.

#include <vector>

#include "platform/windows/Resources.h"
#include "platform/windows/Wnd.h"

constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
constexpr UINT BST_INDETERMINATE = 2;
constexpr UINT BST_PUSHED = 4;
constexpr UINT BST_FOCUS = 8;

// Button messages, for SendMessage / SendDlgItemMessage.
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT BM_SETSTATE = 0x00F3;
constexpr UINT BM_SETSTYLE = 0x00F4;
constexpr UINT BM_CLICK = 0x00F5;

namespace markui {

struct ButtonState : ControlState {
    int check = BST_UNCHECKED;
    bool pushed = false;
    COLORREF faceColor = CLR_NONE;  // owner-drawn colour buttons, CMFCButton
    COLORREF textColor = CLR_NONE;
    HICON icon = nullptr;
    CString tooltip;
};

}  // namespace markui

class CButton : public CWnd {
public:
    CButton() = default;
    BOOL Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE; 0 for a window that does not exist.
    int GetCheck() const;
    void SetCheck(int check);
    // BST_* bits of check, pushed and focus.
    UINT GetState() const;
    void SetState(BOOL pushed);
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);
    HICON SetIcon(HICON icon);  // returns the previous icon
    HICON GetIcon() const;

    // Snapshot properties of buttons.
    static const std::vector<markui::Property>& Properties();

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    std::unique_ptr<markui::ControlState> CreateState() const override;
    DECLARE_MESSAGE_MAP()

private:
    void Click();
};

// A push button with its own face and text colours and a tool tip.
class CMFCButton : public CButton {
public:
    void SetFaceColor(COLORREF colour, BOOL redraw = TRUE);
    void SetTextColor(COLORREF colour);
    void SetTooltip(LPCTSTR text);
    COLORREF GetFaceColor() const;

    BOOL m_bTransparent = FALSE;
    BOOL m_bDrawFocus = TRUE;
    int m_nFlatStyle = 0;

protected:
    DECLARE_MESSAGE_MAP()
};
