#include "app/markui-station/DocumentPanel.h"

#include "app/markui-station/PanelText.h"

#include "host/BaseView.h"
#include "host/CardPar.h"
#include "platform/runtime/Clock.h"
#include "platform/text/CodePage.h"
#include "platform/windows/Draw.h"
#include "sim/device/SimMarkMgr.h"
#include "sim/documents/SimDocRender.h"
#include "sim/frame/SimStation.h"

using nlohmann::json;

namespace {

constexpr uint32_t kRedrawMs = 1000;

constexpr SPanelText kNotOpen = {"that document is not open", "该文档没有打开"};
constexpr SPanelText kNotSaved = {"{} could not be saved", "无法保存 {}"};
constexpr SPanelText kUnknownAction = {"unknown document action \"{}\"", "未知的文档操作“{}”"};

std::string Utf8(const CString& text) {
    return WideToUtf8(text.View());
}

}  // namespace

CDocumentPanel::CDocumentPanel(sim::CSimStation& station) : m_station(station) {}

std::string CDocumentPanel::Base64(const std::string& bytes) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t n =
            (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += kDigits[n >> 18];
        out += kDigits[(n >> 12) & 63];
        out += kDigits[(n >> 6) & 63];
        out += kDigits[n & 63];
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const uint32_t n = (uint8_t(bytes[i]) << 16) | (two ? uint8_t(bytes[i + 1]) << 8 : 0);
        out += kDigits[n >> 18];
        out += kDigits[(n >> 12) & 63];
        out += two ? kDigits[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

json CDocumentPanel::Shown(std::string& drawingKey) const {
    sim::CSimFrame& frame = m_station.GetFrame();
    std::vector<CBaseDoc*> docs;
    frame.GetAllBaseDocs(docs);
    CBaseDoc* active = frame.GetActiveBaseDoc();
    json open = json::array();
    for (CBaseDoc* doc : docs) {
        open.push_back({{"title", Utf8(doc->GetTitle())},
                        {"path", Utf8(doc->GetPathName())},
                        {"active", doc == active},
                        {"modified", doc->IsModified()}});
    }
    // The device the host marks on unless told otherwise (the control bar's choice).
    const CString deviceId = frame.GetCurDevID();
    const CSimCard* card = m_station.GetMarkMgr().GetCard(deviceId);
    const json device = {{"id", Utf8(deviceId)},
                         {"alias", card != nullptr ? Utf8(card->GetAlias()) : ""}};
    if (active == nullptr) {
        drawingKey.clear();
        return {{"docs", open}, {"device", device}, {"title", ""}};
    }
    drawingKey = std::to_string(active->GetDocID()) + "/" +
                 std::to_string(frame.GetRefreshCount()) + "/" + (active->IsModified() ? "m" : "-");
    CBaseView* view = frame.GetActiveBaseView();
    return {{"docs", open},
            {"device", device},
            {"view", view != nullptr ? HwndId(view->GetSafeHwnd()) : 0u},
            {"title", Utf8(active->GetTitle())},
            {"modified", active->IsModified()}};
}

bool CDocumentPanel::RedrawDue(const std::string& drawingKey) const {
    return !drawingKey.empty() && (drawingKey != m_key || GetTickCount() - m_drawnAt >= kRedrawMs);
}

bool CDocumentPanel::MayHaveChanged() {
    std::string drawingKey;
    return Shown(drawingKey) != m_shown || RedrawDue(drawingKey);
}

void CDocumentPanel::Draw(CBaseDoc& active) {
    const tagCardPar* set = m_station.GetFrame().GetCardParByDocPath(active.GetPathName());
    const double field = set != nullptr ? set->m_dFieldSize : 100.0;
    // Drawing is cheap, encoding is not: the image is encoded only when a pixel moved.
    CDrawSurface surface(kWidth, kHeight);
    sim::RenderDocument(active, field, surface);
    std::string pixels = surface.GetRawBytes();
    if (pixels != m_pixels || m_image.empty()) {
        std::string png;
        m_image = surface.EncodePng(png) ? "data:image/png;base64," + Base64(png) : "";
        m_pixels = std::move(pixels);
    }
    m_drawnAt = GetTickCount();
}

json CDocumentPanel::State() {
    std::string drawingKey;
    json state = Shown(drawingKey);
    m_shown = state;
    if (drawingKey.empty()) {
        m_key.clear();
        m_image.clear();
        m_pixels.clear();
    } else if (RedrawDue(drawingKey)) {
        Draw(*m_station.GetFrame().GetActiveBaseDoc());
        m_key = drawingKey;
    }
    state["image"] = m_image;
    return state;
}

std::string CDocumentPanel::Act(const json& action) {
    const std::string what = action.value("action", "");
    if (what != "select" && what != "save") {
        return PanelText(m_lang, kUnknownAction, {what});
    }
    sim::CSimFrame& frame = m_station.GetFrame();
    sim::CSimDoc* doc = frame.FindDoc(CString(Utf8ToWide(action.value("path", ""))));
    if (doc == nullptr) {
        return PanelText(m_lang, kNotOpen);
    }
    if (what == "save") {
        return doc->DoFileSave() ? "" : PanelText(m_lang, kNotSaved, {Utf8(doc->GetTitle())});
    }
    frame.SetActiveBaseDoc(doc);
    return "";
}
