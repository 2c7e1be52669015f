#pragma once
// The console's view of the documents: the active document's drawing (as the host's view draws
// it, shown in the view's window, "view"), the open documents with their unsaved changes, which
// the operator can switch between and save, and the host's current device. Drawn again only
// when the document, its refreshes or its modified state changed, and at most once a second
// otherwise; encoded again only when the drawing changed. Its sentences speak the language set with
// SetLanguage.

#include <cstdint>
#include <string>
#include <vector>

#include "console/ConsolePanel.h"

class CBaseDoc;

namespace sim {
class CSimStation;
}

class CDocumentPanel : public IConsolePanel {
public:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 420;

    explicit CDocumentPanel(sim::CSimStation& station);

    std::string Name() const override { return "document"; }
    nlohmann::json State() override;
    // Cheap: looks at the documents and the device, and at the drawing only when it is due.
    bool MayHaveChanged() override;
    // "select" {"path": ...}: makes an open document the active one. "save" {"path": ...}:
    // saves it.
    std::string Act(const nlohmann::json& action) override;

    // "zh" or "en" (the default): the language of the panel's sentences.
    void SetLanguage(std::string lang) { m_lang = std::move(lang); }

    // Standard base64 of bytes (for the drawing's data URL).
    static std::string Base64(const std::string& bytes);

private:
    // What the panel shows but the drawing; `drawingKey` says what the drawing is made from
    // ("" without an active document).
    nlohmann::json Shown(std::string& drawingKey) const;
    // Whether the drawing made from `drawingKey` is to be drawn again.
    bool RedrawDue(const std::string& drawingKey) const;
    void Draw(CBaseDoc& active);

    sim::CSimStation& m_station;
    std::string m_lang = "en";
    nlohmann::json m_shown;  // Shown() as the last State gave it
    std::string m_key;       // what the cached drawing was made from
    std::string m_image;     // data URL of the cached drawing
    std::string m_pixels;    // the cached drawing's pixels (GetRawBytes)
    uint32_t m_drawnAt = 0;
};
