#pragma once
// CSpinButtonCtrl: an up-down control with a range and a buddy (usually the edit to its left).
// A click on an arrow sends UDN_DELTAPOS to the parent (a non-zero result cancels the step),
// then moves the position inside the range, writes it into the buddy when UDS_SETBUDDYINT is
// set, and sends WM_VSCROLL (SB_THUMBPOSITION) to the parent.

#include <vector>

#include "platform/windows/Wnd.h"

// UDN_DELTAPOS.
struct NMUPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
};
using LPNMUPDOWN = NMUPDOWN*;

struct UDACCEL {
    UINT nSec;
    UINT nInc;
};

namespace markui {

struct SpinState : ControlState {
    int lower = 0;
    int upper = 100;
    int pos = 0;
    int base = 10;
    HWND buddy = nullptr;
    std::vector<UDACCEL> accel;
};

}  // namespace markui

class CSpinButtonCtrl : public CWnd {
public:
    CSpinButtonCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    CWnd* SetBuddy(CWnd* buddy);  // returns the previous buddy
    CWnd* GetBuddy() const;
    void SetRange(short lower, short upper);
    void SetRange32(int lower, int upper);
    DWORD GetRange() const;  // MAKELONG(upper, lower)
    void GetRange(int& lower, int& upper) const;
    void GetRange32(int& lower, int& upper) const { GetRange(lower, upper); }
    int SetPos(int pos);  // returns the previous position
    int GetPos() const;
    int SetPos32(int pos) { return SetPos(pos); }
    int GetPos32() const { return GetPos(); }
    int SetBase(int base);
    BOOL SetAccel(int count, UDACCEL* accel);
    // One step up (delta > 0) or down, as a click on an arrow does.
    void Step(int delta);

    static const std::vector<markui::Property>& Properties();

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    std::unique_ptr<markui::ControlState> CreateState() const override;
    DECLARE_MESSAGE_MAP()
};
