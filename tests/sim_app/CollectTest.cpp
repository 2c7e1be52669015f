/*
 * Checks how open documents are grouped by the card they are assigned to, and when such a grouping
 * conflicts. The fixture sets up a manager with two cards, three documents and their assignments;
 * a test hands these to a collector with a document index and two flags, then examines the list it
 * fills. The list holds pointers to the documents' own shapes, so it is valid only while m_docs
 * keeps them. The last test gives the conflict check lists made by hand.
 */
#include <gtest/gtest.h>

#include <memory>

#include "sim/device/SimMarkMgr.h"
#include "sim/documents/SimDoc.h"
#include "sim/documents/SimRectangle.h"
#include "sim/frame/SimCollect.h"

namespace {

// Two cards and three open documents: card 1 marks A and B, card 2 marks C. B's second pen
// is switched off; each document has two shapes, the first of them selected in A and C.
class Collectors : public ::testing::Test {
protected:
    void SetUp() override {
        for (const wchar_t* id : {L"CARD-1", L"CARD-2"}) {
            SimCardConfig config;
            config.m_strDevID = id;
            m_markMgr.AddCard(config);
        }
        for (int i = 0; i < 3; ++i) {
            std::vector<tagPenPar> pens(2);
            // The second argument is the index the collectors search by. It runs 10, 11, 12, apart
            // from the positions 0 to 2 in m_docs, so confusing the two would show.
            auto doc = std::make_unique<sim::CSimDoc>(kPaths[i], 10 + i, pens, 0);
            for (int k = 0; k < 2; ++k) {
                auto shape = std::make_unique<sim::CSimRectangle>(RectF{k * 10.0, 0, 5, 5});
                // Shape k uses pen k, so switching off B's pen 1 below takes out only its second
                // shape.
                shape->SetPenIndex(k);
                doc->AddShape(std::move(shape));
            }
            m_docs.push_back(std::move(doc));
        }
        m_docs[1]->GetPenList()[1].m_nSwitch = 0;
        m_docs[0]->SelectShape(0, true);
        m_docs[2]->SelectShape(0, true);
        ASSERT_TRUE(m_markMgr.AssocDocToDev(kPaths[0], L"CARD-1"));
        ASSERT_TRUE(m_markMgr.AssocDocToDev(kPaths[1], L"CARD-1"));
        ASSERT_TRUE(m_markMgr.AssocDocToDev(kPaths[2], L"CARD-2"));
        for (auto& doc : m_docs)
            m_open.push_back(doc.get());
    }

    static constexpr const wchar_t* kPaths[] = {L"\\st\\docs\\a.orz", L"\\st\\docs\\b.orz",
                                                L"\\st\\docs\\c.orzx"};
    CSimMarkMgr m_markMgr;
    std::vector<std::unique_ptr<sim::CSimDoc>> m_docs;
    // Bare pointers into m_docs, which owns the documents. Erasing one here closes a document for
    // the collector while it and its card assignment live on.
    std::vector<CBaseDoc*> m_open;
};

TEST_F(Collectors, AllDocumentsGiveOneEntryPerDeviceWithEveryShapeWhosePenIsOn) {
    std::vector<tagDevDocs> list(1);  // whatever was in the list is replaced
    // Index -1 takes every open document. The first flag limits the result to selected shapes, the
    // second leaves out hidden ones.
    sim::CollectDevDocs(m_markMgr, m_open, list, -1, false, true);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].m_strDevID, CString(L"CARD-1"));
    ASSERT_EQ(list[0].m_docs.size(), 2u);
    EXPECT_EQ(list[0].m_docs[0].m_strPath, kPaths[0]);
    // Compares pointers, so these must be A's own shapes in drawing order, not copies.
    EXPECT_EQ(list[0].m_docs[0].m_shapes, m_docs[0]->GetShapeList());
    EXPECT_EQ(list[0].m_docs[0].m_pens.size(), 2u);
    ASSERT_EQ(list[0].m_docs[1].m_shapes.size(), 1u);  // B's second pen is off
    EXPECT_EQ(list[0].m_docs[1].m_shapes[0], m_docs[1]->GetShapeList()[0]);
    EXPECT_EQ(list[1].m_strDevID, CString(L"CARD-2"));
    EXPECT_EQ(list[1].m_docs[0].m_strPath, kPaths[2]);
    EXPECT_TRUE(sim::CheckDevDocConflict(list));  // card 1 holds two documents
}

