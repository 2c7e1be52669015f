// A rectangle shape (kind 2): (X, Y) is the top-left corner, Y grows upwards.
#pragma once

#include "sim/documents/SimShape.h"

namespace sim {

class CSimRectangle : public CSimShape {
public:
    explicit CSimRectangle(const RectF& rect) : m_rect(rect) {}
    static std::unique_ptr<CSimRectangle> FromJson(const Json& json, std::string& error);

    int GetShapeKind() const override { return kKindRectangle; }

protected:
    std::vector<Points> OutlineLocked() const override;
    void MoveLocked(double dx, double dy) override;
    void GeometryToJsonLocked(Json& json) const override;
    RectF RectangleLocked() const override { return m_rect; }

private:
    RectF m_rect;
};

}  // namespace sim
