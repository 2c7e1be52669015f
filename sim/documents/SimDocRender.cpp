#include "sim/documents/SimDocRender.h"

#include <algorithm>

#include "host/BaseDoc.h"
#include "host/BaseShape.h"
#include "sim/documents/SimGeometry.h"

namespace sim {
namespace {

constexpr uint32_t kPaper = MakeArgb(255, 255, 255);
constexpr uint32_t kField = MakeArgb(200, 200, 200);
constexpr uint32_t kPenOff = MakeArgb(215, 215, 215);
constexpr uint32_t kSelection = MakeArgb(0, 0, 255);

// From a shape per this many pixels on, shapes are drawn front to back: most of such a crowd
// lies under its later shapes, and what is hidden need not be stroked. Fewer shapes are
// drawn faster in list order, without the layer.
constexpr size_t kPixelsPerCrowdedShape = 64;

// The points into out, whose room is kept from path to path.
const std::vector<DrawPoint>& ToDraw(const Points& points, std::vector<DrawPoint>& out) {
    out.clear();
    for (const tagPathPoint& p : points)
        out.push_back({p.x, p.y});
    return out;
}

// What drawing shapes reuses from one to the next.
struct SScratch {
    std::vector<tagPathData> paths;
    std::vector<DrawPoint> points;
};

// One shape's outline in its pen's colour and its selection frame, the frame on top; with
// topFirst the frame comes first and the outline's paths last to first.
void DrawShape(CBaseShape& shape, const std::vector<tagPenPar>& pens, bool topFirst,
               SScratch& scratch, CDrawSurface& surface) {
    auto frame = [&] {
        if (!shape.IsSelected())
            return;
        const RectF r = shape.GetRectangle();
        surface.SetPen(DrawPen{kSelection, 1, PenStyle::Dot});
        surface.Rectangle(DrawRect{r.X - 1, r.Y + 1, r.X + r.Width + 1, r.Y - r.Height - 1});
    };
    if (topFirst)
        frame();
    const int pen = shape.GetPenIndex();
    const bool known = pen >= 0 && pen < static_cast<int>(pens.size());
    const bool on = !known || pens[pen].m_nSwitch != 0;
    surface.SetPen(DrawPen{on ? ArgbFromColorRef(known ? pens[pen].m_dwColor : 0) : kPenOff, 1,
                           PenStyle::Solid});
    scratch.paths.clear();
    shape.GetOutLinePath(scratch.paths);
    if (topFirst) {
        for (auto path = scratch.paths.rbegin(); path != scratch.paths.rend(); ++path)
            surface.Polyline(ToDraw(path->m_points, scratch.points));
    } else {
        for (const tagPathData& path : scratch.paths)
            surface.Polyline(ToDraw(path.m_points, scratch.points));
        frame();
    }
}

bool IsDrawn(const CBaseShape* shape) {
    return shape && shape->GetShapeKind() != CBaseShape::kKindDocParam && shape->IsVisible();
}

DrawRect WorldOf(CBaseDoc& doc, double fieldSize) {
    const double half = std::max(fieldSize, 1.0) / 2;
    RectF shapes;
    DrawRect world{-half, half, half, -half};
    if (doc.GetShapesRect(shapes, false)) {
        world.left = std::min(world.left, shapes.X);
        world.right = std::max(world.right, shapes.X + shapes.Width);
        world.top = std::max(world.top, shapes.Y);
        world.bottom = std::min(world.bottom, shapes.Y - shapes.Height);
    }
    return world;
}

}  // namespace

void RenderDocument(CBaseDoc& doc, double fieldSize, CDrawSurface& surface) {
    RenderDocumentStart(doc, fieldSize, surface);
    RenderDocumentShapes(doc, 0, doc.GetShapeList().size(), surface);
}

void RenderDocumentStart(CBaseDoc& doc, double fieldSize, CDrawSurface& surface) {
    surface.Clear(kPaper);
    const DrawRect world = WorldOf(doc, fieldSize);
    surface.SetTransform(
        DrawTransform::Fit(DrawRect{world.left, world.bottom, world.right, world.top},
                           surface.GetWidth(), surface.GetHeight(), 10, true));
    if (fieldSize > 0) {
        surface.SetPen(DrawPen{kField, 1, PenStyle::Solid});
        surface.Rectangle(DrawRect{-fieldSize / 2, fieldSize / 2, fieldSize / 2, -fieldSize / 2});
    }
}

void RenderDocumentShapes(CBaseDoc& doc, size_t from, size_t until, CDrawSurface& surface) {
    const std::vector<tagPenPar>& pens = doc.GetPenList();
    const std::vector<CBaseShape*>& shapes = doc.GetShapeList();
    until = std::min(until, shapes.size());
    SScratch scratch;
    if (from >= until)
        return;
    const size_t pixels = static_cast<size_t>(surface.GetWidth()) * surface.GetHeight();
    if ((until - from) * kPixelsPerCrowdedShape < pixels || !surface.BeginFrontToBack()) {
        for (size_t i = from; i < until; ++i) {
            if (IsDrawn(shapes[i]))
                DrawShape(*shapes[i], pens, false, scratch, surface);
        }
        return;
    }
    for (size_t i = until; i-- > from;) {
        if (IsDrawn(shapes[i]))
            DrawShape(*shapes[i], pens, true, scratch, surface);
    }
    surface.EndFrontToBack();
}

std::string RenderDocumentPng(CBaseDoc& doc, double fieldSize, int width, int height) {
    CDrawSurface surface(width, height);
    std::string png;
    if (!surface.IsValid())
        return png;
    RenderDocument(doc, fieldSize, surface);
    if (!surface.EncodePng(png))
        png.clear();
    return png;
}

}  // namespace sim
