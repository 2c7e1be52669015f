/*
 * Checks how pen records are loaded from, saved to and validated against the rules for the PENPAR
 * section of an ini store. Each key ends in a three-digit pen index, and the list loader turns
 * these into 256 records. The default set lives under suffix 000, the same entries that fill
 * list[0], so a saved default shows up through both loaders. CheckPenPar works on a card and a pen
 * alone, without a store.
 */
#include "pens/PenParStore.h"

#include <gtest/gtest.h>

#include "tests/pens/PensFixture.h"

namespace {

class PenParStoreTest : public ConfigFolderTest {};

// The two loaders fall back to different values for the same missing entry: power is 75 in list[0]
// but 60 in the default set. The fallbacks therefore cannot be merged into one table without
// changing what a new configuration shows.
TEST_F(PenParStoreTest, FileWithoutPenSectionGivesListAndDefaultSetDefaults) {
    CIniFile& store = MainStore();
    // Starts with three records to show that the loader brings the list to 256 whatever size it
    // had.
    std::vector<tagPenPar> pens(3);
    ASSERT_TRUE(LoadPenParList(store, pens));
    ASSERT_EQ(pens.size(), 256u);

    // Only the first 16 pens have a colour of their own; from index 16 on the fallback is 0.
    const unsigned int expectedColors[16] = {
        0x000000, 0xFF0000, 0x0000FF, 0x00FF00, 0xFF00FF, 0x00FFFF, 0x7D7DFF, 0x0000AA,
        0x9B009B, 0x7D7D00, 0x007DCD, 0xC37D00, 0x7D00FF, 0xFF7DFF, 0x009191, 0xFF7D7D};
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        const tagPenPar& pen = pens[i];
        EXPECT_EQ(pen.m_nSwitch, 1);
        EXPECT_EQ(CString(pen.m_strName), CString(L"Default"));
        EXPECT_EQ(pen.m_nPower, 75);
        EXPECT_FLOAT_EQ(pen.m_fFrequency, 30.0f);
        EXPECT_FLOAT_EQ(pen.m_fQPulseWidth, 1.0f);
        EXPECT_EQ(pen.m_nPulseWidth, 10);
        EXPECT_EQ(pen.m_nOpenDelay, 0);
        EXPECT_EQ(pen.m_nEndDelay, 50);
        EXPECT_EQ(pen.m_nCornerDelay, 80);
        EXPECT_EQ(pen.m_nPulsePerPoint, 1);
        EXPECT_EQ(pen.m_nJumpMinDelay, 20);
        EXPECT_EQ(pen.m_nJumpMaxDelay, 500);
        EXPECT_EQ(pen.m_nJumpMaxDistance, 20);
        EXPECT_EQ(pen.m_dwColor, i < 16 ? expectedColors[i] : 0u);
    }

    tagPenPar defaultSet;
    defaultSet.m_fSpeed = 123.0f;  // a key exists: the stored default replaces it
    LoadPenParDefault(store, defaultSet);
    EXPECT_EQ(defaultSet.m_nPower, 60);
    EXPECT_FLOAT_EQ(defaultSet.m_fQPulseWidth, 25.0f);
    EXPECT_EQ(defaultSet.m_nPulseWidth, 5);
    EXPECT_EQ(defaultSet.m_nOpenDelay, 100);
    EXPECT_EQ(defaultSet.m_nEndDelay, 300);
    EXPECT_EQ(defaultSet.m_dwColor, 0xFF0000u);
    EXPECT_FLOAT_EQ(defaultSet.m_fSpeed, 1000.0f);
    EXPECT_EQ(defaultSet.m_nJumpMinDelay, 200);
    EXPECT_EQ(defaultSet.m_nJumpMaxDistance, 50);
}

TEST_F(PenParStoreTest, SaveWritesExponentFloatsAndDecimalColourUnderSuffix000) {
    tagPenPar pen;
    pen.m_fSpeed = 1000.0f;
    // The colour is stored as a plain decimal number: 0xC3 * 65536 + 0x7D * 256 = 12779520 + 32000
    // = 12811520.
    pen.m_dwColor = 0x00C37D00;
    pen.m_nOpenDelay = -200;
    SavePenParDefault(MainStore(), pen);
    ASSERT_TRUE(MainStore().Save());

    const std::string text = ReadMainConfigBytes();
    // The searches include the line breaks on both sides of an entry, so a longer key or a value
    // with extra digits does not match. The key spellings are part of the stored format and must
    // stay exactly as written here.
    EXPECT_NE(text.find("[PENPAR]\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nRUNSPEED_000=1.000000e+03\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nPENCOLOR_000=12811520\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nOPENDEPLAY_000=-200\r\n"), std::string::npos);
    // This test never sets the field, so the 500 comes from a new tagPenPar: saving writes
    // untouched fields too.
    EXPECT_NE(text.find("\r\nADV_JUMPPOSITONDELAY_000=500\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nPWMZKBEND_000=0.000000e+00\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nPARNAME_000=Default\r\n"), std::string::npos);
    // Fields without a key are not written.
    EXPECT_EQ(text.find("SECONDNAME"), std::string::npos);
}

