// The host's static entry points without an installed implementation, and the rectangle union
// of CFileUtil.

#include <gtest/gtest.h>

#include <vector>

#include "host/BaseShape.h"
#include "host/DocParam.h"
#include "host/ExeAttachPrag.h"
#include "host/FileUtil.h"
#include "host/FrameMessages.h"
#include "host/Lang.h"
#include "host/MarkerState.h"
#include "host/UDPServer.h"
#include "tests/support/TestShape.h"

namespace {

class RectShape : public markui_test::CTestShape {
public:
    explicit RectShape(RectF rect) : m_rect(rect) {}
    int GetShapeKind() const override { return 2; }
    RectF GetRectangle() const override { return m_rect; }

private:
    RectF m_rect;
};

}  // namespace

TEST(HostServices, DefaultsAnswerWithoutAnInstalledImplementation) {
    EXPECT_EQ(CLang::Instance()->GetString(L"IDS_MARKING"), L"IDS_MARKING");
    std::vector<CBaseShape*> shapes;
    EXPECT_FALSE(CFileUtil::LoadOrz(L"C:\\a.orz", shapes));
    EXPECT_TRUE(shapes.empty());
    EXPECT_FALSE(CFileUtil::SaveOrz(L"C:\\a.orz", nullptr, shapes));
    EXPECT_FALSE(ExeAttachPrag(L"help.chm"));
    // The mode is kept in an instance shared by the whole process, so it is set back to true for
    // whatever runs after this test.
    CUDPServer::GetInstance()->SetWorkMode(false);
    EXPECT_FALSE(CUDPServer::GetInstance()->GetWorkMode());
    CUDPServer::GetInstance()->SetWorkMode(true);

    // The handler is process-wide as well: help.chm is refused before one is set, accepted while
    // the lambda is installed, and refused again once the empty handler replaces it, which also
    // leaves no handler for later tests.
    SetExeAttachPragHandler([](const CString& strFile) { return strFile == L"help.chm"; });
    EXPECT_TRUE(ExeAttachPrag(L"help.chm"));
    SetExeAttachPragHandler({});
    EXPECT_FALSE(ExeAttachPrag(L"help.chm"));
}

TEST(HostServices, ShapesRectangleIsTheUnionWithYUp) {
    RectShape a(RectF{-10.0, 5.0, 4.0, 2.0});  // covers x -10..-6, y 3..5
    RectShape b(RectF{0.0, 20.0, 3.0, 30.0});  // covers x 0..3, y -10..20
    // Without width and height it must not count: if it did, the right edge would move to 100 and
    // the width would be 110 instead of 13.
    RectShape flat(RectF{100.0, 100.0, 0.0, 0.0});
    CDocParam record;
    // Null, the flat shape and the record leave the result alone. The left edge is min(-10, 0) =
    // -10 and the right max(-6, 3) = 3, so the width is 13; Y is the top, max(5, 20) = 20, and the
    // bottom, min(3, -10) = -10, makes the height 30.
    const RectF r = CFileUtil::CalcShapesRectf({&a, nullptr, &flat, &record, &b});
    EXPECT_DOUBLE_EQ(r.X, -10.0);
    EXPECT_DOUBLE_EQ(r.Y, 20.0);
    EXPECT_DOUBLE_EQ(r.Width, 13.0);
    EXPECT_DOUBLE_EQ(r.Height, 30.0);
    const RectF none = CFileUtil::CalcShapesRectf({&flat});
    EXPECT_EQ(none.Width, 0.0);
    EXPECT_EQ(none.Height, 0.0);
}

// A host built apart from the library hard-codes these numbers: renumbering one breaks it.
TEST(HostServices, FrameContractKeepsTheNumbersHostsBuildAgainst) {
    // The expected column spells the numbers out instead of using the constants, so a renumbered
    // constant no longer matches; the name tells which row failed.
    const struct {
        const char* name;
        unsigned value;
        unsigned expected;
    } cases[] = {
        {"kMsgSelectedDeviceChanged", kMsgSelectedDeviceChanged, WM_USER + 500},
        {"kMsgAssociationChanged", kMsgAssociationChanged, WM_USER + 1025},
        {"kMsgDoMark", kMsgDoMark, WM_USER + 226},
        {"kMsgRedLight", kMsgRedLight, WM_USER + 229},
        {"kMsgLoadMultiScheme", kMsgLoadMultiScheme, WM_USER + 1029},
        {"kMsgStatusText", kMsgStatusText, WM_USER + 211},
        {"kMsgCloseStatus", kMsgCloseStatus, WM_USER + 250},
        {"kMsgFilesMarkRefreshRow", kMsgFilesMarkRefreshRow, WM_USER + 300},
        {"kMsgFilesMarkMark", kMsgFilesMarkMark, WM_USER + 301},
        {"kMsgFilesMarkQuit", kMsgFilesMarkQuit, WM_USER + 302},
        {"kMsgOfflineRefreshMode", kMsgOfflineRefreshMode, WM_USER + 502},
        {"kRightParameters", kRightParameters, 5},
        {"kRightMarking", kRightMarking, 6},
        {"kRightOffline", kRightOffline, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.name;
}

// Codes a host reports that are no state of ours count neither as busy nor as ended.
TEST(HostServices, MarkStatesAreBusyEndedOrNeither) {
    // No row is both busy and ended. Invalid is a state of the enum and still neither, as are the
    // bare codes 6 and -1, so neither function may be written as the opposite of the other.
    const struct {
        int nState;
        bool bBusy;
        bool bEnded;
    } cases[] = {
        {StateCode(MarkState::Invalid), false, false},
        {StateCode(MarkState::Waiting), true, false},
        {StateCode(MarkState::Marking), true, false},
        {StateCode(MarkState::Paused), true, false},
        {StateCode(MarkState::Finished), false, true},
        {StateCode(MarkState::Cancelled), false, true},
        {StateCode(MarkState::Error), false, true},
        {6, false, false},
        {-1, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsBusyState(c.nState), c.bBusy) << c.nState;
        EXPECT_EQ(IsEndedState(c.nState), c.bEnded) << c.nState;
    }
}
