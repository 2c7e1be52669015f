#include "sim/documents/SimEllipse.h"

namespace sim {

std::unique_ptr<CSimEllipse> CSimEllipse::FromJson(const Json& json, std::string& error) {
    tagPathPoint center, radii;
    if (!ReadPoint(json, "center", center, error) || !ReadPoint(json, "radii", radii, error)) {
        return nullptr;
    }
    if (!(radii.x >= 0) || !(radii.y >= 0)) {
        error = "\"radii\" holds a negative radius";
        return nullptr;
    }
    auto shape = std::make_unique<CSimEllipse>(center, radii.x, radii.y);
    if (!ReadCommonMembers(json, *shape, error))
        return nullptr;
    return shape;
}

std::vector<Points> CSimEllipse::OutlineLocked() const {
    Points points = EllipsePoints(m_center, m_rx, m_ry);
    points.push_back(points.front());
    return {points};
}

void CSimEllipse::MoveLocked(double dx, double dy) {
    m_center.x += dx;
    m_center.y += dy;
}

void CSimEllipse::GeometryToJsonLocked(Json& json) const {
    json["center"] = PointToJson(m_center);
    json["radii"] = {m_rx, m_ry};
}

RectF CSimEllipse::RectangleLocked() const {
    return RectF{m_center.x - m_rx, m_center.y + m_ry, 2 * m_rx, 2 * m_ry};
}

}  // namespace sim
