#pragma once
// The console's view of the documents: the active document's drawing (as the host's view draws
// it, shown in the view's window, "view"), the open documents with their unsaved changes, which
// the operator can switch between and save, and the host's current device. Drawn again only
// when what the drawing is made of changed (the document's revision, its pens, the view's
// refreshes), in pieces of a few milliseconds per look so that a large document keeps the UI
// thread answering; encoded again only when the drawing changed. Its sentences speak the
// language set with SetLanguage.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/ConsolePanel.h"

class CBaseDoc;
class CDrawSurface;

namespace sim {
class CSimStation;
}

class CDocumentPanel : public IConsolePanel {
public:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 420;
    // How long one look may spend drawing before it leaves the rest for the next look.
    static constexpr double kDrawBudgetMs = 4.0;

    explicit CDocumentPanel(sim::CSimStation& station);
    ~CDocumentPanel() override;

    std::string Name() const override { return "document"; }
    nlohmann::json State() override;
    // Cheap: compares the documents' identities and revisions, the device and the drawing's
    // key with what the last State saw; true while a drawing is under way.
    bool MayHaveChanged() override;
    // The documents tell their edits; the rest changes with the windows (a document opened,
    // closed or activated, the device chosen), which wake the console by themselves.
    bool SetChangeListener(std::function<void()> changed) override;
    // "select" {"path": ...}: makes an open document the active one. "save" {"path": ...}:
    // saves it.
    std::string Act(const nlohmann::json& action) override;

    // "zh" or "en" (the default): the language of the panel's sentences.
    void SetLanguage(std::string lang) { m_lang = std::move(lang); }

    // True while a drawing is made in pieces and its last piece is still to come.
    bool Drawing() const { return m_drawing != nullptr; }

    // Standard base64 of bytes (for the drawing's data URL).
    static std::string Base64(const std::string& bytes);

private:
    // What a look at the station finds, cheap to take and to compare.
    struct SLook {
        std::vector<std::pair<const CBaseDoc*, uint64_t>> docs;  // each open one, its revision
        std::vector<int> ids;                                    // their document numbers
        const CBaseDoc* active = nullptr;
        std::string device;
        std::string drawingKey;  // what the drawing is made from ("" without an active document)
        bool operator==(const SLook&) const = default;
    };
    struct SDrawing;
    struct SNotify;

    SLook Look() const;
    // What the panel shows but the drawing.
    nlohmann::json Shown() const;
    // Asks each document not seen yet to tell its edits.
    void ListenToDocuments(const SLook& look);
    // Starts the drawing made from `key`, or goes on with the one under way, for at most
    // kDrawBudgetMs; publishes the image once the last piece is drawn.
    void DrawPiece(CBaseDoc& active, const std::string& key);

    sim::CSimStation& m_station;
    std::string m_lang = "en";
    SLook m_seen;                         // Look() as the last State took it
    std::string m_key;                    // what the cached drawing was made from
    std::string m_image;                  // data URL of the cached drawing
    std::string m_pixels;                 // the cached drawing's pixels (GetRawBytes)
    std::unique_ptr<SDrawing> m_drawing;  // the drawing under way
    std::vector<int> m_listened;          // the documents that tell their edits
    // The console's listener, shared with the documents (which may outlive the panel).
    std::shared_ptr<SNotify> m_notify;
};
