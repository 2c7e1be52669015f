#pragma once
// Template 12004: the single marking status window.

constexpr unsigned IDD_DLG_MARK_STATUS = 12004;
constexpr unsigned IDC_STATIC_MARK_STATUS = 1099;
