#pragma once
// Template 12004: the single marking status window.

constexpr int IDD_DLG_MARK_STATUS = 12004;
constexpr int IDC_STATIC_MARK_STATUS = 1099;
