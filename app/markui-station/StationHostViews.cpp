/*
 * Hands the console what a host would draw on its own screen. Installing registers an image
 * property for custom controls and a handler for help pages. ImageProperty turns a preview's
 * pixels into a PNG data URL and keeps the last one per window handle, while an opened help page
 * is read, reduced to plain text and shown in a message box. The picture cache is shared state
 * under a mutex, and uninstalling empties it.
 */
#include "app/markui-station/StationHostViews.h"

#include <map>
#include <mutex>
#include <regex>

#include "app/markui-station/DocumentPanel.h"
#include "host/CustWnd.h"
#include "host/ExeAttachPrag.h"
#include "platform/runtime/Operator.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "platform/windows/ControlClass.h"
#include "platform/windows/Draw.h"

namespace {

// The last picture encoded per control: the console asks for snapshots far more often than a
// preview changes.
struct SEncodedPicture {
    std::vector<uint32_t> pixels;
    std::string dataUrl;
};
std::mutex g_pictureMutex;
std::map<HWND, SEncodedPicture> g_pictures;

// Expects width times height pixels stored row by row, which ImageProperty checks beforehand. A
// row A A A B becomes two rectangles one pixel high, from x 0 to 3 and from 3 to 4. Returns an
// empty string when the PNG cannot be encoded.
std::string EncodePicture(int width, int height, const std::vector<uint32_t>& pixels) {
    CDrawSurface surface(width, height);
    // One rectangle per run of equal pixels: a preview is mostly background.
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = pixels.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width;) {
            int end = x + 1;
            while (end < width && row[end] == row[x]) {
                ++end;
            }
            surface.FillRectangle(DrawRect{double(x), double(y), double(end), double(y + 1)},
                                  row[x]);
            x = end;
        }
    }
    std::string png;
    return surface.EncodePng(png) ? "data:image/png;base64," + CDocumentPanel::Base64(png) : "";
}

void ImageProperty(const markui::WindowNode& node, nlohmann::json& value) {
    const auto* wnd = dynamic_cast<const CCustWnd*>(node.object);
    // EncodePicture trusts the dimensions when it indexes the pixels, so a mismatch must end here;
    // the snapshot then simply has no image.
    if (!wnd || wnd->GetPicturePixels().empty() ||
        wnd->GetPicturePixels().size() !=
            static_cast<size_t>(wnd->GetPictureWidth()) * wnd->GetPictureHeight()) {
        return;
    }
    std::lock_guard lock(g_pictureMutex);
    SEncodedPicture& encoded = g_pictures[node.handle];
    // A new entry holds no pixels and so differs from the nonempty picture, which forces the first
    // encoding. A failed encoding is remembered too, as an empty URL, until the pixels change.
    if (encoded.pixels != wnd->GetPicturePixels()) {
        encoded.pixels = wnd->GetPicturePixels();
        encoded.dataUrl =
            EncodePicture(wnd->GetPictureWidth(), wnd->GetPictureHeight(), encoded.pixels);
    }
    if (!encoded.dataUrl.empty()) {
        value = encoded.dataUrl;
    }
}

const std::vector<markui::Property>& CustomProperties() {
    static const std::vector<markui::Property> kProperties = {{"image", &ImageProperty}};
    return kProperties;
}

std::wstring Replace(const std::wstring& text, const std::wstring& pattern,
                     const std::wstring& with) {
    return std::regex_replace(text, std::wregex(pattern, std::regex::icase), with);
}

}  // namespace

void InstallStationHostViews() {
    markui::RegisterControlClass(markui::ControlKind::Custom,
                                 {.name = "custom", .properties = &CustomProperties});
    SetExeAttachPragHandler(&ShowHelpPage);
}

void UninstallStationHostViews() {
    SetExeAttachPragHandler({});
    markui::RegisterControlClass(markui::ControlKind::Custom, {.name = "custom"});
    // Entries of closed windows stay in the map until this point.
    std::lock_guard lock(g_pictureMutex);
    g_pictures.clear();
}

std::wstring HelpPageText(const std::string& html) {
    std::wstring text = Utf8ToWide(html);
    text = Replace(text, L"<(head|script|style)[^>]*>[\\s\\S]*?</\\1>", L"");
    // Line breaks in the page's source count as mere spaces, so they must go before the next step
    // puts in the real ones.
    text = Replace(text, L"[\\r\\n\\t ]+", L" ");
    text = Replace(text, L"<br\\s*/?>|</(p|h[1-6]|li|tr|div)>", L"\n");
    text = Replace(text, L"<li[^>]*>", L"- ");
    text = Replace(text, L"<[^>]*>", L"");
    // Decoding follows the removal of tags, or an escaped less-than sign could open a tag and
    // vanish. The ampersand goes last so that &amp;lt; ends as the text &lt; and is not decoded
    // twice.
    for (const auto& [entity, character] : {std::pair{L"&lt;", L"<"},
                                            {L"&gt;", L">"},
                                            {L"&quot;", L"\""},
                                            {L"&#39;", L"'"},
                                            {L"&nbsp;", L" "},
                                            {L"&amp;", L"&"}}) {
        text = Replace(text, entity, character);
    }
    text = Replace(text, L" *\n *", L"\n");
    text = Replace(text, L"\n{2,}", L"\n");
    const size_t first = text.find_first_not_of(L" \n");
    const size_t last = text.find_last_not_of(L" \n");
    return first == std::wstring::npos ? std::wstring() : text.substr(first, last - first + 1);
}

bool ShowHelpPage(const CString& strPath) {
    if (PathExtension(strPath).CompareNoCase(L".html") != 0) {
        return false;
    }
    std::string html;
    if (!ReadFileBytes(strPath, html)) {
        return false;
    }
    AfxMessageBox(CString(HelpPageText(html).c_str()), MB_OK | MB_ICONINFORMATION);
    return true;
}
