#include <gtest/gtest.h>

#include "sim/documents/SimFilledShape.h"
#include "sim/documents/SimGeometry.h"
#include "sim/documents/SimRectangle.h"
#include "sim/documents/SimShape.h"
#include "sim/documents/SimTextShape.h"

namespace {

sim::tagTextElement Serial(int64_t current, int64_t start, int64_t end, int64_t step, int digits) {
    sim::tagTextElement e;
    e.m_nType = sim::tagTextElement::kSerial;
    e.m_nCurrent = current;
    e.m_nStart = start;
    e.m_nEnd = end;
    e.m_nStep = step;
    e.m_nDigits = digits;
    return e;
}

TEST(TextShape, SerialNumbersAdvanceByThePartsMarkedAndWrapAtTheEnd) {
    struct Case {
        sim::tagTextElement serial;
        int before, after, redLight;
        const wchar_t* text;
    };
    // The new number is the current one plus (after - before) times the step: 10 to 13 is three
    // parts, so 1 becomes 4. Past the end it wraps over the whole range: 0..9 has ten values, so
    // 17 becomes 7.
    const Case cases[] = {
        {Serial(1, 1, 9999, 1, 4), 0, 1, 0, L"SN0002"},
        {Serial(1, 1, 9999, 1, 4), 10, 13, 0, L"SN0004"},  // three parts in one run
        {Serial(998, 0, 999, 2, 3), 0, 1, 0, L"SN000"},    // 998 + 2 wraps to the start
        {Serial(5, 0, 9, 3, 1), 0, 4, 0, L"SN7"},          // 5 + 12 = 17 -> 7
        {Serial(1, 1, 9999, 1, 4), 5, 5, 0, L"SN0001"},    // refused run: nothing marked
        {Serial(1, 1, 9999, 1, 4), 0, 1, 1, L"SN0001"},    // the red light marks nothing
        {Serial(1, 1, 9999, 1, 4), -1, 3, 0, L"SN0001"},   // a device without a count
    };
    for (const Case& c : cases) {
        // A fixed "SN" followed by the serial number, so the expected texts also show the padding
        // with zeros.
        sim::CSimTextShape text({0, 0}, 5, {{0, L"SN"}, c.serial});
        tagMarkCtlData ctl;
        ctl.m_nRedLight = c.redLight;
        text.PrepareBeforeMark(ctl, c.before);
        EXPECT_FALSE(text.GetMarkBuffer().empty());
        text.CleanupAfterMark(c.before, c.after, ctl);
        EXPECT_EQ(text.GetText(), c.text);
        // The buffer must be released in each case, including those where the number stays put.
        EXPECT_TRUE(text.GetMarkBuffer().empty());
    }
}

TEST(TextShape, MarkCounterTakesTheCountAfterTheRunAndTypesAreReported) {
    sim::tagTextElement counter;
    counter.m_nType = sim::tagTextElement::kMarkCounter;
    counter.m_nDigits = 3;
    sim::CSimTextShape text({0, 0}, 5, {counter});
    EXPECT_TRUE(text.HasVarTextType(11));
    EXPECT_FALSE(text.HasVarTextType(1));
    // The counter shows the count after the run, 6, padded to three digits, and not the difference
    // of 2.
    text.CleanupAfterMark(4, 6, tagMarkCtlData{});
    EXPECT_EQ(text.GetText(), L"006");
}

TEST(Shapes, OutlinesRectanglesAndMovesAgree) {
    sim::CSimRectangle rect(RectF{-40, 30, 80, 60});
    std::vector<tagPathData> paths;
    rect.GetOutRectPath(paths);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_TRUE(paths[0].m_bClosed);
    rect.Move(10, -5);
    const RectF moved = rect.GetRectangle();
    EXPECT_DOUBLE_EQ(moved.X, -30);
    EXPECT_DOUBLE_EQ(moved.Y, 25);

    // A filled square: its outline and one hatch line per spacing step, all inside it.
    sim::CSimFilledShape filled(std::make_unique<sim::CSimRectangle>(RectF{0, 10, 10, 10}), 1.0);
    paths.clear();
    filled.GetOutLinePath(paths);
    // One outline plus ten hatch lines, from a height of 10 at spacing 1.0. Path 0 is the outline,
    // so the loop below starts at 1.
    EXPECT_EQ(paths.size(), 11u);
    for (size_t i = 1; i < paths.size(); ++i) {
        ASSERT_EQ(paths[i].m_points.size(), 2u);
        EXPECT_DOUBLE_EQ(paths[i].m_points[0].x, 0);
        EXPECT_DOUBLE_EQ(paths[i].m_points[1].x, 10);
    }
    filled.FreeShapeList(1);
    EXPECT_TRUE(filled.GetFillShapes().empty());
}

}  // namespace

// The hatch loop counts its lines: at the edge of the coordinate range, with a spacing far
// below what a double can add there, it still ends, with at most a thousand lines.
TEST(Shapes, HatchEndsFarFromTheOriginWithASpacingBelowRounding) {
    const double y = sim::kMaxCoordinate - 10;
    const sim::Points square{{0, y}, {10, y}, {10, y + 10}, {0, y + 10}};
    const std::vector<sim::Points> lines = sim::HatchLines({square}, 1e-12);
    EXPECT_GT(lines.size(), 0u);
    EXPECT_LE(lines.size(), 1001u);
    for (const sim::Points& line : lines)
        EXPECT_LT(line.front().y, y + 10);
}
