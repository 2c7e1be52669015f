/*
 * Registers a small popup with a caption, a label and a progress bar; OK and Cancel are in the
 * template but hidden, so it opens without a visible button.
 */
#include "res/DlgOfflineDownloadProgress.h"

#include "platform/runtime/Messages.h"
#include "res/LibraryModule.h"

MARKUI_LIBRARY_RESOURCES(DlgOfflineDownloadProgress) {
    using markui::ControlKind;
    using markui::CtlStyle;
    markui::DialogTemplate t;
    t.id = IDD_DLG_OFFLINE_DOWNLOAD_PROGRESS;
    t.caption = L"下载进度";
    t.cx = 255;
    t.cy = 62;
    t.fontName = L"MS Shell Dlg";
    t.fontSize = 8;
    // No system menu: the window closes itself when the watch ends.
    t.style = markui::DlgStyle::Popup | markui::DlgStyle::Caption;
    // Label and bar end at 7 + 241 = 248 of 255; the hidden buttons take the strip from 43 to 57
    // of 62.
    t.controls = {
        {IDC_STATIC_DOWNLOAD_PROGRESS,
         ControlKind::Label,
         L"下载进度",
         {7, 8, 241, 12},
         CtlStyle::None},
        {IDC_PROGRESS_DOWNLOAD, ControlKind::Progress, L"", {7, 24, 241, 14}, CtlStyle::None},
        {IDOK, ControlKind::PushButton, L"确定", {140, 43, 50, 14}, CtlStyle::Hidden},
        {IDCANCEL, ControlKind::PushButton, L"取消", {198, 43, 50, 14}, CtlStyle::Hidden},
    };
    module.AddDialog(std::move(t));
}
