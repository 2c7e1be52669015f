// The live device-document association and the card parameter set lookups.

#include "SimDeviceFixture.h"

#include "host/ParaMgr.h"

// Device IDs and document paths are matched without regard to case, so "c:\A.ORZ" finds what was
// stored as "C:\a.orz", and "card-a" names CARD-A. A document belongs to one device at a time, so
// associating it again also has to take it off the previous card.
TEST_F(SimDeviceTest, AssociatingMovesADocumentToOneDevice) {
    EXPECT_TRUE(m_mgr->AssocDocToDev(L"C:\\a.orz", L"CARD-B"));
    EXPECT_EQ(m_mgr->GetDevNoByDocId(L"c:\\A.ORZ"), L"CARD-B");
    EXPECT_EQ(m_mgr->GetDevIdxByDocName(L"C:\\a.orz"), 1);
    // The first device is slot 0, CARD-A, so the document moves back from CARD-B.
    EXPECT_TRUE(m_mgr->AssocDocToFirstDev(L"C:\\a.orz"));
    EXPECT_EQ(m_mgr->GetDevNoByDocId(L"C:\\a.orz"), L"CARD-A");
    EXPECT_FALSE(m_pB->HasDoc(L"C:\\a.orz"));
    EXPECT_TRUE(m_mgr->AssocDocToDev(L"C:\\b.orz", L"card-a"));
    std::vector<CString> paths;
    m_mgr->GetMarkerByDevID(L"CARD-A")->GetDocPaths(paths);
    // The paths come back in the order in which they were associated.
    EXPECT_EQ(paths, (std::vector<CString>{L"C:\\a.orz", L"C:\\b.orz"}));

    // Once cleared, the document has no device: the index lookup answers -1 and the ID lookup an
    // empty string.
    EXPECT_TRUE(m_mgr->DeAllDocFromDev(L"CARD-A"));
    EXPECT_EQ(m_mgr->GetDevIdxByDocName(L"C:\\a.orz"), -1);
    EXPECT_TRUE(m_mgr->GetDevNoByDocId(L"C:\\a.orz").IsEmpty());

    EXPECT_FALSE(m_mgr->AssocDocToDev(L"C:\\a.orz", L"NOPE"));
    EXPECT_FALSE(m_mgr->AssocDocToDev(L"", L"CARD-A"));
    EXPECT_FALSE(m_mgr->DeAllDocFromDev(L"NOPE"));
    EXPECT_EQ(m_mgr->GetDeviceByID(L"NOPE"), -1);
    EXPECT_EQ(m_mgr->GetDeviceByID(L""), -1);
}

// The association alone does not decide the answer. With CARD-A's link lost, the lookup falls
// through to the next connected card, although the document still belongs to CARD-A. An empty path
// also gets the first connected card.
TEST_F(SimDeviceTest, FirstValidDeviceSkipsCardsThatLostTheirLink) {
    m_mgr->AssocDocToDev(L"C:\\a.orz", L"CARD-A");
    EXPECT_EQ(m_mgr->GetFirstValidDevNoByDocId(L"C:\\a.orz"), L"CARD-A");
    m_pA->SetConnected(false);
    EXPECT_EQ(m_mgr->GetFirstValidDevNoByDocId(L"C:\\a.orz"), L"CARD-B");
    EXPECT_EQ(m_mgr->GetFirstValidDevNoByDocId(L""), L"CARD-B");
    m_pB->SetConnected(false);
    EXPECT_TRUE(m_mgr->GetFirstValidDevNoByDocId(L"").IsEmpty());
}

TEST_F(SimDeviceTest, SetDevDocsReplacesTheListedDevicesSettings) {
    m_mgr->AssocDocToDev(L"C:\\old.orz", L"CARD-B");
    // A nonzero first argument leaves out cards without a link, and a nonzero second one fills in
    // each device's documents.
    std::vector<tagDevPar> devices = m_mgr->GetAllDevices(1, 1);
    ASSERT_EQ(devices.size(), 2u);
    devices[0].m_strParName = L"Steel";
    devices[0].m_strAlias = L"Left";
    devices[0].m_nMainDev = 1;
    devices[0].m_docs.resize(2);
    devices[0].m_docs[0].m_strPath = L"C:\\x.orz";
    devices[0].m_docs[1].m_strPath = L"C:\\y.orz";
    devices.pop_back();  // CARD-B is not in the list: it keeps its settings
    // No card has this ID, so the entry must not disturb the settings of the two real cards.
    tagDevPar unknown;
    unknown.m_strDevID = L"NOPE";
    devices.push_back(unknown);
    m_mgr->SetDevDocs(devices);

    const std::vector<tagDevPar> after = m_mgr->GetAllDevices(1, 1);
    EXPECT_EQ(after[0].m_strParName, L"Steel");
    EXPECT_EQ(after[0].m_strAlias, L"Left");
    EXPECT_EQ(after[0].m_nMainDev, 1);
    ASSERT_EQ(after[0].m_docs.size(), 2u);
    EXPECT_EQ(after[0].m_docs[1].m_strPath, L"C:\\y.orz");
    ASSERT_EQ(after[1].m_docs.size(), 1u);
    EXPECT_EQ(after[1].m_docs[0].m_strPath, L"C:\\old.orz");
    EXPECT_TRUE(m_mgr->GetAllDevices(1, 0)[0].m_docs.empty());
}

TEST_F(SimDeviceTest, CardParameterSetsAreFoundByTheDevicesSetName) {
    EXPECT_EQ(m_mgr->GetCardParIdxByDev(L"CARD-A"), -1);  // no parameter manager: no sets
    EXPECT_EQ(m_mgr->GetCardParByDocName(L""), nullptr);

    // Sets 1 and 2 get names and set 0 gets none, so a result of 0 below shows the fallback and
    // not a match by name.
    CParaMgr paraMgr;
    paraMgr.GetCardParList().resize(3);
    paraMgr.GetCardParList()[1].m_strName = L"Steel";
    paraMgr.GetCardParList()[2].m_strName = L"Wood";
    m_mgr->SetParaMgr(&paraMgr);
    m_pB->SetParName(L"Wood");
    m_mgr->AssocDocToDev(L"C:\\b.orz", L"CARD-B");
    EXPECT_EQ(m_mgr->GetCardParIdxByDev(L"CARD-B"), 2);
    EXPECT_EQ(m_mgr->GetCardParIdxByDocName(L"C:\\b.orz"), 2);
    // The pointer leads to the element in the manager's own list, not to a copy.
    EXPECT_EQ(m_mgr->GetCardParByDocName(L"C:\\b.orz"), &paraMgr.GetCardParList()[2]);
    // Unknown devices, documents without a device and unknown names fall back to the first.
    EXPECT_EQ(m_mgr->GetCardParIdxByDev(L"NOPE"), 0);
    EXPECT_EQ(m_mgr->GetCardParIdxByDocName(L"C:\\none.orz"), 0);
    m_pA->SetParName(L"Glass");
    EXPECT_EQ(m_mgr->GetCardParIdxByDev(L"CARD-A"), 0);
    // paraMgr is a local and m_mgr outlives it, so it is detached before it goes out of scope.
    m_mgr->SetParaMgr(nullptr);
}
