#include "sim/documents/SimPolyline.h"

namespace sim {

std::unique_ptr<CSimPolyline> CSimPolyline::FromJson(const Json& json, std::string& error) {
    const auto points = json.find("points");
    if (points == json.end() || !points->is_array() || points->size() < 2) {
        error = "\"points\" must be an array of at least 2 points";
        return nullptr;
    }
    Points read;
    for (const Json& point : *points) {
        tagPathPoint p;
        if (!PointFromJson(point, p)) {
            error = "\"points\" holds an entry that is not [x, y] with coordinates within +-1e6 mm";
            return nullptr;
        }
        read.push_back(p);
    }
    const auto closed = json.find("closed");
    if (closed != json.end() && !closed->is_boolean()) {
        error = "\"closed\" is not a bool";
        return nullptr;
    }
    auto shape = std::make_unique<CSimPolyline>(std::move(read),
                                                closed != json.end() && closed->get<bool>());
    if (!ReadCommonMembers(json, *shape, error))
        return nullptr;
    return shape;
}

std::vector<Points> CSimPolyline::OutlineLocked() const {
    Points points = m_points;
    if (m_bClosed && !points.empty())
        points.push_back(points.front());
    return {points};
}

void CSimPolyline::MoveLocked(double dx, double dy) {
    for (tagPathPoint& p : m_points) {
        p.x += dx;
        p.y += dy;
    }
}

void CSimPolyline::GeometryToJsonLocked(Json& json) const {
    Json points = Json::array();
    for (const tagPathPoint& p : m_points)
        points.push_back(PointToJson(p));
    json["points"] = points;
    json["closed"] = m_bClosed;
}

}  // namespace sim
