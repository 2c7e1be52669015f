#pragma once
// CFilesMarkPreview: the multi-file dialog's drawing of the plan's documents in its preview
// control. It picks the shapes to show (one item's or every item's), fits them to the control,
// and follows the operator's zoom (wheel) and pan (middle-button drag). The dialog owns the
// control and the items and tells the preview when either changed; the preview only holds
// pointers to the items' shapes, so the dialog calls Forget before it releases any.

#include <vector>

#include "filesmark/PlanModel.h"
#include "host/CustWnd.h"
#include "host/RectF.h"

class CParaMgr;

class CFilesMarkPreview {
public:
    // The wheel step.
    static constexpr double kZoomStep = 1.5;

    // wnd and items must outlive the preview.
    CFilesMarkPreview(CCustWnd& wnd, const std::vector<tagFileItem>& items);

    // The parameter manager whose pens colour the shapes (null: every shape in black).
    void SetParam(CParaMgr* pParaMgr) { m_pParaMgr = pParaMgr; }

    // Picks the shapes of the plan as the dialog's boxes stand: nothing without bPreview, every
    // item's shapes with bShowAll, otherwise the shapes of the item at nRow (none when nRow is
    // no item's). With bPreview the pick is fitted to the control. Does not draw.
    void PickPlanShapes(bool bPreview, bool bShowAll, int nRow);
    // Picks the shapes of the item at nRow (a valid index) and fits them. Does not draw.
    void PickItemShapes(int nRow);
    // Shows nothing from now on. Does not draw.
    void ClearPick() { m_shown.clear(); }
    // Lets go of every shape pointer, before the items' documents are released.
    void Forget();
    // Draws the picked shapes, every shape's selection frame and the origin cross into the
    // control at the current zoom and pan. Nothing while the control has no window or is too
    // small to draw in.
    void Draw();

    // The operator's view: the middle button starts and ends a drag, a move during it pans;
    // ResetView (double click) returns to the fit, the wheel zooms by kZoomStep. Each change
    // of the view draws.
    void StartPan(CPoint point);
    void EndPan() { m_bDragging = false; }
    void PanTo(CPoint point);
    void ResetView();
    void Wheel(short zDelta);

    // The point (in the client coordinates of parent, the control's dialog) is on the control.
    bool Contains(const CWnd& parent, CPoint point) const;

    double Zoom() const { return m_dZoom; }
    CPoint Pan() const { return CPoint(m_nPanX, m_nPanY); }
    size_t PickedCount() const { return m_shown.size(); }

private:
    void Fit(RectF bounds);
    void TakeOwnerList();

    CCustWnd& m_wnd;
    const std::vector<tagFileItem>& m_items;
    CParaMgr* m_pParaMgr = nullptr;
    std::vector<CBaseShape*> m_shown;
    // Every item's shapes: the shapes' owner list while they are drawn here.
    std::vector<CBaseShape*> m_allShapes;
    double m_dZoom = 1.0;
    int m_nPanX = 0;
    int m_nPanY = 0;
    bool m_bDragging = false;
    CPoint m_lastPoint;
};

// The rectangle union of the host's drawing library (x, y, width, height with the y axis up):
// result takes the union of a and b, a thin rectangle counting as one of 0.000001 width or
// height and an empty one as nothing. Returns whether result is non-empty.
bool UnionShapeRect(RectF& result, RectF a, RectF b);
// Adds every shape's rectangle to result with UnionShapeRect; null shapes are skipped.
void UnionShapeRects(RectF& result, const std::vector<CBaseShape*>& shapes);
