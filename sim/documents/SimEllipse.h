// An ellipse shape (kind 3) with axes parallel to the document's.
#pragma once

#include "sim/documents/SimShape.h"

namespace sim {

class CSimEllipse : public CSimShape {
public:
    CSimEllipse(const tagPathPoint& center, double rx, double ry)
        : m_center(center), m_rx(rx), m_ry(ry) {}
    static std::unique_ptr<CSimEllipse> FromJson(const Json& json, std::string& error);

    int GetShapeKind() const override { return kKindEllipse; }

protected:
    std::vector<Points> OutlineLocked() const override;
    void MoveLocked(double dx, double dy) override;
    void GeometryToJsonLocked(Json& json) const override;
    RectF RectangleLocked() const override;

private:
    tagPathPoint m_center;
    double m_rx = 0;
    double m_ry = 0;
};

}  // namespace sim
