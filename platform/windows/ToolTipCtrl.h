#pragma once
// CToolTipCtrl: tool tips over windows or parts of them. Nothing is shown headless; the tips,
// title, colours and delays are observable in the snapshot (a hidden child of its parent).

#include <vector>

#include "platform/windows/Wnd.h"

constexpr DWORD TTDT_AUTOMATIC = 0;
constexpr DWORD TTDT_RESHOW = 1;
constexpr DWORD TTDT_AUTOPOP = 2;
constexpr DWORD TTDT_INITIAL = 3;

constexpr UINT TTI_NONE = 0;
constexpr UINT TTI_INFO = 1;
constexpr UINT TTI_WARNING = 2;
constexpr UINT TTI_ERROR = 3;

namespace markui {

struct ToolTipTool {
    HWND window = nullptr;
    UINT id = 0;
    CRect rect;
    CString text;
};

struct ToolTipState : ControlState {
    std::vector<ToolTipTool> tools;
    CString title;
    UINT titleIcon = TTI_NONE;
    COLORREF textColor = 0x000000;
    int delays[4] = {500, 500, 5000, 500};
    bool active = true;
    int maxWidth = -1;
};

}  // namespace markui

class CToolTipCtrl : public CWnd {
public:
    CToolTipCtrl() = default;
    BOOL Create(CWnd* parent, DWORD style = 0);

    // Adds a tip over `window` (or over `rect` of it). FALSE without a tool tip window.
    BOOL AddTool(CWnd* window, LPCTSTR text, LPCRECT rect = nullptr, UINT toolId = 0);
    void DelTool(CWnd* window, UINT toolId = 0);
    void UpdateTipText(LPCTSTR text, CWnd* window, UINT toolId = 0);
    BOOL SetTitle(UINT icon, LPCTSTR title);
    void SetTipTextColor(COLORREF colour);
    void SetDelayTime(DWORD kind, int milliseconds);
    void SetDelayTime(UINT milliseconds) {
        SetDelayTime(TTDT_AUTOMATIC, static_cast<int>(milliseconds));
    }
    int GetDelayTime(DWORD kind) const;
    int SetMaxTipWidth(int width);
    void Activate(BOOL activate);
    // Lets the tip see mouse messages; nothing to do headless.
    void RelayEvent(MSG* msg) { (void)msg; }
    int GetToolCount() const;

    static const std::vector<markui::Property>& Properties();

protected:
    std::unique_ptr<markui::ControlState> CreateState() const override;
    DECLARE_MESSAGE_MAP()
};