TEST_F(Collectors, SelectedOnlyLeavesOutUnselectedShapesAndDocumentsWithoutSelection) {
    std::vector<tagDevDocs> list;
    sim::CollectDevDocs(m_markMgr, m_open, list, -1, true, true);
    ASSERT_EQ(list.size(), 2u);
    ASSERT_EQ(list[0].m_docs.size(), 1u);  // B has no selection
    EXPECT_EQ(list[0].m_docs[0].m_strPath, kPaths[0]);
    EXPECT_EQ(list[0].m_docs[0].m_shapes, std::vector<CBaseShape*>{m_docs[0]->GetShapeList()[0]});
    EXPECT_EQ(list[1].m_docs[0].m_shapes.size(), 1u);
    // Without B, card 1 is left with a single document, so the conflict of the full collection is
    // gone.
    EXPECT_FALSE(sim::CheckDevDocConflict(list));
}

TEST_F(Collectors, ADocumentIndexCollectsOnlyThatDocument) {
    std::vector<tagDevDocs> list;
    sim::CollectDevDocs(m_markMgr, m_open, list, 11, false, true);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].m_strDevID, CString(L"CARD-1"));
    ASSERT_EQ(list[0].m_docs.size(), 1u);
    EXPECT_EQ(list[0].m_docs[0].m_strPath, kPaths[1]);

    // The list still holds B's entry from the call above. An index that no document has must empty
    // it, or the old entry would be taken for a result.
    sim::CollectDevDocs(m_markMgr, m_open, list, 99, false, true);
    EXPECT_TRUE(list.empty());
}

TEST_F(Collectors, ClosedDocumentsAndHiddenShapesAreLeftOut) {
    m_open.erase(m_open.begin());  // A is associated but no longer open
    // This is C's second shape, whose pen is on, so visibility alone decides whether it is
    // collected.
    dynamic_cast<sim::ISimShape*>(m_docs[2]->GetShapeList()[1])->SetVisible(false);
    std::vector<tagDevDocs> list;
    sim::CollectDevDocs(m_markMgr, m_open, list, -1, false, true);
    ASSERT_EQ(list.size(), 2u);
    // The manager still assigns A to card 1; being absent from the open documents is what leaves
    // it out.
    ASSERT_EQ(list[0].m_docs.size(), 1u);
    EXPECT_EQ(list[0].m_docs[0].m_strPath, kPaths[1]);
    EXPECT_EQ(list[1].m_docs[0].m_shapes.size(), 1u);

    sim::CollectDevDocs(m_markMgr, m_open, list, -1, false, false);
    // With the last flag false the hidden shape is collected again.
    EXPECT_EQ(list[1].m_docs[0].m_shapes.size(), 2u);
}

TEST_F(Collectors, TheExtendedCollectorCanKeepOneDocumentPerDeviceForContinuousMarking) {
    std::vector<tagDevDocs> list;
    // Here the last flag means something else than in CollectDevDocs: true keeps only the first
    // document of each device, so card 1 gets A and not B.
    sim::CollectDevDocsEx(m_markMgr, m_open, list, -1, false, true);
    ASSERT_EQ(list.size(), 2u);
    ASSERT_EQ(list[0].m_docs.size(), 1u);
    EXPECT_EQ(list[0].m_docs[0].m_strPath, kPaths[0]);
    EXPECT_FALSE(sim::CheckDevDocConflict(list));

    sim::CollectDevDocsEx(m_markMgr, m_open, list, -1, false, false);
    // With the flag false both documents of card 1 are back.
    EXPECT_EQ(list[0].m_docs.size(), 2u);
}

TEST(DevDocConflict, ADeviceListedTwiceConflicts) {
    std::vector<tagDevDocs> list(2);
    // Device ids compare without regard to case, so these are one card. Each entry holds a single
    // document, so the repeated device alone makes the conflict.
    list[0].m_strDevID = L"card-1";
    list[1].m_strDevID = L"CARD-1";
    list[0].m_docs.resize(1);
    list[1].m_docs.resize(1);
    EXPECT_TRUE(sim::CheckDevDocConflict(list));
    list[1].m_strDevID = L"CARD-2";
    EXPECT_FALSE(sim::CheckDevDocConflict(list));
    // An empty list has nothing to conflict.
    EXPECT_FALSE(sim::CheckDevDocConflict({}));
}

}  // namespace
