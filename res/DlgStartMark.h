#pragma once
// Template 365: the start-marking confirmation.

constexpr unsigned IDD_DLG_START_MARK = 365;
constexpr unsigned IDC_STATIC_ISSTART = 1005;
