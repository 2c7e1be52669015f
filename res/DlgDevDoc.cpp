#include "res/DlgDevDoc.h"

#include <cstdint>

#include "res/LibraryModule.h"

using namespace markui;

namespace {

// The drawing code uses fixed coordinates 2 to 13, so another size here would move the images
// apart without scaling them.
constexpr int kCheckImageSize = 16;

// ARGB of a COLORREF (0x00BBGGRR), fully opaque.
constexpr std::uint32_t Argb(COLORREF colour) {
    // A COLORREF holds red in its low byte, ARGB holds blue there, so the two change places:
    // RGB(1, 2, 3) is 0x00030201 and gives 0xFF010203.
    return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(colour)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
}

// One 16 x 16 check image at column offset `left`: a framed white box, ticked when asked.
void DrawCheckImage(BitmapResource& bitmap, int left, bool ticked) {
    constexpr std::uint32_t kFrame = 0xFF404040;
    constexpr std::uint32_t kInside = 0xFFFFFFFF;
    constexpr std::uint32_t kTick = 0xFF000000;
    auto put = [&](int x, int y, std::uint32_t argb) {
        // Rows span the whole sheet, so (2, 2) of the image at `left` 16 is pixel 2 * 32 + 16 + 2
        // = 82. `left` + 16 must not exceed the width, or pixels land in the next row.
        bitmap.pixels[static_cast<size_t>(y) * bitmap.width + left + x] = argb;
    };
    // The box leaves a margin of two pixels around it, which keeps the mask colour.
    for (int y = 2; y <= 13; ++y) {
        for (int x = 2; x <= 13; ++x) {
            const bool frame = x == 2 || x == 13 || y == 2 || y == 13;
            put(x, y, frame ? kFrame : kInside);
        }
    }
    if (!ticked) {
        return;
    }
    // A tick three pixels thick: down from (4, 6) to (6, 8), then up to (11, 3).
    for (int i = 0; i < 3; ++i) {
        for (int x = 4; x <= 6; ++x) {
            put(x, 6 + (x - 4) + i, kTick);
        }
        // With its thickness the tick covers rows 3 to 10, so it stays inside the frame.
        for (int x = 7; x <= 11; ++x) {
            put(x, 7 - (x - 7) + i, kTick);
        }
    }
}

}  // namespace

DialogTemplate DlgDevDocTemplate() {
    DialogTemplate t;
    t.id = IDD_DLG_DEV_DOC;
    t.caption = L"设备文档关联";
    t.cx = 488;
    t.cy = 288;
    t.style = DlgStyle::Popup | DlgStyle::Caption | DlgStyle::SysMenu | DlgStyle::Center;
    const CtlStyle kHiddenOff = CtlStyle::Hidden | CtlStyle::Disabled;
    t.controls = {
        {IDC_LIST_DEV, ControlKind::ListView, L"", {7, 7, 320, 218}, CtlStyle::ShowSelectionAlways},
        {IDC_STATIC_DOC, ControlKind::Label, L"", {334, 7, 147, 10}},
        {IDC_LIST_DOC,
         ControlKind::ListView,
         L"",
         {334, 19, 147, 206},
         CtlStyle::ShowSelectionAlways},
        {IDC_CHK_AUTO_ASS, ControlKind::CheckBox, L"自动关联第一个设备", {7, 231, 120, 10}},
        {IDC_CHK_AUTO_ASS_AS_NO,
         ControlKind::CheckBox,
         L"自动按设备序号关联文档序号",
         {130, 231, 130, 10}},
        {IDC_CHK_MAINDEV, ControlKind::CheckBox, L"启用主卡", {263, 231, 64, 10}},
        {12011,
         ControlKind::Label,
         L"提示：点击关联参数列可为设备指定单独的参数，未指定时使用默认参数",
         {7, 245, 320, 18}},
        {IDC_CHK_REDLIGHT_TEST,
         ControlKind::CheckBox,
         L"使用红光测试",
         {7, 268, 90, 10},
         kHiddenOff},
        {IDC_CHK_RECONN_GO, ControlKind::CheckBox, L"重连续刻", {100, 268, 90, 10}, kHiddenOff},
        {IDC_BTN_IDENTIFY, ControlKind::PushButton, L"关联测试", {411, 231, 70, 14}, kHiddenOff},
        {IDC_BTN_CLEAR, ControlKind::PushButton, L"清除关联", {334, 231, 70, 14}},
        {IDC_BUTTON_SAVE, ControlKind::PushButton, L"保存关联方案", {334, 249, 70, 14}},
        {IDC_BUTTON_OPEN, ControlKind::PushButton, L"打开关联方案", {411, 249, 70, 14}},
        {IDOK, ControlKind::PushButton, L"确定", {334, 267, 70, 14}, CtlStyle::DefaultButton},
        {IDCANCEL, ControlKind::PushButton, L"关闭", {411, 267, 70, 14}},
    };
    return t;
}

BitmapResource DevDocCheckBitmap() {
    BitmapResource bitmap;
    bitmap.id = IDB_DEV_DOC_CHECK;
    bitmap.width = 2 * kCheckImageSize;
    bitmap.height = kCheckImageSize;
    bitmap.pixels.assign(static_cast<size_t>(bitmap.width) * bitmap.height,
                         Argb(kDevDocCheckMaskColour));
    DrawCheckImage(bitmap, 0, false);
    DrawCheckImage(bitmap, kCheckImageSize, true);
    return bitmap;
}

MARKUI_LIBRARY_RESOURCES(DlgDevDoc) {
    module.AddDialog(DlgDevDocTemplate());
    module.AddBitmap(DevDocCheckBitmap());
}
