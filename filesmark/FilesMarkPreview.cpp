/*
 * Turns the plan's shapes into a picture in the preview control. The pick methods collect shape
 * pointers in m_shown and set the window's view position and zoom; Draw then works out its own
 * scale from the bounds of those shapes, m_dZoom and the pan offsets, renders to an off-screen
 * surface and hands that to the window. Panning, zooming and resetting change those members and
 * redraw at once, whereas a pick needs a separate Draw. The rectangle union at the end stands
 * apart from this path.
 */
#include "filesmark/FilesMarkPreview.h"

#include <algorithm>
#include <cmath>

#include "host/FileUtil.h"
#include "host/ParaMgr.h"
#include "platform/windows/Draw.h"

namespace {

constexpr int kFitMargin = 10;
constexpr uint32_t kPreviewBackground = MakeArgb(255, 255, 255);
constexpr uint32_t kSelectionColour = MakeArgb(0, 0, 255);
constexpr uint32_t kOriginColour = MakeArgb(0, 255, 0);
constexpr double kPreviewPenWidth = 0.01;
constexpr double kOriginArmPixels = 40.0;

// Black stands in for a missing pen list and for an index outside it.
uint32_t PenColour(const std::vector<tagPenPar>* pens, int nPen) {
    return pens && nPen >= 0 && nPen < static_cast<int>(pens->size())
               ? ArgbFromColorRef((*pens)[nPen].m_dwColor)
               : MakeArgb(0, 0, 0);
}

void DrawShape(CDrawSurface& surface, CBaseShape* shape, uint32_t colour, double penWidth) {
    shape->ClearMarkBuff();
    std::vector<tagPathData> paths;
    shape->GetOutLinePath(paths);
    surface.SetPen(DrawPen{colour, penWidth, PenStyle::Solid});
    for (const tagPathData& path : paths) {
        std::vector<DrawPoint> points;
        for (const tagPathPoint& point : path.m_points) {
            points.push_back(DrawPoint{point.x, point.y});
        }
        surface.Polyline(points);
    }
    if (shape->IsSelected()) {
        const RectF r = shape->GetRectangle();
        surface.SetPen(DrawPen{kSelectionColour, penWidth, PenStyle::Dot});
        // Y is the top edge and the axis points up, so the frame grows by adding to Y and
        // subtracting below. A rectangle at X 0, Y 10, 20 wide and 10 high gets edges -1, 11, 21
        // and -1, in shape units, not pixels.
        surface.Rectangle(DrawRect{r.X - 1, r.Y + 1, r.X + r.Width + 1, r.Y - r.Height - 1});
    }
}

}  // namespace

CFilesMarkPreview::CFilesMarkPreview(CCustWnd& wnd, const std::vector<tagFileItem>& items)
    : m_wnd(wnd), m_items(items) {}

void CFilesMarkPreview::PickPlanShapes(bool bPreview, bool bShowAll, int nRow) {
    m_shown.clear();
    // The old pick is already dropped here, but the window's view stays as it was.
    if (!bPreview) {
        return;
    }
    if (bShowAll) {
        for (const tagFileItem& item : m_items) {
            const std::vector<CBaseShape*> shapes = item.ShapePointers();
            m_shown.insert(m_shown.end(), shapes.begin(), shapes.end());
        }
    } else if (nRow >= 0 && nRow < static_cast<int>(m_items.size())) {
        m_shown = m_items[nRow].ShapePointers();
    }
    Fit(CFileUtil::CalcShapesRectf(m_shown));
}

void CFilesMarkPreview::PickItemShapes(int nRow) {
    // No range check here, unlike PickPlanShapes: the caller must pass a valid row.
    m_shown = m_items[nRow].ShapePointers();
    Fit(CFileUtil::CalcShapesRectf(m_shown));
}

void CFilesMarkPreview::Forget() {
    m_shown.clear();
    m_allShapes.clear();
}

void CFilesMarkPreview::Fit(RectF bounds) {
    CRect client;
    m_wnd.GetClientRect(&client);
    client.DeflateRect(kFitMargin, kFitMargin);
    // The centre lies half a height below Y: X 10, Y 50, width 40 and height 20 give (30, 40).
    m_wnd.SetViewPos(static_cast<int>(bounds.X + bounds.Width * 0.5),
                     static_cast<int>(bounds.Y - bounds.Height * 0.5));
    // Guards the divisions and keeps the former factor for a flat or empty pick. Otherwise the
    // tighter side decides: a 400 by 100 area over 40 by 20 gives min(10, 5) = 5.
    if (client.Width() != 0 && client.Height() != 0 && bounds.Width != 0 && bounds.Height != 0) {
        m_wnd.SetZoomFactor(
            std::min(client.Width() / bounds.Width, client.Height() / bounds.Height));
    }
}

// Every plan shape draws as one of the plan's shapes, whichever of them are shown.
void CFilesMarkPreview::TakeOwnerList() {
    m_allShapes.clear();
    for (const tagFileItem& item : m_items) {
        const std::vector<CBaseShape*> itemShapes = item.ShapePointers();
        m_allShapes.insert(m_allShapes.end(), itemShapes.begin(), itemShapes.end());
    }
    // A second loop, so that the list is complete before its address goes to the first shape.
    for (CBaseShape* shape : m_allShapes) {
        shape->SetOwnerList(&m_allShapes);
    }
}

