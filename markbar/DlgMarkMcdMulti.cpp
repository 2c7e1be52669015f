// Multi-card marking from the control bar: the layout the multi-card check box switches, the
// multi-card mark and red-light runs and their task window. They are built on this class
// separately; until then the check box only stores its state and both runs do nothing.

#include "markbar/DlgMarkMcd.h"

void CDlgMarkMcd::OnBnClickedChkMulti() {}

void CDlgMarkMcd::DoMulMark() {}

void CDlgMarkMcd::DoMulRedlightMark() {}