TEST_F(PenParStoreTest, SavedDefaultSetReadsBackWhole) {
    tagPenPar pen;
    pen.m_nSwitch = 0;
    pen.m_strName = L"Steel";
    pen.m_nMachineCount = 3;
    // The fractional values in this test fit the six decimals of the exponent format, for example
    // 250.5 as 2.505000e+02, so the text round trip loses nothing.
    pen.m_fSpeed = 250.5f;
    pen.m_nPower = 42;
    pen.m_fFrequency = 55.5f;
    pen.m_fQPulseWidth = 7.25f;
    pen.m_nOpenDelay = -300;
    pen.m_fStepLen = 0.5f;
    pen.m_fCurrent = 2.5f;
    pen.m_nPulseWidth = 17;
    pen.m_nDaAdvance = 4;
    pen.m_fPwmDutyEnd = 0.75f;
    pen.m_dwColor = 0x123456;
    pen.m_nJumpPositionDelay = 321;
    pen.m_fAddPointTime = 3.5f;
    pen.m_nJumpMaxDistance = 99;
    SavePenParDefault(MainStore(), pen);

    tagPenPar back;
    LoadPenParDefault(MainStore(), back);
    EXPECT_EQ(penstest::StoredText(pen), penstest::StoredText(back));

    std::vector<tagPenPar> list;
    LoadPenParList(MainStore(), list);
    // Suffix 000 is also pen 0 of the list, so the list loader has to return the same record.
    EXPECT_EQ(penstest::StoredText(pen), penstest::StoredText(list[0]));
}

// SavePenParDefault writes this key in capitals, so both loaders must find it in that form or a
// saved value would fall back to its default.
TEST_F(PenParStoreTest, CapitalPwmDutyEndKeyIsReadByBothLoaders) {
    MainStore().SetString(L"PENPAR", L"PWMZKBEND_000", L"2.5");
    tagPenPar defaultSet;
    LoadPenParDefault(MainStore(), defaultSet);
    EXPECT_FLOAT_EQ(defaultSet.m_fPwmDutyEnd, 2.5f);
    std::vector<tagPenPar> list;
    LoadPenParList(MainStore(), list);
    EXPECT_FLOAT_EQ(list[0].m_fPwmDutyEnd, 2.5f);
}

// The number is parsed as 64 bits and then cut to its low 32, so 4294967551 gives 255 instead of
// being limited to the 32-bit maximum. Leading blanks are skipped, parsing stops at the first
// non-digit, and text without digits gives 0. The largest 64-bit value has all low 32 bits set,
// hence 0xFFFFFFFF.
TEST_F(PenParStoreTest, ColourTextIsReadAsSixtyFourBitDecimalKeepingLowBits) {
    struct Case {
        const wchar_t* text;
        unsigned int color;
    } const cases[] = {
        {L"255", 0xFFu},
        {L"4294967295", 0xFFFFFFFFu},
        {L"4294967296", 0u},
        {L"4294967551", 0xFFu},  // 2^32 + 255
        {L"-1", 0xFFFFFFFFu},
        {L"  16711680xyz", 0xFF0000u},
        {L"red", 0u},
        {L"99999999999999999999999", 0xFFFFFFFFu},  // saturates at the largest 64-bit value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        MainStore().SetString(L"PENPAR", L"PENCOLOR_007", c.text);
        std::vector<tagPenPar> list;
        LoadPenParList(MainStore(), list);
        EXPECT_EQ(list[7].m_dwColor, c.color);
    }
}

