#include "platform/windows/Draw.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/text/FileSystem.h"

namespace {

constexpr int kMaxSide = 16384;

void SetSourceColor(cairo_t* context, uint32_t color) {
    cairo_set_source_rgba(context, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                          (color & 0xFF) / 255.0, ((color >> 24) & 0xFF) / 255.0);
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

bool IsFinite(DrawPoint point) {
    return std::isfinite(point.x) && std::isfinite(point.y);
}

// cairo keeps premultiplied colours; callers see straight ones.
uint32_t Unpremultiply(uint32_t value) {
    const uint32_t alpha = value >> 24;
    if (alpha == 0) {
        return 0;
    }
    auto channel = [&](int shift) {
        return std::min<uint32_t>(255, (((value >> shift) & 0xFF) * 255 + alpha / 2) / alpha);
    };
    return MakeArgb(channel(16), channel(8), channel(0), alpha);
}

}  // namespace

DrawTransform DrawTransform::Fit(const DrawRect& world, int width, int height, double margin,
                                 bool flipY) {
    const double worldWidth = std::abs(world.right - world.left);
    const double worldHeight = std::abs(world.bottom - world.top);
    // Pixel centres run from 0 to width - 1.
    const double usableWidth = std::max(1.0, width - 1 - 2 * margin);
    const double usableHeight = std::max(1.0, height - 1 - 2 * margin);
    // An empty world (one point, or a line) is drawn at scale 1 instead of dividing by zero.
    double scale = 1.0;
    if (worldWidth > 0 && worldHeight > 0) {
        scale = std::min(usableWidth / worldWidth, usableHeight / worldHeight);
    } else if (worldWidth > 0) {
        scale = usableWidth / worldWidth;
    } else if (worldHeight > 0) {
        scale = usableHeight / worldHeight;
    }
    const double centerX = (world.left + world.right) / 2;
    const double centerY = (world.top + world.bottom) / 2;
    const double sy = flipY ? -scale : scale;
    return Translate(-centerX, -centerY)
        .Then(Scale(scale, sy))
        .Then(Translate((width - 1) / 2.0, (height - 1) / 2.0));
}

DrawTransform DrawTransform::Then(const DrawTransform& next) const {
    DrawTransform result;
    result.m11 = m11 * next.m11 + m12 * next.m21;
    result.m12 = m11 * next.m12 + m12 * next.m22;
    result.m21 = m21 * next.m11 + m22 * next.m21;
    result.m22 = m21 * next.m12 + m22 * next.m22;
    result.dx = dx * next.m11 + dy * next.m21 + next.dx;
    result.dy = dx * next.m12 + dy * next.m22 + next.dy;
    return result;
}

DrawPoint DrawTransform::Apply(DrawPoint point) const {
    return {m11 * point.x + m21 * point.y + dx, m12 * point.x + m22 * point.y + dy};
}

CDrawSurface::CDrawSurface(int width, int height) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        return;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    m_surface = surface;
    m_context = cairo_create(surface);
    m_width = width;
    m_height = height;
    cairo_set_antialias(m_context, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_cap(m_context, CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(m_context, CAIRO_LINE_JOIN_MITER);
}

CDrawSurface::~CDrawSurface() {
    if (m_context)
        cairo_destroy(m_context);
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

void CDrawSurface::Clear(uint32_t color) {
    if (!IsValid())
        return;
    cairo_save(m_context);
    cairo_set_operator(m_context, CAIRO_OPERATOR_SOURCE);
    SetSourceColor(m_context, color);
    cairo_paint(m_context);
    cairo_restore(m_context);
}

void CDrawSurface::Polyline(const std::vector<DrawPoint>& points) {
    StrokePath(points, false);
}

void CDrawSurface::Rectangle(const DrawRect& rect) {
    StrokePath({{rect.left, rect.top},
                {rect.right, rect.top},
                {rect.right, rect.bottom},
                {rect.left, rect.bottom}},
               true);
}

void CDrawSurface::FillRectangle(const DrawRect& rect, uint32_t color) {
    if (!IsValid())
        return;
    const DrawPoint corners[4] = {
        m_transform.Apply({rect.left, rect.top}), m_transform.Apply({rect.right, rect.top}),
        m_transform.Apply({rect.right, rect.bottom}), m_transform.Apply({rect.left, rect.bottom})};
    for (const DrawPoint& corner : corners) {
        if (!IsFinite(corner))
            return;
    }
    // In cairo's space pixel x spans [x, x + 1): a path from left to right covers the pixels
    // left .. right - 1.
    cairo_new_path(m_context);
    for (const DrawPoint& corner : corners) {
        cairo_line_to(m_context, corner.x, corner.y);
    }
    cairo_close_path(m_context);
    SetSourceColor(m_context, color);
    cairo_fill(m_context);
}

void CDrawSurface::StrokePath(const std::vector<DrawPoint>& points, bool closed) {
    if (!IsValid() || points.empty())
        return;
    cairo_new_path(m_context);
    for (const DrawPoint& point : points) {
        const DrawPoint pixel = m_transform.Apply(point);
        if (!IsFinite(pixel)) {
            cairo_new_path(m_context);
            return;
        }
        // The point (x, y) is the centre of pixel (x, y), whose cairo centre is x + 0.5.
        cairo_line_to(m_context, pixel.x + 0.5, pixel.y + 0.5);
    }
    if (closed)
        cairo_close_path(m_context);
    // NaN and infinite widths draw as hairlines too.
    const double width = std::isfinite(m_pen.width) ? std::clamp(m_pen.width, 1.0, 4096.0) : 1.0;
    cairo_set_line_width(m_context, width);
    if (m_pen.style == PenStyle::Dot) {
        // Zero-length dashes with square caps: dots of the pen's width, one width apart.
        const double dashes[2] = {0.0, 2 * width};
        cairo_set_dash(m_context, dashes, 2, 0);
    } else {
        cairo_set_dash(m_context, nullptr, 0, 0);
    }
    SetSourceColor(m_context, m_pen.color);
    cairo_stroke(m_context);
}

uint32_t CDrawSurface::GetPixel(int x, int y) const {
    if (!IsValid() || x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return 0;
    }
    cairo_surface_flush(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    return Unpremultiply(*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4));
}

std::string CDrawSurface::GetRawBytes() const {
    if (!IsValid()) {
        return {};
    }
    cairo_surface_flush(m_surface);
    const auto* data = reinterpret_cast<const char*>(cairo_image_surface_get_data(m_surface));
    return std::string(data, static_cast<size_t>(cairo_image_surface_get_stride(m_surface)) *
                                 static_cast<size_t>(m_height));
}

std::vector<uint32_t> CDrawSurface::GetPixels() const {
    std::vector<uint32_t> pixels;
    if (!IsValid()) {
        return pixels;
    }
    cairo_surface_flush(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    pixels.reserve(static_cast<size_t>(m_width) * static_cast<size_t>(m_height));
    for (int y = 0; y < m_height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < m_width; ++x) {
            pixels.push_back(Unpremultiply(row[x]));
        }
    }
    return pixels;
}

bool CDrawSurface::EncodePng(std::string& bytes) const {
    bytes.clear();
    if (!IsValid())
        return false;
    cairo_surface_flush(m_surface);
    if (cairo_surface_write_to_png_stream(m_surface, AppendBytes, &bytes) != CAIRO_STATUS_SUCCESS) {
        bytes.clear();
        return false;
    }
    return true;
}

bool CDrawSurface::SavePng(const CString& path) const {
    std::string bytes;
    return EncodePng(bytes) && WriteFileAtomic(path, bytes);
}
