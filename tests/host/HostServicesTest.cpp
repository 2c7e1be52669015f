// The host's static entry points without an installed implementation, and the rectangle union
// of CFileUtil.

#include <gtest/gtest.h>

#include <vector>

#include "host/BaseShape.h"
#include "host/DocParam.h"
#include "host/ExeAttachPrag.h"
#include "host/FileUtil.h"
#include "host/Lang.h"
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
    CUDPServer::GetInstance()->SetWorkMode(false);
    EXPECT_FALSE(CUDPServer::GetInstance()->GetWorkMode());
    CUDPServer::GetInstance()->SetWorkMode(true);

    SetExeAttachPragHandler([](const CString& strFile) { return strFile == L"help.chm"; });
    EXPECT_TRUE(ExeAttachPrag(L"help.chm"));
    SetExeAttachPragHandler({});
    EXPECT_FALSE(ExeAttachPrag(L"help.chm"));
}

TEST(HostServices, ShapesRectangleIsTheUnionWithYUp) {
    RectShape a(RectF{-10.0, 5.0, 4.0, 2.0});  // covers x -10..-6, y 3..5
    RectShape b(RectF{0.0, 20.0, 3.0, 30.0});  // covers x 0..3, y -10..20
    RectShape flat(RectF{100.0, 100.0, 0.0, 0.0});
    CDocParam record;
    const RectF r = CFileUtil::CalcShapesRectf({&a, nullptr, &flat, &record, &b});
    EXPECT_DOUBLE_EQ(r.X, -10.0);
    EXPECT_DOUBLE_EQ(r.Y, 20.0);
    EXPECT_DOUBLE_EQ(r.Width, 13.0);
    EXPECT_DOUBLE_EQ(r.Height, 30.0);
    const RectF none = CFileUtil::CalcShapesRectf({&flat});
    EXPECT_EQ(none.Width, 0.0);
    EXPECT_EQ(none.Height, 0.0);
}
