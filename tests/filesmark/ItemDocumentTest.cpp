/*
 * Loads documents into plan items and saves them again, checking shapes, default pen and pens on
 * the way. Both tests write a small JSON document with WriteDocument and then work through the
 * item's own load and save calls. Those calls need a file implementation behind CFileUtil, so the
 * fixture installs the simulated host's one for the length of a test.
 */
#include <gtest/gtest.h>

#include "filesmark/PlanModel.h"
#include "host/FileUtil.h"
#include "sim/documents/SimDocFile.h"
#include "tests/filesmark/FilesMarkFixture.h"
#include "tests/support/TestFolder.h"

using filesmark_test::MakeItem;
using filesmark_test::Polyline;
using filesmark_test::WriteDocument;

namespace {

class ItemDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = markui_test::MakeTestFolder("filesmark");
        CFileUtil::SetImpl(&m_files);
    }
    void TearDown() override {
        // CFileUtil was given the address of a fixture member, so the pointer is taken back here,
        // before m_files is destroyed with the fixture.
        CFileUtil::SetImpl(nullptr);
        RemoveFolderTree(m_folder);
    }

    CString m_folder;
    sim::CSimDocFile m_files;
};

TEST_F(ItemDocumentTest, TheLeadingParameterRecordGivesTheDefaultPenAndPens) {
    const CString withRecord = m_folder + L"with.orz";
    ASSERT_TRUE(WriteDocument(withRecord,
                              "{\"docParam\":{\"defaultPen\":2,\"pens\":[{\"PARNAME\":\"a\"},"
                              "{\"PARNAME\":\"b\"},{\"PARNAME\":\"c\"}]},\"shapes\":[" +
                                  Polyline(0, 0) + "," + Polyline(20, 0, 1) + "]}"));
    const CString without = m_folder + L"without.orz";
    ASSERT_TRUE(WriteDocument(without, "{\"shapes\":[" + Polyline(0, 0) + "]}"));

    tagFileItem item = MakeItem(L"A", L"P", {0}, withRecord);
    ASSERT_TRUE(item.LoadItemDocument(withRecord));
    // The file holds two polylines and one parameter record. The record is turned into the default
    // pen and the pen list, so the count stays at 2, not 3.
    EXPECT_EQ(item.m_shapes.size(), 2u);
    EXPECT_EQ(item.m_nDefaultPen, 2);
    ASSERT_EQ(item.m_pens.size(), 3u);
    EXPECT_EQ(item.m_pens[1].m_strName, CString(L"b"));
    for (const ItemShapePtr& shape : item.m_shapes) {
        EXPECT_NE(shape->GetShapeKind(), CBaseShape::kKindDocParam);
    }

    // Loading again replaces the document: no shape is held twice.
    ASSERT_TRUE(item.LoadItemDocument(without));
    EXPECT_EQ(item.m_shapes.size(), 1u);
    EXPECT_EQ(item.m_nDefaultPen, 0);
    EXPECT_TRUE(item.m_pens.empty());

    EXPECT_FALSE(item.LoadItemDocument(L""));
    EXPECT_EQ(item.m_shapes.size(), 1u) << "no path, nothing changed";
    EXPECT_FALSE(item.LoadItemDocument(m_folder + L"missing.orz"));
    EXPECT_TRUE(item.m_shapes.empty()) << "a file that no longer reads leaves nothing to mark";
}

TEST_F(ItemDocumentTest, SavingWritesTheShapesBehindARecordOfTheItemsPens) {
    const CString path = m_folder + L"doc.orz";
    ASSERT_TRUE(
        WriteDocument(path, "{\"shapes\":[" + Polyline(0, 0) + "," + Polyline(5, 5) + "]}"));
    tagFileItem item = MakeItem(L"A", L"P", {0}, path);
    ASSERT_TRUE(item.LoadItemDocument(path));
    // The file on disk has no parameter record, so pen 1, the two pens and the name can reach the
    // second item only through the save.
    item.m_nDefaultPen = 1;
    item.m_pens.resize(2);
    item.m_pens[1].m_strName = L"Steel";
    ASSERT_TRUE(item.SaveItemDocument());

    tagFileItem again = MakeItem(L"A", L"P", {0}, path);
    ASSERT_TRUE(again.LoadItemDocument(path));
    EXPECT_EQ(again.m_shapes.size(), 2u);
    EXPECT_EQ(again.m_nDefaultPen, 1);
    ASSERT_EQ(again.m_pens.size(), 2u);
    EXPECT_EQ(again.m_pens[1].m_strName, CString(L"Steel"));

    EXPECT_FALSE(MakeItem(L"A", L"P", {0}).SaveItemDocument()) << "no path, nothing written";
}

}  // namespace
