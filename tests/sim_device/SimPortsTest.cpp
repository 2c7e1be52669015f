// Inputs, outputs, power, aliases and the status table of the simulated cards.

#include "SimDeviceFixture.h"

// Each input is one bit of the result: 0x8001 is inputs 15 and 0, and clearing 0 and setting 3
// leaves 0x8008. Sixteen inputs reach at most 0xFFFF, so -1 cannot be mistaken for a reading.
TEST_F(SimDeviceTest, InputBitsAreReadAsSetAndUnknownOrLostDevicesGiveMinusOne) {
    m_pA->SetInputs(0x8001);
    EXPECT_EQ(m_mgr->GetInPortState(L"CARD-A", true), 0x8001);
    m_pA->SetInput(0, false);
    m_pA->SetInput(3, true);
    m_pA->SetInput(16, true);  // no such input: ignored
    EXPECT_EQ(m_mgr->GetInPortState(L"card-a", true), 0x8008);
    EXPECT_EQ(m_mgr->GetInPortState(L"NOPE", true), -1);
    m_pA->SetConnected(false);
    EXPECT_EQ(m_mgr->GetInPortState(L"CARD-A", true), -1);
}

TEST_F(SimDeviceTest, OutputsAreRecordedInCallOrder) {
    EXPECT_TRUE(m_mgr->SetPortOutput(L"CARD-A", 2, 1, -1));
    EXPECT_TRUE(m_mgr->SetPortOutput(L"CARD-A", 5, 1, -1));
    EXPECT_TRUE(m_mgr->SetPortOutput(L"CARD-A", 2, 0, 7));
    EXPECT_FALSE(m_mgr->SetPortOutput(L"CARD-A", 16, 1, -1));
    EXPECT_FALSE(m_mgr->SetPortOutput(L"NOPE", 0, 1, -1));
    // Ports 2 and 5 were raised and port 2 lowered again, so only bit 5, 0x20, remains.
    EXPECT_EQ(m_pA->GetOutputs(), 1u << 5);
    const std::vector<SimOutputWrite> writes = m_pA->GetOutputWrites();
    // The refused calls, to port 16 and to an unknown device, leave no entry in the record.
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[2].m_nPort, 2);
    EXPECT_EQ(writes[2].m_nLevel, 0);
    EXPECT_EQ(writes[2].m_nArg, 7);
    EXPECT_TRUE(m_pB->GetOutputWrites().empty());
}

TEST_F(SimDeviceTest, StatusTablePowerAndAliasesAnswerPerDevice) {
    m_pB->SetDoorClosed(false);
    m_pB->SetReady(false, L"Interlock");
    tagDevStatus status;
    // The status table is read by slot index, not by ID, so the ID is turned into its index first.
    ASSERT_TRUE(m_mgr->GetDevStatus(m_mgr->GetDeviceByID(L"CARD-B"), status));
    EXPECT_FALSE(status.m_bDoorClosed);
    EXPECT_FALSE(status.m_bReady);
    EXPECT_EQ(status.m_strMessage, L"Interlock");
    ASSERT_TRUE(m_mgr->GetDevStatus(0, status));
    EXPECT_TRUE(status.m_bDoorClosed && status.m_bReady);
    EXPECT_FALSE(m_mgr->GetDevStatus(-1, status));
    // Two cards fill slots 0 and 1, which makes 2 the first index past the end.
    EXPECT_FALSE(m_mgr->GetDevStatus(2, status));

    EXPECT_TRUE(m_mgr->SetDevPower(L"CARD-A", true));
    EXPECT_TRUE(m_pA->GetPower());
    EXPECT_FALSE(m_mgr->SetDevPower(L"NOPE", true));

    CString strAlias = L"stale";
    EXPECT_TRUE(m_mgr->SetDevAliasName(L"CARD-B", L"Left head"));
    EXPECT_TRUE(m_mgr->GetDevAliasName(L"CARD-B", strAlias));
    EXPECT_EQ(strAlias, L"Left head");
    // strAlias still holds "Left head" from the call before. The failed lookup has to empty it, so
    // that a caller cannot take an old alias for this device's.
    EXPECT_FALSE(m_mgr->GetDevAliasName(L"NOPE", strAlias));
    EXPECT_TRUE(strAlias.IsEmpty());
}

// An ID that differs only in case counts as a duplicate, and an empty ID is refused too.
TEST_F(SimDeviceTest, SlotsHoldAtMostTwentyFourDistinctCards) {
    SimCardConfig dup;
    dup.m_strDevID = L"card-a";
    EXPECT_EQ(m_mgr->AddCard(dup), nullptr);
    EXPECT_EQ(m_mgr->AddCard(SimCardConfig()), nullptr);
    // The fixture already holds slots 0 and 1, so filling starts at 2 and stops when every slot is
    // taken.
    for (int i = 2; i < CBaseMarkMgr::kMarkerSlots; ++i) {
        SimCardConfig config;
        config.m_strDevID.Format(L"CARD-%d", i);
        ASSERT_NE(m_mgr->AddCard(config), nullptr);
    }
    SimCardConfig extra;
    extra.m_strDevID = L"CARD-EXTRA";
    EXPECT_EQ(m_mgr->AddCard(extra), nullptr);
    // Slots are numbered from 0, so 23 is the last of the twenty-four.
    EXPECT_NE(m_mgr->GetMarker(23), nullptr);
    EXPECT_EQ(m_mgr->GetMarker(24), nullptr);
    EXPECT_EQ(m_mgr->GetMarker(-1), nullptr);
}
