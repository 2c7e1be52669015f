/*
 * Shows the console the open documents, the current device and a picture of the active document,
 * and carries out select and save requests. State takes a Look at the station, hooks up new
 * documents, gathers the descriptive fields and draws for one time slice; MayHaveChanged compares
 * a fresh Look with the one State kept. A picture too large for one slice stays under way across
 * calls, with the last finished image served meanwhile. The listener sits in a shared block that
 * the documents hold too, since their edits may come after the panel is gone.
 */
#include "app/markui-station/DocumentPanel.h"

#include "app/markui-station/PanelText.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "host/BaseView.h"
#include "host/CardPar.h"
#include "platform/text/CodePage.h"
#include "platform/windows/Draw.h"
#include "sim/device/SimMarkMgr.h"
#include "sim/documents/SimDoc.h"
#include "sim/documents/SimDocRender.h"
#include "sim/frame/SimStation.h"

using nlohmann::json;

namespace {

constexpr SPanelText kNotOpen = {"that document is not open", "该文档没有打开"};
constexpr SPanelText kNotSaved = {"{} could not be saved", "无法保存 {}"};
constexpr SPanelText kUnknownAction = {"unknown document action \"{}\"", "未知的文档操作“{}”"};

std::string Utf8(const CString& text) {
    return WideToUtf8(text.View());
}

}  // namespace

CDocumentPanel::CDocumentPanel(sim::CSimStation& station)
    : m_station(station), m_notify(std::make_shared<SNotify>()) {}

std::string CDocumentPanel::Base64(const std::string& bytes) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts to uint8_t stop a char above 127 from being sign-extended over the other
        // bytes.
        const uint32_t n =
            (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += kDigits[n >> 18];
        out += kDigits[(n >> 12) & 63];
        out += kDigits[(n >> 6) & 63];
        out += kDigits[n & 63];
    }
    // One or two bytes are left over. The single byte M (77) gives the digits 19 and 16, so TQ==;
    // Ma gives TWE=.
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

// The drawing under way: its key, its surface, and the next shape to draw.
struct CDocumentPanel::SDrawing {
    std::string key;
    CDrawSurface surface{kWidth, kHeight};
    size_t next = 0;
    bool started = false;
};

// The console's listener as the documents reach it, from whichever thread edits them.
struct CDocumentPanel::SNotify {
    std::mutex lock;
    std::function<void()> changed;

    // Calls the listener with the lock held, so it must not come back to Tell or SetChangeListener
    // on the same thread: the mutex is not recursive.
    void Tell() {
        std::lock_guard<std::mutex> hold(lock);
        if (changed) {
            changed();
        }
    }
};

CDocumentPanel::~CDocumentPanel() {
    // The documents may outlive the panel: their listener is left pointing at nothing.
    std::lock_guard<std::mutex> hold(m_notify->lock);
    // Taking the lock waits for a Tell under way, so no call reaches the listener after this.
    m_notify->changed = nullptr;
}

bool CDocumentPanel::SetChangeListener(std::function<void()> changed) {
    std::lock_guard<std::mutex> hold(m_notify->lock);
    // Documents hold the shared block rather than the function, so a new listener also serves
    // those already hooked up.
    m_notify->changed = std::move(changed);
    return true;
}

CDocumentPanel::SLook CDocumentPanel::Look() const {
    sim::CSimFrame& frame = m_station.GetFrame();
    std::vector<CBaseDoc*> docs;
    frame.GetAllBaseDocs(docs);
    SLook look;
    look.active = frame.GetActiveBaseDoc();
    for (CBaseDoc* doc : docs) {
        const auto* own = dynamic_cast<const sim::CSimDoc*>(doc);
        // A document of another class counts as revision 0, so its edits do not show here.
        look.docs.emplace_back(doc, own != nullptr ? own->Revision() : 0);
        look.ids.push_back(doc->GetDocID());
    }
    const CString deviceId = frame.GetCurDevID();
    const CSimCard* card = m_station.GetMarkMgr().GetCard(deviceId);
    look.device = Utf8(deviceId) + "\n" + (card != nullptr ? Utf8(card->GetAlias()) : "");
    if (look.active == nullptr) {
        return look;
    }
    // The pens' colours and switches, which the pen editor changes in place.
    CBaseDoc& active = *frame.GetActiveBaseDoc();
    uint64_t pens = 1469598103934665603ull;
    for (const tagPenPar& pen : active.GetPenList()) {
        // The colour moves up one bit to leave the lowest for the switch: colour 5 gives 11 when
        // on and 10 when off. Multiplying after each pen makes their order count, and unsigned
        // overflow simply wraps.
        pens = (pens ^ (uint64_t(pen.m_dwColor) << 1 ^ uint64_t(pen.m_nSwitch != 0))) *
               1099511628211ull;
    }
    const auto* own = dynamic_cast<const sim::CSimDoc*>(&active);
    // The slashes keep neighbouring numbers apart, so 1 and 23 differ from 12 and 3.
    look.drawingKey = std::to_string(active.GetDocID()) + "/" +
                      std::to_string(own != nullptr ? own->Revision() : 0) + "/" +
                      std::to_string(frame.GetRefreshCount()) + "/" +
                      (active.IsModified() ? "m" : "-") + "/" + std::to_string(pens);
    return look;
}

