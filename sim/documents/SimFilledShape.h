// A filled shape (kind 15): a closed boundary (a closed polyline, a rectangle or an ellipse)
// filled with horizontal hatch lines. The hatch lines are shapes of their own (polylines) that
// the filled shape owns until FreeShapeList(1) releases them.
#pragma once

#include "sim/documents/SimShape.h"

namespace sim {

class CSimFilledShape : public CSimShapeT<CFilledShape> {
public:
    CSimFilledShape(std::unique_ptr<CBaseShape> boundary, double hatch);
    ~CSimFilledShape() override;
    static std::unique_ptr<CSimFilledShape> FromJson(const Json& json, std::string& error);

    void FreeShapeList(int nFree) override;
    // The hatch lines as shapes (empty after FreeShapeList).
    const std::vector<CBaseShape*>& GetFillShapes() const { return m_fills; }

protected:
    std::vector<Points> OutlineLocked() const override;
    void MoveLocked(double dx, double dy) override;
    void GeometryToJsonLocked(Json& json) const override;
    RectF RectangleLocked() const override;

private:
    void BuildFillsLocked();

    std::unique_ptr<CBaseShape> m_boundary;
    double m_dHatch = 1;
    std::vector<CBaseShape*> m_fills;
};

}  // namespace sim
