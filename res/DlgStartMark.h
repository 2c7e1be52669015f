#pragma once
// Template 365: the start-marking confirmation.

constexpr int IDD_DLG_START_MARK = 365;
constexpr int IDC_STATIC_ISSTART = 1005;
