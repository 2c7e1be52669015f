#include "platform/windows/Draw.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/text/FileSystem.h"

namespace {

constexpr int kMaxSide = 16384;
// cairo's default miter limit: a miter reaches at most ten half-widths from its corner.
constexpr double kMiterLimit = 10;
// How far cairo's fixed point (1/256 pixel) can turn a segment, times its length, with room.
constexpr double kPlacement = 0.01;
// Segments shorter than this have too uncertain a direction to bound their corners' miters.
constexpr double kShortestSure = 0.125;
// Beyond this many pixels cairo's fixed point no longer holds a coordinate, and where such a
// stroke lands is not worth predicting: it is drawn, never skipped.
constexpr double kPredictableRange = 1 << 20;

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

// NaN and infinite widths draw as hairlines too.
double PenWidth(const DrawPen& pen) {
    return std::isfinite(pen.width) ? std::clamp(pen.width, 1.0, 4096.0) : 1.0;
}

void ApplyPen(cairo_t* context, const DrawPen& pen) {
    const double width = PenWidth(pen);
    cairo_set_line_width(context, width);
    if (pen.style == PenStyle::Dot) {
        // Zero-length dashes with square caps: dots of the pen's width, one width apart.
        const double dashes[2] = {0.0, 2 * width};
        cairo_set_dash(context, dashes, 2, 0);
    } else {
        cairo_set_dash(context, nullptr, 0, 0);
    }
    SetSourceColor(context, pen.color);
}

// How far a stroke can reach beyond its points' bounds, in pixels: a square cap's corner, and
// at each corner the miter, drawn up to the limit and bevelled beyond. The sharpest corner
// counts, bounded for where cairo's fixed point puts the points; a corner between segments
// too short for that counts at the limit.
double StrokeReach(const std::vector<DrawPoint>& points, bool closed, const DrawPen& pen) {
    const double half = PenWidth(pen) / 2;
    const double longest = kMiterLimit * half + 1;
    const size_t count = points.size();
    if (pen.style != PenStyle::Solid || count < 2)
        return longest;
    // The cosine of the interior angle at the sharpest corner, rounded up.
    double sharpest = -1;
    DrawPoint firstDirection, lastDirection;
    double firstError = 0, lastError = 0;
    const size_t segments = closed ? count : count - 1;
    for (size_t i = 0; i < segments; ++i) {
        const DrawPoint& from = points[i];
        const DrawPoint& to = points[(i + 1) % count];
        const double dx = to.x - from.x, dy = to.y - from.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (!(length >= kShortestSure))
            return longest;
        const DrawPoint direction{dx / length, dy / length};
        const double error = kPlacement / length;
        if (i == 0) {
            firstDirection = direction;
            firstError = error;
        } else {
            const double e = error + lastError;
            const double cosine = -(lastDirection.x * direction.x + lastDirection.y * direction.y);
            const double sine =
                std::abs(lastDirection.x * direction.y - lastDirection.y * direction.x);
            sharpest = std::max(sharpest, cosine + std::abs(cosine) * e * e / 2 + e * sine);
        }
        lastDirection = direction;
        lastError = error;
    }
    if (closed) {
        const double e = firstError + lastError;
        const double cosine =
            -(lastDirection.x * firstDirection.x + lastDirection.y * firstDirection.y);
        const double sine =
            std::abs(lastDirection.x * firstDirection.y - lastDirection.y * firstDirection.x);
        sharpest = std::max(sharpest, cosine + std::abs(cosine) * e * e / 2 + e * sine);
    }
    // A miter is 1 / sin(angle / 2) half-widths long, and sin²(angle / 2) = (1 - cos) / 2.
    if (sharpest >= 1 - 2 / (kMiterLimit * kMiterLimit))
        return longest;
    const double miter = std::sqrt(2 / (1 - sharpest));
    return half * std::max(std::sqrt(2.0), miter) + 1;
}

// Pixels without anti-aliasing, as GDI draws.
void ConfigureContext(cairo_t* context) {
    cairo_set_antialias(context, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_cap(context, CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(context, CAIRO_LINE_JOIN_MITER);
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
    ConfigureContext(m_context);
}

CDrawSurface::~CDrawSurface() {
    if (m_layerContext)
        cairo_destroy(m_layerContext);
    if (m_layer)
        cairo_surface_destroy(m_layer);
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
    m_pixels.clear();
    for (const DrawPoint& point : points) {
        const DrawPoint pixel = m_transform.Apply(point);
        if (!IsFinite(pixel))
            return;
        // The point (x, y) is the centre of pixel (x, y), whose cairo centre is x + 0.5.
        m_pixels.push_back({pixel.x + 0.5, pixel.y + 0.5});
    }
    cairo_t* context = m_context;
    if (m_frontToBack) {
        double left = m_pixels[0].x, right = left, top = m_pixels[0].y, bottom = top;
        for (const DrawPoint& pixel : m_pixels) {
            left = std::min(left, pixel.x);
            right = std::max(right, pixel.x);
            top = std::min(top, pixel.y);
            bottom = std::max(bottom, pixel.y);
        }
        const double reach = StrokeReach(m_pixels, closed, m_pen);
        if (IsHidden(left - reach, top - reach, right + reach, bottom + reach))
            return;
        context = m_layerContext;
    }
    cairo_new_path(context);
    for (const DrawPoint& pixel : m_pixels)
        cairo_line_to(context, pixel.x, pixel.y);
    if (closed)
        cairo_close_path(context);
    ApplyPen(context, m_pen);
    cairo_stroke(context);
}

bool CDrawSurface::BeginFrontToBack() {
    if (!IsValid() || m_frontToBack)
        return false;
    if (m_layer == nullptr) {
        m_layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height);
        m_layerContext = cairo_create(m_layer);
        ConfigureContext(m_layerContext);
        // A stroke lands only where the layer is still clear: under what is already there.
        cairo_set_operator(m_layerContext, CAIRO_OPERATOR_DEST_OVER);
        if (cairo_status(m_layerContext) != CAIRO_STATUS_SUCCESS) {
            cairo_destroy(m_layerContext);
            cairo_surface_destroy(m_layer);
            m_layerContext = nullptr;
            m_layer = nullptr;
            return false;
        }
    } else {
        cairo_save(m_layerContext);
        cairo_set_operator(m_layerContext, CAIRO_OPERATOR_CLEAR);
        cairo_paint(m_layerContext);
        cairo_restore(m_layerContext);
    }
    m_frontToBack = true;
    return true;
}

void CDrawSurface::EndFrontToBack() {
    if (!m_frontToBack)
        return;
    m_frontToBack = false;
    cairo_surface_flush(m_layer);
    cairo_save(m_context);
    cairo_set_source_surface(m_context, m_layer, 0, 0);
    cairo_paint(m_context);
    cairo_restore(m_context);
}

// Whether every pixel whose centre lies in the rectangle (in cairo's space) is opaque in the
// layer, so that nothing stroked there can show. Off the surface counts as hidden.
bool CDrawSurface::IsHidden(double left, double top, double right, double bottom) const {
    if (!(std::abs(left) < kPredictableRange && std::abs(right) < kPredictableRange &&
          std::abs(top) < kPredictableRange && std::abs(bottom) < kPredictableRange)) {
        return false;
    }
    const int x0 = std::max(0, static_cast<int>(std::floor(left)));
    const int x1 = std::min(m_width - 1, static_cast<int>(std::ceil(right)));
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    const int y1 = std::min(m_height - 1, static_cast<int>(std::ceil(bottom)));
    cairo_surface_flush(m_layer);
    const unsigned char* data = cairo_image_surface_get_data(m_layer);
    const int stride = cairo_image_surface_get_stride(m_layer);
    for (int y = y0; y <= y1; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        // A row at a time without a branch per pixel: opaque pixels keep every alpha bit set.
        uint32_t all = 0xFF000000;
        for (int x = x0; x <= x1; ++x)
            all &= row[x];
        if ((all >> 24) != 0xFF)
            return false;
    }
    return true;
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
