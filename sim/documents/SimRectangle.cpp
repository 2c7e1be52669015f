#include "sim/documents/SimRectangle.h"

namespace sim {

std::unique_ptr<CSimRectangle> CSimRectangle::FromJson(const Json& json, std::string& error) {
    const auto rect = json.find("rect");
    if (rect == json.end() || !rect->is_array() || rect->size() != 4) {
        error = "\"rect\" must be [left, top, width, height]";
        return nullptr;
    }
    for (const Json& v : *rect) {
        if (!IsCoordinate(v)) {
            error = "\"rect\" holds a value that is not a number within +-1e6";
            return nullptr;
        }
    }
    const RectF r{(*rect)[0].get<double>(), (*rect)[1].get<double>(), (*rect)[2].get<double>(),
                  (*rect)[3].get<double>()};
    if (!(r.Width >= 0) || !(r.Height >= 0)) {
        error = "\"rect\" has a negative width or height";
        return nullptr;
    }
    auto shape = std::make_unique<CSimRectangle>(r);
    if (!ReadCommonMembers(json, *shape, error))
        return nullptr;
    return shape;
}

std::vector<Points> CSimRectangle::OutlineLocked() const {
    Points corners = RectCorners(m_rect);
    corners.push_back(corners.front());
    return {corners};
}

void CSimRectangle::MoveLocked(double dx, double dy) {
    m_rect.X += dx;
    m_rect.Y += dy;
}

void CSimRectangle::GeometryToJsonLocked(Json& json) const {
    json["rect"] = {m_rect.X, m_rect.Y, m_rect.Width, m_rect.Height};
}

}  // namespace sim
