#pragma once
// A drawing surface: a 32-bit ARGB bitmap with a world transform and pens, drawing polylines
// and rectangles without anti-aliasing (as GDI draws), exportable as PNG. Used for the
// multi-file preview and the pen colour swatches.
//
// Colours are 0xAARRGGBB values; ArgbFromColorRef converts a Windows COLORREF (0x00BBGGRR).
// Coordinates given to drawing calls are world coordinates; the transform maps them to pixels,
// where the point (x, y) is the centre of pixel column x, row y. Pen widths are in pixels,
// whatever the transform. A surface is used by one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/CString.h"

// cairo's surface and context, kept out of this header.
struct _cairo_surface;
struct _cairo;

struct DrawPoint {
    double x = 0;
    double y = 0;
};

struct DrawRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

constexpr uint32_t MakeArgb(unsigned red, unsigned green, unsigned blue, unsigned alpha = 255) {
    return (alpha & 0xFF) << 24 | (red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF);
}
// An opaque colour from a COLORREF (0x00BBGGRR).
constexpr uint32_t ArgbFromColorRef(uint32_t colorRef) {
    return MakeArgb(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

enum class PenStyle { Solid, Dot };

// A pen's width is in pixels; anything under one pixel (a hairline, such as a width of 0.01
// world units at a small scale) draws one pixel wide. A width given in world units becomes
// pixels by multiplying it with the transform's scale.
struct DrawPen {
    uint32_t color = MakeArgb(0, 0, 0);
    double width = 1;
    PenStyle style = PenStyle::Solid;
};

// The affine map from world to pixels: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
struct DrawTransform {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

    static DrawTransform Scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static DrawTransform Translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    // The uniform scale that fits world into a width x height surface with margin pixels on
    // every side, centred; with flipY the world's y axis points up.
    static DrawTransform Fit(const DrawRect& world, int width, int height, double margin,
                             bool flipY);

    // This transform followed by next.
    DrawTransform Then(const DrawTransform& next) const;
    DrawPoint Apply(DrawPoint point) const;
};

class CDrawSurface {
public:
    // A surface of width x height pixels, transparent. Sizes outside 1..16384 make an invalid
    // surface on which every call does nothing (and exports fail).
    CDrawSurface(int width, int height);
    ~CDrawSurface();
    CDrawSurface(const CDrawSurface&) = delete;
    CDrawSurface& operator=(const CDrawSurface&) = delete;

    bool IsValid() const { return m_surface != nullptr; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    void SetTransform(const DrawTransform& transform) { m_transform = transform; }
    const DrawTransform& GetTransform() const { return m_transform; }
    void SetPen(const DrawPen& pen) { m_pen = pen; }

    // Sets every pixel to color, whatever the transform.
    void Clear(uint32_t color);
    // Connects the points with the pen; both end points are drawn.
    void Polyline(const std::vector<DrawPoint>& points);
    // The outline through the rectangle's four corners, with the pen.
    void Rectangle(const DrawRect& rect);
    // Drawing front to back, for many overlapping strokes: between these calls Polyline and
    // Rectangle are given topmost first, and each goes under what was given before it. A
    // stroke lying wholly under opaque pixels already given is skipped. With opaque pens the
    // pixels are exactly those of giving the same strokes back to front without these calls.
    // False when the layer for it cannot be made, or one is under way: strokes are then drawn
    // as given.
    bool BeginFrontToBack();
    void EndFrontToBack();
    // Fills the rectangle, right and bottom edges excluded (as FillRect does).
    void FillRectangle(const DrawRect& rect, uint32_t color);

    // The colour of one pixel (0 outside the surface).
    uint32_t GetPixel(int x, int y) const;
    // Every pixel's colour, row by row from the top (empty for an invalid surface).
    std::vector<uint32_t> GetPixels() const;
    // The pixels as the surface keeps them (premultiplied, rows padded): equal for equal
    // drawings, and much cheaper than GetPixels for telling whether a drawing changed.
    std::string GetRawBytes() const;
    // The image as PNG: to bytes, or to a file (written atomically). False on failure.
    bool EncodePng(std::string& bytes) const;
    bool SavePng(const CString& path) const;

private:
    void StrokePath(const std::vector<DrawPoint>& points, bool closed);
    bool IsHidden(double left, double top, double right, double bottom) const;

    int m_width = 0;
    int m_height = 0;
    _cairo_surface* m_surface = nullptr;
    _cairo* m_context = nullptr;
    DrawTransform m_transform;
    DrawPen m_pen;
    // The strokes given front to back, until they are put over the surface.
    _cairo_surface* m_layer = nullptr;
    _cairo* m_layerContext = nullptr;
    bool m_frontToBack = false;
    std::vector<DrawPoint> m_pixels;  // a path's points in cairo's space, kept for its capacity
};