// Step mode selects between two tests: with it on, step length is tested and speed is ignored;
// with it off, the reverse. The laser type selects the power or current test, and those bits
// overlap the general ones: 0x0100 means overlap or type 0 power, 0x0200 acceleration or type 1
// current. A mask can thus be interpreted only together with the laser type. Faults are combined
// by OR, so speed, duty and DA advance give 0x0002 + 0x0008 + 0x8000 = 0x800A.
TEST(CheckPenPar, MaskOfEachFault) {
    struct Case {
        const char* what;
        int laserType;
        int stepMode;
        // Applied to a new default pen, so a bit in the mask comes from this change alone. That
        // relies on the default pen passing, which the first case checks.
        void (*spoil)(tagPenPar&);
        int mask;
    } const cases[] = {
        {"acceptable pen", 0, 0, [](tagPenPar&) {}, 0},
        {"step length 0 in step mode", 0, 1, [](tagPenPar& p) { p.m_fStepLen = 0; }, 0x0001},
        {"negative speed in step mode", 0, 1, [](tagPenPar& p) { p.m_fSpeed = -1; }, 0},
        {"negative speed", 0, 0, [](tagPenPar& p) { p.m_fSpeed = -1; }, 0x0002},
        {"step length 0 without step mode", 0, 0, [](tagPenPar& p) { p.m_fStepLen = 0; }, 0},
        {"frequency", 0, 0, [](tagPenPar& p) { p.m_fFrequency = -1; }, 0x0004},
        {"duty", 0, 0, [](tagPenPar& p) { p.m_fQPulseWidth = -1; }, 0x0008},
        {"shut delay", 0, 0, [](tagPenPar& p) { p.m_nShutDelay = -1; }, 0x0010},
        {"end delay", 0, 0, [](tagPenPar& p) { p.m_nEndDelay = -1; }, 0x0020},
        {"corner delay", 0, 0, [](tagPenPar& p) { p.m_nCornerDelay = -1; }, 0x0040},
        {"step delay", 0, 0, [](tagPenPar& p) { p.m_nStepDelay = -1; }, 0x0080},
        {"overlap", 0, 0, [](tagPenPar& p) { p.m_fOverlapLen = -1; }, 0x0100},
        {"acceleration", 0, 0, [](tagPenPar& p) { p.m_fAccLen = -1; }, 0x0200},
        {"deceleration", 0, 0, [](tagPenPar& p) { p.m_fDecLen = -1; }, 0x0400},
        {"DA start", 0, 0, [](tagPenPar& p) { p.m_fDaPowerStart = -1; }, 0x0800},
        {"DA end", 0, 0, [](tagPenPar& p) { p.m_fDaPowerEnd = -1; }, 0x1000},
        {"PWM start", 0, 0, [](tagPenPar& p) { p.m_fPwmDutyStart = -1; }, 0x2000},
        {"PWM end", 0, 0, [](tagPenPar& p) { p.m_fPwmDutyEnd = -1; }, 0x4000},
        {"DA advance", 0, 0, [](tagPenPar& p) { p.m_nDaAdvance = -1; }, 0x8000},
        {"open delay may be negative", 0, 0, [](tagPenPar& p) { p.m_nOpenDelay = -200; }, 0},
        {"type 0 power 101", 0, 0, [](tagPenPar& p) { p.m_nPower = 101; }, 0x0100},
        {"type 0 power -1", 0, 0, [](tagPenPar& p) { p.m_nPower = -1; }, 0x0100},
        {"type 0 power 100", 0, 0, [](tagPenPar& p) { p.m_nPower = 100; }, 0},
        {"type 0 overlap shares the power bit", 0, 0,
         [](tagPenPar& p) { p.m_nPower = 101, p.m_fOverlapLen = -1; }, 0x0100},
        {"type 1 current 0", 1, 0, [](tagPenPar& p) { p.m_fCurrent = 0; }, 0x0200},
        {"type 1 ignores power", 1, 0, [](tagPenPar& p) { p.m_nPower = 500; }, 0},
        {"type 2 power", 2, 0, [](tagPenPar& p) { p.m_nPower = 101; }, 0x0400},
        {"type 3 power", 3, 0, [](tagPenPar& p) { p.m_nPower = 101; }, 0x0800},
        {"type 4 current", 4, 0, [](tagPenPar& p) { p.m_fCurrent = -1; }, 0x1000},
        {"type 5 tests no power", 5, 0, [](tagPenPar& p) { p.m_nPower = 101; }, 0},
        {"type 4 current 1", 4, 0, [](tagPenPar& p) { p.m_fCurrent = 1; }, 0},
        {"several faults", 0, 0,
         [](tagPenPar& p) { p.m_fSpeed = -1, p.m_fQPulseWidth = -1, p.m_nDaAdvance = -5; }, 0x800A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tagCardPar card;
        card.m_wLaserType = static_cast<decltype(card.m_wLaserType)>(c.laserType);
        card.m_nStepMode = c.stepMode;
        tagPenPar pen;
        c.spoil(pen);
        // Starts at a value no case expects, so the acceptable cases also prove that the mask is
        // set to 0 on success.
        int mask = -1;
        EXPECT_EQ(CheckPenPar(card, pen, mask), c.mask == 0);
        EXPECT_EQ(mask, c.mask);
    }
}

// The current pen is stored under suffix 000 with its name replaced by Default, and both records
// are then read back. The empty managerList comes back with 256 entries, of which only entry 0
// carries the new power.
TEST_F(PenParStoreTest, StoringAsDefaultRenamesAndReloadsBothRecords) {
    tagPenPar current;
    current.m_strName = L"Wood";
    current.m_strName2 = L"Wood";
    current.m_nPower = 33;
    current.m_dwColor = 0x00FF00;
    tagPenPar defaultPen;
    std::vector<tagPenPar> managerList;
    StorePenAsDefaultParam(MainStore(), current, defaultPen, managerList);

    EXPECT_EQ(CString(defaultPen.m_strName), CString(L"Default"));
    EXPECT_EQ(defaultPen.m_nPower, 33);
    EXPECT_EQ(defaultPen.m_dwColor, 0x00FF00u);
    ASSERT_EQ(managerList.size(), 256u);
    EXPECT_EQ(managerList[0].m_nPower, 33);
    // Nothing was stored under suffix 001, so this pen keeps the list fallback.
    EXPECT_EQ(managerList[1].m_nPower, 75);
    // Looks in the store itself, with an empty fallback, so a name changed only in the loaded
    // records would fail here.
    EXPECT_EQ(MainStore().GetString(L"PENPAR", L"PARNAME_000", L""), CString(L"Default"));
}

}  // namespace

