#pragma once
// CEdit: a single- or multi-line edit field (read-only, digits only, password). Its text is the
// window text; changing it sends EN_CHANGE to the parent, losing the focus EN_KILLFOCUS.

#include <vector>

#include "platform/windows/Wnd.h"

constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_SETLIMITTEXT = 0x00C5;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;

namespace markui {

struct EditState : ControlState {
    UINT limit = 0;  // 0: no limit
    int selStart = 0;
    int selEnd = 0;
    bool modified = false;
};

}  // namespace markui

class CEdit : public CWnd {
public:
    CEdit() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void SetLimitText(UINT maxChars);
    void LimitText(int maxChars = 0) { SetLimitText(static_cast<UINT>(maxChars)); }
    UINT GetLimitText() const;
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void GetSel(int& start, int& end) const;
    DWORD GetSel() const;
    // Replaces the selection with `text` (EN_CHANGE).
    void ReplaceSel(LPCTSTR text, BOOL canUndo = FALSE);
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    BOOL GetModify() const;
    void SetModify(BOOL modified = TRUE);
    void Clear();
    int GetLineCount() const;

    static const std::vector<markui::Property>& Properties();

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    std::unique_ptr<markui::ControlState> CreateState() const override;
    DECLARE_MESSAGE_MAP()
};
