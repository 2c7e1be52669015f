#pragma once
// CProgressCtrl: a progress bar with a range (0..100 unless set) and a position kept inside it.

#include <vector>

#include "platform/windows/Wnd.h"

namespace markui {

struct ProgressState : ControlState {
    int lower = 0;
    int upper = 100;
    int pos = 0;
    int step = 10;
};

}  // namespace markui

class CProgressCtrl : public CWnd {
public:
    CProgressCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void SetRange(short lower, short upper);
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    // Sets the position, clamped to the range; returns the previous one (0 without a window).
    int SetPos(int pos);
    int GetPos() const;
    int OffsetPos(int delta);
    int SetStep(int step);
    int StepIt();

    static const std::vector<markui::Property>& Properties();

protected:
    std::unique_ptr<markui::ControlState> CreateState() const override;
    DECLARE_MESSAGE_MAP()
};
