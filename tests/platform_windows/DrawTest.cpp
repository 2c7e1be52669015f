/*
 * Checks the drawing surface pixel by pixel. Small drawings are turned into text pictures and
 * compared with expected ones, covering pens, fills, outlines and transforms. A second group draws
 * the same strokes twice, once in order and once reversed between BeginFrontToBack and
 * EndFrontToBack, and requires identical raw bytes. The rest covers fitting a world into a
 * surface, PNG output and surfaces with an unusable size.
 */
#include "platform/windows/Draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "tests/platform_text/TempFolder.h"

namespace {

constexpr uint32_t kWhite = MakeArgb(255, 255, 255);
constexpr uint32_t kRed = MakeArgb(255, 0, 0);

// The surface as text, one character per pixel: '#' for color, '.' for white, '?' otherwise.
std::string Picture(const CDrawSurface& surface, uint32_t color) {
    std::string picture;
    for (int y = 0; y < surface.GetHeight(); ++y) {
        for (int x = 0; x < surface.GetWidth(); ++x) {
            const uint32_t pixel = surface.GetPixel(x, y);
            // The color is tested before white, and '?' exposes any blended or stray pixel, so a
            // matching picture also proves there was no antialiasing.
            picture += pixel == color ? '#' : pixel == kWhite ? '.' : '?';
        }
        picture += '\n';
    }
    return picture;
}

TEST(Draw, PolylineLightsTheExactPixels) {
    CDrawSurface surface(8, 5);
    surface.Clear(kWhite);
    surface.SetPen({kRed, 1, PenStyle::Solid});
    // Whole coordinates name pixels and both ends are lit: x from 1 to 6 gives six pixels, and the
    // corner at (6, 1) belongs to both segments.
    surface.Polyline({{1, 1}, {6, 1}, {6, 3}});
    EXPECT_EQ(Picture(surface, kRed),
              "........\n"
              ".######.\n"
              "......#.\n"
              "......#.\n"
              "........\n");
}

TEST(Draw, PenWidthsArePixelsWithHairlinesAtLeastOne) {
    // With width 3 the caps add 1.5 at either end, so a line from x = 1 to 3 fills columns 0 to 4,
    // and rows 1 to 3 around y = 2.
    struct Case {
        double width;
        const char* picture;
    };
    const Case cases[] = {
        {0.01, ".....\n.....\n.###.\n.....\n.....\n"},
        {3, ".....\n#####\n#####\n#####\n.....\n"},  // square caps: half a width longer
    };
    for (const Case& c : cases) {
        CDrawSurface surface(5, 5);
        surface.Clear(kWhite);
        surface.SetPen({kRed, c.width, PenStyle::Solid});
        surface.Polyline({{1, 2}, {3, 2}});
        EXPECT_EQ(Picture(surface, kRed), c.picture) << "width " << c.width;
        const std::vector<uint32_t> pixels = surface.GetPixels();
        ASSERT_EQ(pixels.size(), 25u);
        // Pixels are stored row by row, so index 2 * 5 + 1 is x = 1, y = 2, which both widths
        // cover.
        EXPECT_EQ(pixels[2 * 5 + 1], kRed);
        EXPECT_EQ(pixels[0], kWhite);
    }
}

TEST(Draw, WorldTransformFlipsAndScales) {
    // World units of 2 pixels, y up, origin at the bottom-left pixel.
    CDrawSurface surface(6, 6);
    surface.Clear(kWhite);
    // The scale applies first: (0, 2) becomes (0, -4) and then (0, 1), while (2, 0) ends at (4,
    // 5). Translating first would send the drawing off the surface.
    surface.SetTransform(DrawTransform::Scale(2, -2).Then(DrawTransform::Translate(0, 5)));
    // A COLORREF holds red in its lowest byte, unlike the ARGB value. The width of 1 stays one
    // pixel although the transform doubles lengths.
    surface.SetPen({ArgbFromColorRef(0x000000FF), 1, PenStyle::Solid});  // COLORREF red
    surface.Polyline({{0, 0}, {2, 0}});
    surface.Polyline({{0, 1}, {0, 2}});
    EXPECT_EQ(Picture(surface, kRed),
              "......\n"
              "#.....\n"
              "#.....\n"
              "#.....\n"
              "......\n"
              "#####.\n");
}

TEST(Draw, RectanglesDottedPensAndFills) {
    CDrawSurface surface(7, 5);
    surface.Clear(kWhite);
    surface.FillRectangle({1, 1, 4, 3}, kRed);  // right and bottom excluded
    EXPECT_EQ(Picture(surface, kRed),
              ".......\n"
              ".###...\n"
              ".###...\n"
              ".......\n"
              ".......\n");
    surface.Clear(kWhite);
    surface.SetPen({kRed, 1, PenStyle::Solid});
    // Unlike the fill, the outline includes its right and bottom edges, so 6 and 4 reach the last
    // column and row of the 7 x 5 surface.
    surface.Rectangle({0, 0, 6, 4});
    EXPECT_EQ(Picture(surface, kRed),
              "#######\n"
              "#.....#\n"
              "#.....#\n"
              "#.....#\n"
              "#######\n");
    surface.Clear(kWhite);
    surface.SetPen({kRed, 1, PenStyle::Dot});
    // Dots alternate one pixel on and one off, starting lit at the first point: x = 0, 2, 4 and 6.
    surface.Polyline({{0, 2}, {6, 2}});
    EXPECT_EQ(Picture(surface, kRed),
              ".......\n"
              ".......\n"
              "#.#.#.#\n"
              ".......\n"
              ".......\n");
}

// One stroke of a drawing: a polyline, or a rectangle's outline when rectangle is set.
struct Stroke {
    DrawPen pen;
    // For a rectangle the first two points are opposite corners, so it needs at least two; a
    // polyline may have none.
    std::vector<DrawPoint> points;
    bool rectangle = false;
};

void Give(CDrawSurface& surface, const Stroke& stroke) {
    surface.SetPen(stroke.pen);
    if (stroke.rectangle) {
        surface.Rectangle(
            {stroke.points[0].x, stroke.points[0].y, stroke.points[1].x, stroke.points[1].y});
    } else {
        surface.Polyline(stroke.points);
    }
}

// How many pixels of two drawings of one size differ.
int DifferentPixels(const std::string& one, const std::string& other) {
    // A size mismatch gives -1, which can't pass for the 0 the callers expect.
    if (one.size() != other.size())
        return -1;
    // Steps through four bytes at a time, one pixel, so a pixel that differs in several channels
    // counts once.
    int different = 0;
    for (size_t i = 0; i < one.size(); i += 4)
        different += one.compare(i, 4, other, i, 4) != 0;
    return different;
}

// The number of pixels that differ between the drawing given back to front as usual and given
// front to back.
int FrontToBackDifference(const std::vector<Stroke>& strokes, int width, int height,
                          const DrawTransform& transform) {
    CDrawSurface usual(width, height);
    CDrawSurface reversed(width, height);
    for (CDrawSurface* surface : {&usual, &reversed}) {
        surface->Clear(kWhite);
        // Painted before the transform is set, so it covers the upper left quarter in plain
        // pixels. Strokes then cross both grey and white, which shows whether the existing
        // background survives the reversed drawing.
        surface->FillRectangle({0, 0, width / 2.0, height / 2.0}, MakeArgb(200, 200, 200));
        surface->SetTransform(transform);
    }
    for (const Stroke& stroke : strokes)
        Give(usual, stroke);
    // The backdrop is already down at this point; strokes given from here on must not cover those
    // given earlier in the same bracket.
    reversed.BeginFrontToBack();
    for (auto stroke = strokes.rbegin(); stroke != strokes.rend(); ++stroke)
        Give(reversed, *stroke);
    // Closes the bracket before the bytes are read for the comparison.
    reversed.EndFrontToBack();
    return DifferentPixels(usual.GetRawBytes(), reversed.GetRawBytes());
}

TEST(Draw, FrontToBackGivesTheSamePixels) {
    constexpr uint32_t kBlue = MakeArgb(0, 0, 255);
    constexpr uint32_t kGreen = MakeArgb(0, 170, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const DrawPen red{kRed, 1, PenStyle::Solid};
    const DrawPen blue{kBlue, 1, PenStyle::Solid};
    struct Case {
        const char* name;
        std::vector<Stroke> strokes;
    };
    // In the miter limit case the arms are 10 long with half-height h, so the miter ratio is
    // sqrt(100 + h * h) / h: about 9.90 for h = 1.015 and 10.15 for h = 0.99. The two strokes lie
    // on either side of 10.
    const std::vector<Case> cases = {
        {"crossing colours",
         {{red, {{1, 1}, {18, 12}}}, {blue, {{1, 12}, {18, 1}}}, {red, {{9, 0}, {9, 13}}}}},
        {"one colour over itself",
         {{red, {{2, 2}, {17, 2}, {17, 11}, {2, 2}}}, {red, {{2, 11}, {17, 2}, {9, 0.3}}}}},
        {"dots over and under solid lines",
         {{{kGreen, 1, PenStyle::Dot}, {{0, 6}, {19, 6}}},
          {blue, {{0, 6.4}, {19, 5.6}}},
          {{kRed, 2, PenStyle::Dot}, {{3, 0}, {3, 13}}},
          {{kBlue, 1, PenStyle::Dot}, {{1, 1}, {18, 12}}, true}}},
        {"wide pens and sharp miters beyond the points",
         {{{kGreen, 3, PenStyle::Solid}, {{2, 11}, {10, 2.5}, {18, 11}}},
          {{kRed, 0.01, PenStyle::Solid}, {{1, 4}, {19, 4.5}}},
          {{kBlue, 2, PenStyle::Solid}, {{4, 12}, {10, 1}, {10.6, 12}}}}},
        {"a stroke wholly under a later wide one",
         {{red, {{5, 5}, {14, 7}}},
          {{kGreen, 9, PenStyle::Solid}, {{3, 6}, {16, 6}}},
          {blue, {{4, 6}, {15, 6}}}}},
        // Only the miters' tips reach out from under the wide green stroke.
        {"a miter reaching out from under a later wide stroke",
         {{{kRed, 2, PenStyle::Solid}, {{2, 4.8}, {12, 6}, {2, 7.2}}},
          {{kGreen, 16, PenStyle::Solid}, {{-8, 6}, {7.6, 6}}}}},
        {"miters just inside and beyond the limit",
         {{{kRed, 1, PenStyle::Solid}, {{2, 6 - 1.015}, {12, 6}, {2, 6 + 1.015}}},
          {{kBlue, 1, PenStyle::Solid}, {{2, 6 - 0.99}, {12, 6}, {2, 6 + 0.99}}},
          {{kBlue, 1, PenStyle::Solid}, {{9, 6}, {9.1, 6}, {9, 6.04}, {9.1, 6.08}}},
          {{kGreen, 16, PenStyle::Solid}, {{-8, 6}, {7.6, 6}}}}},
        {"points that are not finite, off the surface and huge",
         {{red, {{1, 1}, {nan, 4}, {6, 6}}},
          {blue, {{-50, -50}, {-40, -45}}},
          {red, {{1e12, 3}, {-1e12, 9}}},
          {blue, {{30, 30}, {2, 2}}},
          {red, {}}}},
    };
    // The second transform flips y and puts points between pixels, for example (1, 1) at (1.67,
    // 10.79), so rounding must agree in both orders too.
    const DrawTransform transforms[] = {
        DrawTransform{},
        DrawTransform::Scale(1.37, -0.81).Then(DrawTransform::Translate(0.3, 11.6))};
    for (const Case& c : cases) {
        for (const DrawTransform& transform : transforms) {
            EXPECT_EQ(FrontToBackDifference(c.strokes, 20, 14, transform), 0) << c.name;
        }
    }

    // Thousands of strokes on a small surface: most lie under later ones and are skipped.
    std::mt19937 random(31);
    // Reaches 2 beyond either side of the 40 pixel width, and further past the 32 pixel height, so
    // some strokes are clipped or miss the surface.
    std::uniform_real_distribution<double> coordinate(-2, 42);
    const DrawPen palette[] = {red,
                               blue,
                               {kGreen, 2, PenStyle::Solid},
                               {kRed, 1, PenStyle::Dot},
                               {MakeArgb(215, 215, 215), 3, PenStyle::Solid}};
    std::vector<Stroke> crowd;
    for (int n = 0; n < 3000; ++n) {
        // Every seventh stroke, starting with the first, is a rectangle.
        Stroke stroke{palette[random() % 5], {}, n % 7 == 0};
        // A rectangle gets exactly the two corners Give reads; a polyline gets 2 to 6 points.
        const int points = stroke.rectangle ? 2 : 2 + static_cast<int>(random() % 5);
        const double x = coordinate(random), y = coordinate(random);
        // Offsets from the anchor run from about -0.3 to 7 in x and -0.25 to 5.25 in y, which
        // keeps strokes short. Rectangle corners may come out in either order.
        for (int k = 0; k < points; ++k)
            stroke.points.push_back({x + coordinate(random) / 6, y + coordinate(random) / 8});
        crowd.push_back(stroke);
    }
    EXPECT_EQ(FrontToBackDifference(crowd, 40, 32, DrawTransform{}), 0);
}

TEST(Draw, FitCentresTheWorldAndSurvivesAnEmptyOne) {
    // The 21 pixels span 0 to 20, so the scale is 20 / 100 = 0.2. The height becomes 50 * 0.2 =
    // 10, centred between 5 and 15, and the flip puts world y = 0 at 15.
    const DrawTransform fit = DrawTransform::Fit({0, 0, 100, 50}, 21, 21, 0, true);
    const DrawPoint lowLeft = fit.Apply({0, 0});
    const DrawPoint topRight = fit.Apply({100, 50});
    EXPECT_DOUBLE_EQ(lowLeft.x, 0);
    EXPECT_DOUBLE_EQ(lowLeft.y, 15);
    EXPECT_DOUBLE_EQ(topRight.x, 20);
    EXPECT_DOUBLE_EQ(topRight.y, 5);
    // A world of zero width and height gives no scale to divide by; its single point must still
    // land on the centre pixel.
    const DrawPoint single = DrawTransform::Fit({3, 3, 3, 3}, 21, 21, 2, false).Apply({3, 3});
    EXPECT_DOUBLE_EQ(single.x, 10);
    EXPECT_DOUBLE_EQ(single.y, 10);
}

TEST(Draw, PngExportAndInvalidSurfaces) {
    CDrawSurface surface(4, 4);
    surface.Clear(MakeArgb(0, 128, 255, 128));
    // The color comes back with its alpha of 128 intact, so Clear replaces pixels instead of
    // blending over them.
    EXPECT_EQ(surface.GetPixel(0, 0), MakeArgb(0, 128, 255, 128));
    // Column 4 is one past the last; reading outside the surface gives 0.
    EXPECT_EQ(surface.GetPixel(4, 0), 0u);
    std::string png;
    ASSERT_TRUE(surface.EncodePng(png));
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
    TempFolder temp;
    ASSERT_TRUE(surface.SavePng(temp.Path(L"swatch.png")));
    EXPECT_EQ(temp.Read(L"swatch.png"), png);
    // Saving into a folder that doesn't exist fails rather than creating the folder.
    EXPECT_FALSE(surface.SavePng(temp.Path(L"missing\\swatch.png")));

    CDrawSurface invalid(0, 100000);
    EXPECT_FALSE(invalid.IsValid());
    // Drawing on an invalid surface must do nothing and return normally.
    invalid.Clear(kRed);
    invalid.Polyline({{0, 0}, {1, 1}});
    EXPECT_FALSE(invalid.EncodePng(png));
    // The string still held the earlier image, so being empty proves that a failed encode clears
    // its output.
    EXPECT_TRUE(png.empty());
}

}  // namespace
