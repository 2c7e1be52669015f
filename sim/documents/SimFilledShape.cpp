#include "sim/documents/SimFilledShape.h"

#include "sim/documents/SimPolyline.h"

namespace sim {
namespace {

Points OutlineOf(CBaseShape& shape) {
    std::vector<tagPathData> paths;
    shape.GetOutLinePath(paths);
    return paths.empty() ? Points{} : paths.front().m_points;
}

}  // namespace

CSimFilledShape::CSimFilledShape(std::unique_ptr<CBaseShape> boundary, double hatch)
    : m_boundary(std::move(boundary)), m_dHatch(hatch) {
    BuildFillsLocked();
}

CSimFilledShape::~CSimFilledShape() {
    FreeShapeList(1);
}

std::unique_ptr<CSimFilledShape> CSimFilledShape::FromJson(const Json& json, std::string& error) {
    const auto boundary = json.find("boundary");
    if (boundary == json.end() || !boundary->is_object()) {
        error = "\"boundary\" must be a shape object";
        return nullptr;
    }
    std::unique_ptr<CBaseShape> shape = ShapeFromJson(*boundary, error);
    if (!shape) {
        error = "boundary: " + error;
        return nullptr;
    }
    const int kind = shape->GetShapeKind();
    const auto* polyline = dynamic_cast<const CSimPolyline*>(shape.get());
    if (kind != kKindRectangle && kind != kKindEllipse && !(polyline && polyline->IsClosed())) {
        error = "\"boundary\" must be a closed polyline, a rectangle or an ellipse";
        return nullptr;
    }
    double hatch = 0;
    if (!ReadNumber(json, "hatch", hatch, error))
        return nullptr;
    if (!(hatch > 0)) {
        error = "\"hatch\" must be above 0";
        return nullptr;
    }
    auto filled = std::make_unique<CSimFilledShape>(std::move(shape), hatch);
    if (!ReadCommonMembers(json, *filled, error))
        return nullptr;
    return filled;
}

void CSimFilledShape::FreeShapeList(int nFree) {
    if (nFree == 0)
        return;
    std::lock_guard lock(m_mutex);
    for (CBaseShape* fill : m_fills)
        delete fill;
    m_fills.clear();
}

std::vector<Points> CSimFilledShape::OutlineLocked() const {
    std::vector<Points> outline{OutlineOf(*m_boundary)};
    for (CBaseShape* fill : m_fills)
        outline.push_back(OutlineOf(*fill));
    return outline;
}

void CSimFilledShape::MoveLocked(double dx, double dy) {
    if (auto* boundary = dynamic_cast<ISimShape*>(m_boundary.get()))
        boundary->Move(dx, dy);
    for (CBaseShape* fill : m_fills) {
        if (auto* line = dynamic_cast<ISimShape*>(fill))
            line->Move(dx, dy);
    }
}

void CSimFilledShape::GeometryToJsonLocked(Json& json) const {
    if (const auto* boundary = dynamic_cast<const ISimShape*>(m_boundary.get())) {
        json["boundary"] = boundary->ToJson();
    }
    json["hatch"] = m_dHatch;
}

RectF CSimFilledShape::RectangleLocked() const {
    return m_boundary->GetRectangle();
}

void CSimFilledShape::BuildFillsLocked() {
    for (Points& line : HatchLines({OutlineOf(*m_boundary)}, m_dHatch)) {
        m_fills.push_back(new CSimPolyline(std::move(line), false));
    }
}

}  // namespace sim
