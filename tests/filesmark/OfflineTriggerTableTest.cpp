/*
 * Checks which items can be started by the card itself and the table of inputs built for that. The
 * first test asks CheckOfflineInputs about single items. The others let CFilesMarkEngine build
 * jobs from an item list and hand both to BuildOfflineTriggerTable, so jobs and items must come
 * from the same list.
 */
#include "filesmark/OfflineTriggerTable.h"

#include <gtest/gtest.h>

#include "filesmark/FilesMarkEngine.h"
#include "tests/filesmark/FilesMarkFixture.h"

namespace {

using filesmark_test::MakeItem;
// One-letter levels let a port list read as a row of inputs: the entry at index n is the condition
// for input n.
constexpr tagFileItem::tagCtlPort L = tagFileItem::kPortLow;
constexpr tagFileItem::tagCtlPort H = tagFileItem::kPortHigh;
constexpr tagFileItem::tagCtlPort X = tagFileItem::kPortIgnored;

// The start port is left out before low inputs are counted, so {L, H, L} with start port 0 has one
// low input, number 2. A low input 7 is reported ahead of the count: inputs 1 and 7 low give
// Input7, not SeveralLow.
TEST(OfflineTriggerTableTest, AnItemMayStartOnOneLowInputOnlyAndNeverOnInput7) {
    const struct {
        const char* name;
        std::vector<tagFileItem::tagCtlPort> ports;
        int nStartPort;
        OfflineInputRefusal expected;
    } cases[] = {
        {"one low input", {L, H, L}, 0, OfflineInputRefusal::None},
        {"only input 7 low", {X, X, X, X, X, X, X, L}, -1, OfflineInputRefusal::Input7},
        {"input 7 before the count", {X, L, X, X, X, X, X, L}, -1, OfflineInputRefusal::Input7},
        {"inputs 1 and 2 low", {X, L, L}, -1, OfflineInputRefusal::SeveralLow},
        {"only the start port low", {L, H}, 0, OfflineInputRefusal::NoLow},
        {"high conditions are not counted", {H, H, H}, -1, OfflineInputRefusal::NoLow},
        {"the start port on input 7 is left out",
         {X, X, X, L, X, X, X, L},
         7,
         OfflineInputRefusal::None},
        {"past the card's 16 inputs", std::vector<tagFileItem::tagCtlPort>(17, X), -1,
         OfflineInputRefusal::NoLow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tagFileItem item = MakeItem(L"D1", L"P", c.ports);
        // Puts a low condition at index 16, one past inputs 0 to 15. It must not count, so the
        // answer stays NoLow.
        if (item.m_ports.size() > 16) {
            item.m_ports[16] = L;
        }
        EXPECT_EQ(CheckOfflineInputs(item, c.nStartPort), c.expected);
    }
}

TEST(OfflineTriggerTableTest, EachDeviceGetsItsInputsAndEachDocumentTheOthers) {
    std::vector<tagFileItem> items;
    items.push_back(MakeItem(L"D1", L"P", {L, L, H}, L"a.orz"));     // input 1
    items.push_back(MakeItem(L"D2", L"P", {L, X, X, L}, L"b.orz"));  // input 3
    items.push_back(MakeItem(L"D1", L"P", {L, H, L}, L"c.orz"));     // input 2
    items.push_back(MakeItem(L"D1", L"P", {L, H, H, L}, L"a.orz"));  // a.orz again: left out
    CFilesMarkEngine engine;
    engine.BuildJobs(items);
    std::vector<tagCtlPort> table;
    // Starts with old text to show that a successful build clears it.
    CString strTooMany = L"old";
    ASSERT_TRUE(BuildOfflineTriggerTable(engine.GetJobs(), items, 0, table, strTooMany));
    EXPECT_TRUE(strTooMany.IsEmpty());
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].m_strDevID, CString(L"D1"));
    // Input 0 is the start port and is left out. D1's documents use input 1 (0b0010) and input 2
    // (0b0100), together 0b0110. The repeated a.orz would have added 0b1000.
    EXPECT_EQ(table[0].m_wMask, 0b0110);
    EXPECT_EQ(table[0].m_wValue, 0);
    // Each document's mask holds the device's other inputs: a.orz on input 1 gets 0b0100, c.orz on
    // input 2 gets 0b0010. D2 has a single document, hence 0.
    EXPECT_EQ(table[0].m_docMasks, (std::vector<uint16_t>{0b0100, 0b0010}));
    EXPECT_EQ(table[1].m_strDevID, CString(L"D2"));
    EXPECT_EQ(table[1].m_wMask, 0b1000);
    EXPECT_EQ(table[1].m_docMasks, (std::vector<uint16_t>{0}));
}

TEST(OfflineTriggerTableTest, ADeviceWithMoreDocumentsThanTheCardKeepsIsRefused) {
    std::vector<tagFileItem> items;
    items.push_back(MakeItem(L"D0", L"P", {X, L}, L"first.orz"));
    // The bound is inclusive, so D1 gets one document more than kMaxDocMasks: doc0 to doc8 when
    // eight fit.
    for (int i = 0; i <= tagCtlPort::kMaxDocMasks; ++i) {
        CString path;
        path.Format(L"doc%d.orz", i);
        items.push_back(MakeItem(L"D1", L"P", {X, L}, path));
    }
    CFilesMarkEngine engine;
    engine.BuildJobs(items);
    std::vector<tagCtlPort> table;
    CString strTooMany;
    EXPECT_FALSE(BuildOfflineTriggerTable(engine.GetJobs(), items, -1, table, strTooMany));
    EXPECT_EQ(strTooMany, CString(L"D1"));
    // D0 alone would fit, yet a refusal leaves no rows at all, not even for the devices before the
    // refused one.
    EXPECT_TRUE(table.empty());
    items.pop_back();
    // The jobs were built from the longer list, so they are built again after the last item is
    // removed.
    engine.BuildJobs(items);
    EXPECT_TRUE(BuildOfflineTriggerTable(engine.GetJobs(), items, -1, table, strTooMany));
    EXPECT_EQ(table.size(), 2u) << "eight documents fit";
}

}  // namespace