void CFilesMarkPreview::Draw() {
    if (!m_wnd.GetSafeHwnd()) {
        return;
    }
    TakeOwnerList();
    CRect client;
    m_wnd.GetClientRect(&client);
    client.DeflateRect(1, 1);
    const int w = client.Width();
    const int h = client.Height();
    const RectF bounds = CFileUtil::CalcShapesRectf(m_shown);
    const int W = w - 3;
    const int H = h - 9;
    // Without this a tiny control would give a zero or negative scale, and the origin arm below
    // divides by it.
    if (W <= 0 || H <= 0) {
        return;
    }
    const double sx = bounds.Width != 0 ? W / bounds.Width : 1.0;
    const double sy = bounds.Height != 0 ? H / bounds.Height : 1.0;
    // The smaller factor keeps the proportions and fits both sides at zoom 1: 400 by 300 over 100
    // by 50 gives min(4, 6) = 4. A zero side counts as factor 1.
    const double scale = std::min(m_dZoom * sx, m_dZoom * sy);
    // The negative y factor turns the upward axis into the screen's downward one. The translation
    // puts the centre of the bounds at (W / 2 - pan x, H / 2 + 3 - pan y), so the pan is in pixels
    // at any zoom.
    const DrawTransform transform =
        DrawTransform::Scale(scale, -scale)
            .Then(DrawTransform::Translate(
                W * 0.5 - (bounds.X + bounds.Width * 0.5) * scale - m_nPanX,
                (bounds.Y - bounds.Height * 0.5) * scale + H * 0.5 + 3 - m_nPanY));

    CDrawSurface surface(w, h);
    surface.Clear(kPreviewBackground);
    surface.SetTransform(transform);
    const double penWidth = kPreviewPenWidth * scale;
    const std::vector<tagPenPar>* pens = m_pParaMgr ? &m_pParaMgr->GetPenList() : nullptr;
    for (CBaseShape* shape : m_shown) {
        DrawShape(surface, shape, PenColour(pens, shape->GetPenIndex()), penWidth);
    }
    // Dividing by the scale cancels the transform, so the arm stays 40 pixels long: at scale 4 it
    // is 10 units.
    const double arm = kOriginArmPixels / scale;
    surface.SetPen(DrawPen{kOriginColour, penWidth, PenStyle::Solid});
    surface.Polyline({DrawPoint{-arm, 0}, DrawPoint{arm, 0}});
    surface.Polyline({DrawPoint{0, -arm}, DrawPoint{0, arm}});
    m_wnd.ShowPicture(surface);
}

void CFilesMarkPreview::StartPan(CPoint point) {
    m_bDragging = true;
    m_lastPoint = point;
}

void CFilesMarkPreview::PanTo(CPoint point) {
    if (!m_bDragging) {
        return;
    }
    // Draw subtracts the pan, so the picture follows the pointer: from x 100 to 110 the pan drops
    // by 10 and the picture moves 10 to the right. Updating m_lastPoint makes the next move add
    // only its own step.
    m_nPanX += m_lastPoint.x - point.x;
    m_nPanY += m_lastPoint.y - point.y;
    m_lastPoint = point;
    Draw();
}

void CFilesMarkPreview::ResetView() {
    m_nPanX = 0;
    m_nPanY = 0;
    m_dZoom = 1.0;
    Draw();
}

void CFilesMarkPreview::Wheel(short zDelta) {
    // Only the sign of the delta counts, with zero as zooming in. One step each way returns to the
    // same zoom.
    m_dZoom = zDelta >= 0 ? m_dZoom * kZoomStep : m_dZoom / kZoomStep;
    Draw();
}

bool CFilesMarkPreview::Contains(const CWnd& parent, CPoint point) const {
    CRect area;
    m_wnd.GetWindowRect(&area);
    // GetWindowRect yields screen coordinates, while the point is in the parent's client
    // coordinates.
    parent.ScreenToClient(&area);
    return area.PtInRect(point) != FALSE;
}

void UnionShapeRects(RectF& result, const std::vector<CBaseShape*>& shapes) {
    for (CBaseShape* shape : shapes) {
        if (shape) {
            // result is also an input, so what it holds on entry joins the union. Passing it twice
            // works because the function takes its inputs by value.
            UnionShapeRect(result, result, shape->GetRectangle());
        }
    }
}

bool UnionShapeRect(RectF& result, RectF a, RectF b) {
    constexpr double kThin = 0.0001;
    constexpr double kEmpty = 1.1920929e-7;
    // Makes lines count: a vertical line of width 0 and height 5 becomes 0.000001 wide, just above
    // kEmpty. A point, thin both ways, is not widened and stays empty.
    for (RectF* r : {&a, &b}) {
        if (std::fabs(r->Width) < kThin && std::fabs(r->Height) >= kThin) {
            r->Width = 0.000001;
        } else if (std::fabs(r->Height) < kThin && std::fabs(r->Width) >= kThin) {
            r->Height = 0.000001;
        }
    }
    auto isEmpty = [](const RectF& r) { return r.Width <= kEmpty || r.Height <= kEmpty; };
    if (isEmpty(a) && isEmpty(b)) {
        // result is left untouched here, and the answer describes its former content.
        return !isEmpty(result);
    }
    if (isEmpty(a) || isEmpty(b)) {
        result = isEmpty(a) ? b : a;
        return true;
    }
    const double left = std::min({a.X, a.X + a.Width, b.X, b.X + b.Width});
    const double right = std::max({a.X, a.X + a.Width, b.X, b.X + b.Width});
    // Tops are the larger y values: Y 10 and Y 30, both 10 high, span 0 to 30, so the union has Y
    // 30 and height 30. Taking both edges of each rectangle also covers negative sizes.
    const double top = std::max({a.Y, a.Y - a.Height, b.Y, b.Y - b.Height});
    const double bottom = std::min({a.Y, a.Y - a.Height, b.Y, b.Y - b.Height});
    result = RectF{left, top, right - left, top - bottom};
    return !isEmpty(result);
}
