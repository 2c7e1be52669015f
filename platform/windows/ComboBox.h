#pragma once
// CComboBox: a drop-down list (or a drop-down with an edit field). A sorted box keeps its
// entries in case-insensitive order; FindString is a case-insensitive prefix search. Choosing
// an entry by input sends CBN_SELCHANGE to the parent; SetCurSel from code does not.

#include <vector>

#include "platform/windows/Wnd.h"

constexpr int CB_OKAY = 0;
constexpr int CB_ERR = -1;
constexpr int CB_ERRSPACE = -2;

constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_GETCOUNT = 0x0146;

namespace markui {

struct ComboItem {
    CString text;
    DWORD_PTR data = 0;
};

struct ComboState : ControlState {
    std::vector<ComboItem> items;
    int selection = CB_ERR;
    bool droppedDown = false;
    int droppedWidth = 0;
};

}  // namespace markui

class CComboBox : public CWnd {
public:
    CComboBox() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Returns the index of the new entry (its sorted place in a sorted box), CB_ERR when the
    // box does not exist.
    int AddString(LPCTSTR text);
    // Inserts at `index` (-1: at the end) without sorting. Returns the index or CB_ERR.
    int InsertString(int index, LPCTSTR text);
    // Returns the number of entries left, or CB_ERR for a bad index.
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    // Selects entry `index` (-1 clears the selection). Returns the index, CB_ERR when it is out
    // of range (the selection is cleared then, as on Windows).
    int SetCurSel(int index);
    // Copies the text of entry `index`; returns its length or CB_ERR.
    int GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const;
    // The first entry after `startAfter` (-1: from the start, wrapping round) that begins with
    // `prefix`, ignoring case; CB_ERR when none does.
    int FindString(int startAfter, LPCTSTR prefix) const;
    // The same for the whole text, ignoring case.
    int FindStringExact(int startAfter, LPCTSTR text) const;
    // Selects the entry FindString finds; returns its index or CB_ERR (selection unchanged).
    int SelectString(int startAfter, LPCTSTR prefix);
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    void ShowDropDown(BOOL show = TRUE);
    BOOL GetDroppedState() const;
    int SetDroppedWidth(UINT width);
    int GetDroppedWidth() const;

    static const std::vector<markui::Property>& Properties();

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    std::unique_ptr<markui::ControlState> CreateState() const override;
    DECLARE_MESSAGE_MAP()
};