namespace {

// A store that holds its file in memory and one that does not must give the same pens. The sample
// mixes valid entries, some in other letter case, with lines that resemble pen entries but must be
// skipped.
TEST_F(PenParStoreTest, CachedAndDirectStoresLoadTheSameList) {
    const std::string file =
        "[FileBegin]\r\n[PENPAR]\r\n"
        "LSRPWR_000=11\r\nlsrpwr_001=12\r\nRUNSPEED_255=2.5e2\r\nPARNAME_003=Glass\r\n"
        "PENCOLOR_004=4294967551\r\nPwmZkbEnd_005=0.5\r\nADV_JUMPPOSITONDELAY_006=-3\r\n"
        // Not a pen entry: a short or long index, an index past the last pen, an unknown key.
        "LSRPWR_7=99\r\nLSRPWR_0008=99\r\nLSRPWR_256=99\r\nLSRPOWER_009=99\r\nLSRPWR_01x=99\r\n"
        "[FileEnd]\r\n";
    WriteFileAtomic(m_folder + L"config\\Pens.cfg", file);
    CIniFile cached(L"config\\Pens.cfg", false);
    ASSERT_TRUE(cached.IsLoaded());
    CIniFile direct(m_folder + L"config\\Pens.cfg", true);
    // Confirms that this store has no loaded copy, so the second load really takes the other
    // route.
    ASSERT_FALSE(direct.IsLoaded());

    std::vector<tagPenPar> fromCache;
    std::vector<tagPenPar> fromFile;
    LoadPenParList(cached, fromCache);
    LoadPenParList(direct, fromFile);
    ASSERT_EQ(fromCache.size(), 256u);
    ASSERT_EQ(fromFile.size(), 256u);
    for (size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(penstest::StoredText(fromCache[i]), penstest::StoredText(fromFile[i])) << i;
    }
    // Two equal lists could still be wrong in the same way, so the cached one is also compared
    // with the file's values.
    EXPECT_EQ(fromCache[0].m_nPower, 11);
    EXPECT_EQ(fromCache[1].m_nPower, 12);
    EXPECT_FLOAT_EQ(fromCache[255].m_fSpeed, 250.0f);
    EXPECT_EQ(fromCache[3].m_strName, CString(L"Glass"));
    EXPECT_EQ(fromCache[4].m_dwColor, 0xFFu);
    EXPECT_FLOAT_EQ(fromCache[5].m_fPwmDutyEnd, 0.5f);
    EXPECT_EQ(fromCache[6].m_nJumpPositionDelay, -3);
    // These pens sit where the malformed lines might have landed: had LSRPWR_7 been accepted, pen
    // 7 would show 99 instead of the fallback 75.
    for (size_t i : {7u, 8u, 9u, 10u}) {
        EXPECT_EQ(fromCache[i].m_nPower, 75) << i;
    }
}

}  // namespace
