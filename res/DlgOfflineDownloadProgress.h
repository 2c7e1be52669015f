#pragma once
// Template 30013: the download progress of several cards.

constexpr int IDD_DLG_OFFLINE_DOWNLOAD_PROGRESS = 30013;
constexpr int IDC_STATIC_DOWNLOAD_PROGRESS = 30048;
constexpr int IDC_PROGRESS_DOWNLOAD = 30049;
