// Plane geometry of the simulated host's shapes: outlines as polylines in document units with
// Y growing upwards, bounds, hatch lines and a small stroke font for text shapes.
#pragma once

#include <string>
#include <vector>

#include "host/PathData.h"
#include "host/RectF.h"

namespace sim {

using Points = std::vector<tagPathPoint>;

// The closed outline of a rectangle (X, Y top-left, Y upwards): four corners, counter-clockwise.
Points RectCorners(const RectF& rect);

// A closed polyline of `segments` points on the ellipse.
Points EllipsePoints(const tagPathPoint& center, double rx, double ry, int segments = 72);

// Bounds of every point of the paths; an empty rectangle at (0, 0) when there is none.
RectF PathBounds(const std::vector<tagPathData>& paths);

// Union of two rectangles; an empty (0 x 0 at the origin) one counts as nothing.
RectF UnionRect(const RectF& a, const RectF& b, bool aEmpty);

// Horizontal hatch lines at `spacing` inside the closed polygons (even-odd rule), as two-point
// paths. A spacing that is not positive gives no lines.
std::vector<Points> HatchLines(const std::vector<Points>& polygons, double spacing);

// The strokes of `text` in a simple stroke font: glyph cells are 0.6 x height wide, the base
// line starts at `origin`. Characters without a glyph are drawn as a small box.
std::vector<Points> StrokeText(const std::wstring& text, const tagPathPoint& origin, double height);

// Width of `text` in the stroke font.
double StrokeTextWidth(const std::wstring& text, double height);

}  // namespace sim
