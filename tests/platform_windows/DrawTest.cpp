#include "platform/windows/Draw.h"

#include <gtest/gtest.h>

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
    surface.Polyline({{1, 1}, {6, 1}, {6, 3}});
    EXPECT_EQ(Picture(surface, kRed),
              "........\n"
              ".######.\n"
              "......#.\n"
              "......#.\n"
              "........\n");
}

TEST(Draw, PenWidthsArePixelsWithHairlinesAtLeastOne) {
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
        EXPECT_EQ(pixels[2 * 5 + 1], kRed);
        EXPECT_EQ(pixels[0], kWhite);
    }
}

TEST(Draw, WorldTransformFlipsAndScales) {
    // World units of 2 pixels, y up, origin at the bottom-left pixel.
    CDrawSurface surface(6, 6);
    surface.Clear(kWhite);
    surface.SetTransform(DrawTransform::Scale(2, -2).Then(DrawTransform::Translate(0, 5)));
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
    surface.Rectangle({0, 0, 6, 4});
    EXPECT_EQ(Picture(surface, kRed),
              "#######\n"
              "#.....#\n"
              "#.....#\n"
              "#.....#\n"
              "#######\n");
    surface.Clear(kWhite);
    surface.SetPen({kRed, 1, PenStyle::Dot});
    surface.Polyline({{0, 2}, {6, 2}});
    EXPECT_EQ(Picture(surface, kRed),
              ".......\n"
              ".......\n"
              "#.#.#.#\n"
              ".......\n"
              ".......\n");
}

TEST(Draw, FitCentresTheWorldAndSurvivesAnEmptyOne) {
    const DrawTransform fit = DrawTransform::Fit({0, 0, 100, 50}, 21, 21, 0, true);
    const DrawPoint lowLeft = fit.Apply({0, 0});
    const DrawPoint topRight = fit.Apply({100, 50});
    EXPECT_DOUBLE_EQ(lowLeft.x, 0);
    EXPECT_DOUBLE_EQ(lowLeft.y, 15);
    EXPECT_DOUBLE_EQ(topRight.x, 20);
    EXPECT_DOUBLE_EQ(topRight.y, 5);
    const DrawPoint single = DrawTransform::Fit({3, 3, 3, 3}, 21, 21, 2, false).Apply({3, 3});
    EXPECT_DOUBLE_EQ(single.x, 10);
    EXPECT_DOUBLE_EQ(single.y, 10);
}

TEST(Draw, PngExportAndInvalidSurfaces) {
    CDrawSurface surface(4, 4);
    surface.Clear(MakeArgb(0, 128, 255, 128));
    EXPECT_EQ(surface.GetPixel(0, 0), MakeArgb(0, 128, 255, 128));
    EXPECT_EQ(surface.GetPixel(4, 0), 0u);
    std::string png;
    ASSERT_TRUE(surface.EncodePng(png));
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
    TempFolder temp;
    ASSERT_TRUE(surface.SavePng(temp.Path(L"swatch.png")));
    EXPECT_EQ(temp.Read(L"swatch.png"), png);
    EXPECT_FALSE(surface.SavePng(temp.Path(L"missing\\swatch.png")));

    CDrawSurface invalid(0, 100000);
    EXPECT_FALSE(invalid.IsValid());
    invalid.Clear(kRed);
    invalid.Polyline({{0, 0}, {1, 1}});
    EXPECT_FALSE(invalid.EncodePng(png));
    EXPECT_TRUE(png.empty());
}

}  // namespace
