// A polyline shape (kind 1), open or closed.
#pragma once

#include "sim/documents/SimShape.h"

namespace sim {

class CSimPolyline : public CSimShape {
public:
    CSimPolyline(Points points, bool bClosed) : m_points(std::move(points)), m_bClosed(bClosed) {}
    // Null and a message when the JSON members are invalid.
    static std::unique_ptr<CSimPolyline> FromJson(const Json& json, std::string& error);

    int GetShapeKind() const override { return kKindPolyline; }
    bool IsClosed() const { return m_bClosed; }

protected:
    std::vector<Points> OutlineLocked() const override;
    void MoveLocked(double dx, double dy) override;
    void GeometryToJsonLocked(Json& json) const override;

private:
    Points m_points;
    bool m_bClosed = false;
};

}  // namespace sim
