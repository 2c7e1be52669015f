#pragma once
// The console's view of the active document: its drawing (as the host's view draws it, shown
// in the view's window, "view") and the open documents the operator can switch between. Drawn again
// only when the document, its refreshes or its modified state changed, and at most once a second
// otherwise; encoded again only when the drawing changed.

#include <cstdint>
#include <string>
#include <vector>

#include "console/ConsolePanel.h"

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
    // "select" {"path": ...}: makes an open document the active one.
    std::string Act(const nlohmann::json& action) override;

    // Standard base64 of bytes (for the drawing's data URL).
    static std::string Base64(const std::string& bytes);

private:
    sim::CSimStation& m_station;
    std::string m_key;               // what the cached drawing was made from
    std::string m_image;             // data URL of the cached drawing
    std::vector<uint32_t> m_pixels;  // the cached drawing's pixels
    uint32_t m_drawnAt = 0;
};
