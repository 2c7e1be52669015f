/*
 * Loads INI configurations into a parameter manager and compares the parameter sets, pens and
 * system parameters with what is expected. The inputs are the sample file from the source tree, a
 * file full of unusable values and a path with no file. In each case loading must end with a
 * usable manager: at least one parameter set and 256 pens, or defaults in place of the bad values.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/IniFile.h"
#include "platform/text/FileSystem.h"
#include "sim/frame/SimConfig.h"

namespace {

class Config : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests run at once (and several test runs share the folder): each needs its own file.
        m_path = CString(::testing::TempDir().c_str()) + L"sim_config_" +
                 CString(::testing::UnitTest::GetInstance()->current_test_info()->name()) + L"_" +
                 CString(std::to_wstring(std::random_device{}())) + L".cfg";
        // A leftover file of this name would spoil the test that needs the file to be missing.
        RemoveFile(m_path);
    }
    void TearDown() override { RemoveFile(m_path); }
    CString m_path;
};

TEST_F(Config, TheSampleConfigurationGivesItsParameterSetsAndPens) {
    CIniFile ini(CString(MARKUI_SOURCE_DIR "/sim/sample/config/QorCAD.cfg"), true);
    CParaMgr paraMgr;
    EXPECT_EQ(sim::LoadParaMgr(ini, paraMgr), 0);
    const auto& sets = paraMgr.GetCardParList();
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[1].m_strName, CString(L"Fiber20W"));
    EXPECT_DOUBLE_EQ(sets[1].m_dFieldSize, 110.0);
    EXPECT_EQ(sets[2].m_wLaserType, 2);
    EXPECT_EQ(sets[0].m_nOfflineInPort, 15);
    // The list always has an entry for each pen number 0 to 255; the test without a file gets 256
    // as well.
    ASSERT_EQ(paraMgr.GetPenList().size(), 256u);
    EXPECT_EQ(paraMgr.GetPenList()[1].m_strName, CString(L"\u8F6E\u5ED3"));
    EXPECT_EQ(paraMgr.GetPenList()[2].m_dwColor, 0xFF0000u);
    EXPECT_EQ(paraMgr.GetPenList()[5].m_dwColor, 0x00FFFFu);  // default colour table
    EXPECT_EQ(paraMgr.GetSysPar().nMarkAct, 1);
}

TEST_F(Config, ADamagedConfigurationGivesTheDocumentedDefaults) {
    // The unreadable line stands before [Bad] and [PENPAR], so the reader has to get past it for
    // the later checks to hold.
    ASSERT_TRUE(WriteFileAtomic(m_path,
                                "[SYSPAR]\r\nMarkAct=7\r\nILOGLEVEL=-3\r\nILOGLEAVEDAY=9\r\n"
                                "LANGTYPE=x\r\nPARNAMES=;;Bad;Bad; ;\r\n\x01\x02garbage line\r\n"
                                "[Bad]\r\nFIELDSIZE=-5\r\nLASERTYPE=77\r\nOUTLINETYPE=1\r\n"
                                "MINSPEED=50\r\nMAXSPEED=10\r\nOFFLINEINPORT=99\r\n"
                                "[PENPAR]\r\nRUNSPEED_000=fast\r\nPENCOLOR_001=99999999999\r\n"));
    CIniFile ini(m_path, true);
    CParaMgr paraMgr;
    // Matches the eight values replaced here: MarkAct, the two log settings, field size, laser
    // type, outline type, maximum speed and input port. LANGTYPE=x and RUNSPEED_000=fast simply
    // read as 0.
    EXPECT_EQ(sim::LoadParaMgr(ini, paraMgr), 8);
    const tagSysPar& sys = paraMgr.GetSysPar();
    EXPECT_EQ(sys.nMarkAct, 1);
    EXPECT_EQ(sys.nLogLevel, 2);
    EXPECT_EQ(sys.nLogLeaveDay, 4);
    EXPECT_EQ(sys.nLangType, 0);
    ASSERT_EQ(paraMgr.GetCardParList().size(), 1u);  // empty and repeated names dropped
    const tagCardPar& set = paraMgr.GetCardParList()[0];
    // Expected values come from a default-made set, so the test follows when a default changes.
    const tagCardPar def;
    EXPECT_EQ(set.m_strName, CString(L"Bad"));
    EXPECT_EQ(set.m_dFieldSize, def.m_dFieldSize);
    EXPECT_EQ(set.m_wLaserType, def.m_wLaserType);
    EXPECT_EQ(set.m_nOutlineType, 3);
    // Of the contradicting pair, MINSPEED=50 is kept and the smaller MAXSPEED=10 gives way to the
    // default.
    EXPECT_EQ(set.m_fMinSpeed, 50.0f);
    EXPECT_EQ(set.m_fMaxSpeed, def.m_fMaxSpeed);
    EXPECT_EQ(set.m_nOfflineInPort, -1);
    EXPECT_EQ(paraMgr.GetPenList()[0].m_fSpeed, 0.0f);  // "fast" reads as 0, like _wtof
    // The number does not fit 32 bits, and the low 32 are kept: 99999999999 - 23 * 4294967296 =
    // 1215752191.
    EXPECT_EQ(paraMgr.GetPenList()[1].m_dwColor, static_cast<uint32_t>(99999999999ULL));
}

TEST_F(Config, AMissingConfigurationGivesOneDefaultParameterSet) {
    // SetUp removed the file and nothing has written it since, so every lookup finds no value.
    CIniFile ini(m_path, true);
    CParaMgr paraMgr;
    EXPECT_EQ(sim::LoadParaMgr(ini, paraMgr), 0);
    ASSERT_EQ(paraMgr.GetCardParList().size(), 1u);
    EXPECT_EQ(paraMgr.GetCardParList()[0].m_strName, CString(L"Default"));
    EXPECT_EQ(paraMgr.GetPenList().size(), 256u);
}

}  // namespace
