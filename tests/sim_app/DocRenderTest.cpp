#include "sim/documents/SimDocRender.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/BaseShape.h"
#include "sim/documents/SimDoc.h"
#include "sim/documents/SimEllipse.h"
#include "sim/documents/SimPolyline.h"
#include "sim/documents/SimRectangle.h"
#include "sim/documents/SimTextShape.h"

namespace {

// A crowded document: the n-th shape a rectangle, an open or closed polyline, an ellipse or a
// serial-numbered text on a tight grid, with five pens (the last switched off) and pen indexes
// beyond the list; every 13th shape selected, every 17th hidden.
std::unique_ptr<sim::CSimDoc> CrowdedDocument(int shapes) {
    std::vector<tagPenPar> pens(5);
    const uint32_t colours[] = {0x000000, 0x0000FF, 0xFF0000, 0x00AA00, 0x00FFFF};
    for (size_t i = 0; i < pens.size(); ++i)
        pens[i].m_dwColor = colours[i];
    pens[4].m_nSwitch = 0;
    auto doc = std::make_unique<sim::CSimDoc>(L"C:\\docs\\crowded.orzx", 7, pens, 0);
    for (int n = 0; n < shapes; ++n) {
        const double x = -40 + (n % 97) * 0.83;
        const double y = -40 + (n % 89) * 0.91;
        std::unique_ptr<CBaseShape> shape;
        if (n % 40 == 39) {
            sim::tagTextElement serial;
            serial.m_nType = sim::tagTextElement::kSerial;
            serial.m_nCurrent = n;
            serial.m_nDigits = 4;
            shape = std::make_unique<sim::CSimTextShape>(tagPathPoint{x, y}, 3,
                                                         std::vector<sim::tagTextElement>{serial});
        } else if (n % 4 == 0) {
            shape = std::make_unique<sim::CSimRectangle>(RectF{x, y, 2.5 + n % 7, 1.5 + n % 5});
        } else if (n % 4 == 1) {
            shape = std::make_unique<sim::CSimPolyline>(
                sim::Points{{x, y}, {x + 3.1, y + 0.4}, {x + 0.2, y + 1.1}}, false);
        } else if (n % 4 == 2) {
            shape = std::make_unique<sim::CSimEllipse>(tagPathPoint{x, y}, 1 + n % 3, 0.7 + n % 2);
        } else {
            shape = std::make_unique<sim::CSimPolyline>(
                sim::Points{{x, y}, {x + 2, y}, {x + 2, y + 2}, {x, y + 2}}, true);
        }
        auto& own = dynamic_cast<sim::ISimShape&>(*shape);
        own.SetPenIndex(n % 11 == 10 ? 9 : n % 5);
        own.SetVisible(n % 17 != 16);
        doc->AddShape(std::move(shape));
        if (n % 13 == 12)
            doc->SelectShape(n, true);
    }
    return doc;
}

// The drawing as it was made before shapes were drawn front to back: every shape in list
// order, its outline then its selection frame.
std::string BackToFront(CBaseDoc& doc, int size) {
    CDrawSurface surface(size, size);
    sim::RenderDocumentStart(doc, 60, surface);
    const std::vector<tagPenPar>& pens = doc.GetPenList();
    for (CBaseShape* shape : doc.GetShapeList()) {
        if (shape->GetShapeKind() == CBaseShape::kKindDocParam || !shape->IsVisible())
            continue;
        const int pen = shape->GetPenIndex();
        const bool known = pen >= 0 && pen < static_cast<int>(pens.size());
        const bool on = !known || pens[pen].m_nSwitch != 0;
        surface.SetPen(DrawPen{
            on ? ArgbFromColorRef(known ? pens[pen].m_dwColor : 0) : MakeArgb(215, 215, 215), 1,
            PenStyle::Solid});
        std::vector<tagPathData> paths;
        shape->GetOutLinePath(paths);
        for (const tagPathData& path : paths) {
            std::vector<DrawPoint> points;
            for (const tagPathPoint& p : path.m_points)
                points.push_back({p.x, p.y});
            surface.Polyline(points);
        }
        if (shape->IsSelected()) {
            const RectF r = shape->GetRectangle();
            surface.SetPen(DrawPen{MakeArgb(0, 0, 255), 1, PenStyle::Dot});
            surface.Rectangle(DrawRect{r.X - 1, r.Y + 1, r.X + r.Width + 1, r.Y - r.Height - 1});
        }
    }
    return surface.GetRawBytes();
}

int DifferentPixels(const std::string& one, const std::string& other) {
    if (one.size() != other.size())
        return -1;
    int different = 0;
    for (size_t i = 0; i < one.size(); i += 4)
        different += one.compare(i, 4, other, i, 4) != 0;
    return different;
}

// Large drawings are drawn front to back, skipping what later shapes hide; small pieces in
// list order. Either way, whole or in pieces of any size, the pixels are the old ones.
TEST(DocRender, CrowdedDrawingsHaveTheSamePixelsWholeAndInPieces) {
    for (const int shapes : {300, 6000}) {
        std::unique_ptr<sim::CSimDoc> doc = CrowdedDocument(shapes);
        for (const int size : {90, 257}) {
            const std::string expected = BackToFront(*doc, size);
            CDrawSurface whole(size, size);
            sim::RenderDocument(*doc, 60, whole);
            EXPECT_EQ(DifferentPixels(whole.GetRawBytes(), expected), 0)
                << shapes << " shapes at " << size;

            CDrawSurface pieces(size, size);
            sim::RenderDocumentStart(*doc, 60, pieces);
            const size_t cuts[] = {0, 1, 256, 2000, 2001, 4500, 100000};
            for (size_t i = 0; i + 1 < std::size(cuts); ++i)
                sim::RenderDocumentShapes(*doc, cuts[i], cuts[i + 1], pieces);
            EXPECT_EQ(DifferentPixels(pieces.GetRawBytes(), expected), 0)
                << shapes << " shapes in pieces at " << size;
        }
    }
}

}  // namespace