json CDocumentPanel::Shown() const {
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
        // Without an active document the view and modified fields are left out.
        return {{"docs", open}, {"device", device}, {"title", ""}};
    }
    CBaseView* view = frame.GetActiveBaseView();
    return {{"docs", open},
            {"device", device},
            {"view", view != nullptr ? HwndId(view->GetSafeHwnd()) : 0u},
            {"title", Utf8(active->GetTitle())},
            {"modified", active->IsModified()}};
}

bool CDocumentPanel::MayHaveChanged() {
    // m_seen stays as it is, so a change is reported again until State takes it in.
    return m_drawing != nullptr || !(Look() == m_seen);
}

void CDocumentPanel::ListenToDocuments(const SLook& look) {
    for (size_t i = 0; i < look.docs.size(); ++i) {
        const int id = look.ids[i];
        if (std::find(m_listened.begin(), m_listened.end(), id) != m_listened.end()) {
            continue;
        }
        // The frame's documents are the simulated host's own.
        auto* own = dynamic_cast<sim::CSimDoc*>(const_cast<CBaseDoc*>(look.docs[i].first));
        if (own != nullptr) {
            // Captures the shared block and not the panel, so the call stays valid however long
            // the document keeps it.
            own->SetChangeListener([notify = m_notify] { notify->Tell(); });
        }
    }
    // Replacing the list drops closed documents and keeps it from growing.
    m_listened = look.ids;
}

void CDocumentPanel::DrawPiece(CBaseDoc& active, const std::string& key) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until =
        Clock::now() + std::chrono::microseconds(static_cast<int>(kDrawBudgetMs * 1000));
    if (m_drawing == nullptr || m_drawing->key != key) {
        // A drawing under way of what changed since is thrown away.
        m_drawing = std::make_unique<SDrawing>();
        m_drawing->key = key;
    }
    SDrawing& drawing = *m_drawing;
    if (!drawing.started) {
        const tagCardPar* set = m_station.GetFrame().GetCardParByDocPath(active.GetPathName());
        sim::RenderDocumentStart(active, set != nullptr ? set->m_dFieldSize : 100.0,
                                 drawing.surface);
        drawing.started = true;
    }
    // Shapes go in small batches, so that the clock is read seldom and the budget kept.
    constexpr size_t kBatch = 256;
    const size_t count = active.GetShapeList().size();
    // The clock is read between batches, so one batch may run past the budget. With 600 shapes
    // next goes 256, 512, 768, so the end handed over can lie beyond the count.
    while (drawing.next < count && Clock::now() < until) {
        sim::RenderDocumentShapes(active, drawing.next, drawing.next + kBatch, drawing.surface);
        drawing.next += kBatch;
    }
    if (drawing.next < count) {
        // The next look goes on; the console is told there is more to do.
        m_notify->Tell();
        return;
    }
    // Drawing is cheap, encoding is not: the image is encoded only when a pixel moved.
    std::string pixels = drawing.surface.GetRawBytes();
    // An empty image counts as a change, so after a failed encoding the next finished drawing
    // tries again.
    if (pixels != m_pixels || m_image.empty()) {
        std::string png;
        m_image = drawing.surface.EncodePng(png) ? "data:image/png;base64," + Base64(png) : "";
        m_pixels = std::move(pixels);
    }
    // Set only with the last piece: until then m_key still names the image being served.
    m_key = key;
    m_drawing.reset();
}

json CDocumentPanel::State() {
    m_seen = Look();
    ListenToDocuments(m_seen);
    json state = Shown();
    // Key, image, pixels and drawing go together, so the next active document starts afresh.
    if (m_seen.drawingKey.empty()) {
        m_key.clear();
        m_image.clear();
        m_pixels.clear();
        m_drawing.reset();
    } else if (m_seen.drawingKey != m_key || m_drawing != nullptr) {
        // A drawing under way is taken up even when the key has returned to m_key; left alone, it
        // would keep MayHaveChanged true.
        DrawPiece(*m_station.GetFrame().GetActiveBaseDoc(), m_seen.drawingKey);
    }
    // This may be older than the fields beside it while a new drawing is under way.
    state["image"] = m_image;
    return state;
}

std::string CDocumentPanel::Act(const json& action) {
    const std::string what = action.value("action", "");
    if (what != "select" && what != "save") {
        return PanelText(m_lang, kUnknownAction, {what});
    }
    sim::CSimFrame& frame = m_station.GetFrame();
    // A request without a path is looked up with an empty one.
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
