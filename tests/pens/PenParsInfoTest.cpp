/*
 * Checks how a pen column turns its type into a caption, a cell text and a width. One pen is
 * filled with values that give each captioned column a different cell text, so a column that reads
 * the wrong field is noticed. GetValue is given no language, so its on and off texts come from the
 * instance the fixture installs.
 */
#include "pens/PenParsInfo.h"

#include <gtest/gtest.h>

#include "tests/pens/PensFixture.h"

namespace {

// Answers every key with "<key>", so a caption shows which key it came from.
class BracketLang : public CLang {
public:
    CString GetString(const CString& key) override { return L"<" + key + L">"; }
};

class PenParsInfoTest : public ::testing::Test {
protected:
    void SetUp() override { CLang::SetInstance(&m_lang); }
    // Unset here because m_lang is destroyed with the fixture, right after TearDown.
    void TearDown() override { CLang::SetInstance(nullptr); }
    BracketLang m_lang;
};

TEST_F(PenParsInfoTest, CaptionCellAndWidthOfEveryType) {
    tagPenPar pen;
    pen.m_nSwitch = 1;
    pen.m_strName = L"Steel";
    pen.m_nMachineCount = 3;
    pen.m_fSpeed = 1234.567f;
    pen.m_nPower = 42;
    pen.m_nPowerEnableTime = 21;
    pen.m_fCurrent = 1.5f;
    pen.m_fFrequency = 30.0f;
    pen.m_fQPulseWidth = 25.126f;
    pen.m_nOpenDelay = -200;
    pen.m_nShutDelay = 110;
    pen.m_nEndDelay = 300;
    pen.m_nCornerDelay = 90;
    pen.m_fStepLen = 0.02f;
    pen.m_nStepDelay = 101;
    pen.m_bVarCornerDelay = true;
    pen.m_nPulseWidth = 10;
    pen.m_nEnableVoltage = 5;

    // The 7 expected for type 0 is the index passed to GetValue, not a pen field. Fractions are
    // rounded to two places: 1234.567 gives 1234.57 and 25.126 gives 25.13.
    struct Case {
        int type;
        const wchar_t* caption;
        const wchar_t* cell;
        int width;
    } const cases[] = {
        {0, L"<IDS_PEN_ID>", L"7", 40},
        {1, L"<IDS_PEN_SWITCH>", L"<IDS_SWITCH_ON>", 40},
        {2, L"<IDS_NAME>", L"Steel", 80},
        {3, L"<IDC_STATIC_MACHINE_COUNT>", L"3", 100},
        {4, L"<IDC_STATIC_RUN_SPEED>", L"1234.57", 100},
        {5, L"<IDS_LASER_POWER>", L"42", 60},
        {6, L"<IDS_LASER_POWER_ENABLETIME>", L"21", 40},
        {7, L"<IDS_CURRENT>", L"1.50", 40},
        {8, L"<IDC_STATIC_LASER_HZ>", L"30.00", 80},
        {9, L"<IDC_STATIC_ZKB>", L"25.13", 100},
        {10, L"<IDC_STATIC_OPEN_DELAY>", L"-200", 100},
        {11, L"<IDC_STATIC_SHUT_DELAY>", L"110", 100},
        {12, L"<IDC_STATIC_END_DELAY>", L"300", 100},
        {13, L"<IDC_STATIC_CORNER_DELAY>", L"90", 100},
        {14, L"<IDS_STEP_MARK>", L"0.02", 100},
        {15, L"<IDC_STATIC_STEP_DELAY>", L"101", 100},
        {16, L"", L"", 80},
        {23, L"", L"", 80},
        {24, L"<IDS_LASER_CORNERDELAY_VARIABLE>", L"<IDS_VAR_CORNER_DELAY_ON>", 100},
        {25, L"<IDS_LASER_MOPA_PULSE_WIDTH>", L"10", 100},
        {26, L"<IDS_LASER_ENABLE VOLTAGE OUTPUT>", L"5", 100},
        {27, L"", L"", 80},
        {-1, L"", L"", 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        PenParsInfo column;
        // A stale width must not survive SetType: even a type without a caption, such as 16 or -1,
        // has to end up at 80.
        column.SetWidth(-5);
        column.SetType(static_cast<PenParType>(c.type));
        EXPECT_EQ(column.GetDescription(&m_lang), CString(c.caption));
        EXPECT_EQ(column.GetValue(pen, 7), CString(c.cell));
        EXPECT_EQ(column.GetWidth(), c.width);
    }
    // Types run from 0 to 26, so 27 and -1 in the table lie just outside, while 16 and 23 lie
    // inside but have no caption.
    EXPECT_EQ(PenParsInfo::GetLabelCount(), 27);
}

TEST_F(PenParsInfoTest, SwitchOtherThanOneAndFixedCornerDelayReadAsOff) {
    tagPenPar pen;
    const PenParsInfo switchColumn(PenParType::Switch);
    const PenParsInfo cornerColumn(PenParType::VarCornerDelay);
    // Only exactly 1 reads as on; other nonzero values do not.
    for (int value : {0, 2, -1}) {
        pen.m_nSwitch = value;
        EXPECT_EQ(switchColumn.GetValue(pen, 0), CString(L"<IDS_SWITCH_OFF>")) << value;
    }
    // The flag is not set here, so this also relies on a new tagPenPar having it false.
    EXPECT_EQ(cornerColumn.GetValue(pen, 0), CString(L"<IDS_VAR_CORNER_DELAY_OFF>"));
}

}  // namespace
