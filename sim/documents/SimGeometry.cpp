#include "sim/documents/SimGeometry.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <map>

namespace sim {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kAdvance = 0.6;  // glyph cell width per unit of height
constexpr double kGlyphWidth = 0.45;

// Glyphs on a grid of 2 x 4 units: x 0..2, y 0..4 (base line y = 0). Each stroke is a string
// of digit pairs "xy", joined in order; strokes are separated by spaces.
const std::map<wchar_t, const char*>& Glyphs() {
    static const std::map<wchar_t, const char*> kGlyphs = {
        {L'0', "0020240400 0024"},
        {L'1', "031410 0020"},
        {L'2', "042422020020"},
        {L'3', "04242000 0222"},
        {L'4', "040222 2420"},
        {L'5', "240402222000"},
        {L'6', "240400202202"},
        {L'7', "042420"},
        {L'8', "0004242000 0222"},
        {L'9', "002024040222"},
        {L'A', "0003142320 0222"},
        {L'B', "000414231202 12211000"},
        {L'C', "24040020"},
        {L'D', "00041423211000"},
        {L'E', "24040020 0212"},
        {L'F', "240400 0212"},
        {L'G', "240400202212"},
        {L'H', "0004 2024 0222"},
        {L'I', "0424 1410 0020"},
        {L'J', "2420100001"},
        {L'K', "0004 240220"},
        {L'L', "040020"},
        {L'M', "0004122420"},
        {L'N', "00042024"},
        {L'O', "0004242000"},
        {L'P', "0004242202"},
        {L'Q', "0004242000 1120"},
        {L'R', "0004242202 1220"},
        {L'S', "240402222000"},
        {L'T', "0424 1410"},
        {L'U', "04002024"},
        {L'V', "041024"},
        {L'W', "0400122024"},
        {L'X', "0024 0420"},
        {L'Y', "0412 2412 1210"},
        {L'Z', "04240020"},
        {L'-', "0222"},
        {L'+', "0222 1113"},
        {L'.', "1011"},
        {L':', "1111 1313"},
        {L'/', "0024"},
        {L'_', "0020"},
        {L'=', "0121 0323"},
    };
    return kGlyphs;
}

Points BoxGlyph(double x, double y, double unit) {
    return {{x, y}, {x + 2 * unit, y}, {x + 2 * unit, y + 4 * unit}, {x, y + 4 * unit}, {x, y}};
}

}  // namespace

Points RectCorners(const RectF& r) {
    const double bottom = r.Y - r.Height;
    return {{r.X, bottom}, {r.X + r.Width, bottom}, {r.X + r.Width, r.Y}, {r.X, r.Y}};
}

Points EllipsePoints(const tagPathPoint& c, double rx, double ry, int segments) {
    Points points;
    for (int i = 0; i < segments; ++i) {
        const double a = 2 * kPi * i / segments;
        points.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    }
    return points;
}

RectF PathBounds(const std::vector<tagPathData>& paths) {
    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const tagPathData& path : paths) {
        for (const tagPathPoint& p : path.m_points) {
            if (!any) {
                minX = maxX = p.x;
                minY = maxY = p.y;
                any = true;
            }
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    if (!any)
        return RectF{};
    return RectF{minX, maxY, maxX - minX, maxY - minY};
}

RectF UnionRect(const RectF& a, const RectF& b, bool aEmpty) {
    if (aEmpty)
        return b;
    const double left = std::min(a.X, b.X);
    const double top = std::max(a.Y, b.Y);
    const double right = std::max(a.X + a.Width, b.X + b.Width);
    const double bottom = std::min(a.Y - a.Height, b.Y - b.Height);
    return RectF{left, top, right - left, top - bottom};
}

std::vector<Points> HatchLines(const std::vector<Points>& polygons, double spacing) {
    std::vector<Points> lines;
    if (!(spacing > 0))
        return lines;
    double minY = 0, maxY = 0;
    bool any = false;
    for (const Points& polygon : polygons) {
        for (const tagPathPoint& p : polygon) {
            minY = any ? std::min(minY, p.y) : p.y;
            maxY = any ? std::max(maxY, p.y) : p.y;
            any = true;
        }
    }
    if (!any)
        return lines;
    // A hatch finer than a thousandth of the shape's height would only make the sim slow. The
    // lines are counted, not stepped by adding the spacing: far from the origin an added
    // spacing can be lost to rounding and the loop would never end.
    constexpr int kMaxHatchLines = 1000;
    spacing = std::max(spacing, (maxY - minY) / kMaxHatchLines);
    const double span = (maxY - minY) / spacing;
    const int count =
        std::isfinite(span) ? static_cast<int>(std::min<double>(span + 1, kMaxHatchLines + 1)) : 0;
    for (int line = 0; line < count; ++line) {
        const double y = minY + spacing * (line + 0.5);
        if (!(y < maxY))
            break;
        std::vector<double> xs;
        for (const Points& polygon : polygons) {
            for (size_t i = 0; i < polygon.size(); ++i) {
                const tagPathPoint& a = polygon[i];
                const tagPathPoint& b = polygon[(i + 1) % polygon.size()];
                if ((a.y <= y) == (b.y <= y))
                    continue;
                xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
            }
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            lines.push_back({{xs[i], y}, {xs[i + 1], y}});
    }
    return lines;
}

std::vector<Points> StrokeText(const std::wstring& text, const tagPathPoint& origin,
                               double height) {
    std::vector<Points> strokes;
    const double unit = height / 4 * (kGlyphWidth / 0.5);
    double x = origin.x;
    for (wchar_t ch : text) {
        const wchar_t upper = static_cast<wchar_t>(std::towupper(ch));
        if (ch != L' ') {
            const auto it = Glyphs().find(upper);
            if (it == Glyphs().end()) {
                strokes.push_back(BoxGlyph(x, origin.y, unit));
            } else {
                Points stroke;
                for (const char* s = it->second;; ++s) {
                    if (*s == ' ' || *s == '\0') {
                        if (stroke.size() > 1)
                            strokes.push_back(stroke);
                        stroke.clear();
                        if (*s == '\0')
                            break;
                        continue;
                    }
                    const double gx = (s[0] - '0') * unit;
                    const double gy = (s[1] - '0') * height / 4;
                    stroke.push_back({x + gx, origin.y + gy});
                    ++s;
                }
            }
        }
        x += kAdvance * height;
    }
    return strokes;
}

double StrokeTextWidth(const std::wstring& text, double height) {
    if (text.empty())
        return 0;
    return kAdvance * height * (text.size() - 1) + kGlyphWidth * height;
}

}  // namespace sim
