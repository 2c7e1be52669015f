// Large documents on the station's paths, at 10, 1,000 and 100,000 shapes: opening a document
// file through the frame, switching to another document and back (each activation followed by
// the drawing the station's view shows), saving through the document, and a mark of the whole
// document through the device service with the time scale made fast.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "host/MarkCtlData.h"
#include "pens/DlgMarkMgr.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "platform/windows/Draw.h"
#include "res/DlgMarkMgr.h"
#include "sim/device/SimMarkMgr.h"
#include "sim/documents/SimDoc.h"
#include "sim/documents/SimDocRender.h"
#include "sim/documents/SimEllipse.h"
#include "sim/documents/SimPolyline.h"
#include "sim/documents/SimRectangle.h"
#include "sim/documents/SimTextShape.h"
#include "sim/frame/SimFrame.h"
#include "sim/frame/SimStation.h"

namespace {

// The size of the drawing the station's console shows of the active document.
constexpr int kViewPixels = 420;

// The n-th shape of a generated drawing: rectangles, open and closed polylines, ellipses and
// now and then a text with a serial number, spread over a 100 mm field with coordinates that
// need all their digits.
std::unique_ptr<CBaseShape> MakeShape(int n) {
    const double x = -50 + (n % 317) * 0.3157;
    const double y = -50 + (n % 331) * 0.3021;
    const int pen = n % 4;
    std::unique_ptr<CBaseShape> shape;
    if (n % 50 == 49) {
        sim::tagTextElement fixed;
        fixed.m_strText = L"SN ";
        sim::tagTextElement serial;
        serial.m_nType = sim::tagTextElement::kSerial;
        serial.m_nCurrent = n;
        serial.m_nEnd = 999999;
        serial.m_nDigits = 6;
        shape = std::make_unique<sim::CSimTextShape>(
            tagPathPoint{x, y}, 2.5, std::vector<sim::tagTextElement>{fixed, serial});
    } else if (n % 4 == 0) {
        shape = std::make_unique<sim::CSimRectangle>(RectF{x, y, 1.25 + n % 7, 0.75 + n % 5});
    } else if (n % 4 == 1) {
        shape = std::make_unique<sim::CSimPolyline>(
            sim::Points{{x, y}, {x + 1.1, y + 0.7}, {x + 2.3, y - 0.4}, {x + 3.7, y + 1.9}}, false);
    } else if (n % 4 == 2) {
        shape = std::make_unique<sim::CSimEllipse>(tagPathPoint{x, y}, 0.8 + n % 3, 0.6 + n % 2);
    } else {
        shape = std::make_unique<sim::CSimPolyline>(
            sim::Points{
                {x, y}, {x + 1.5, y}, {x + 1.5, y + 1.5}, {x + 0.75, y + 2.2}, {x, y + 1.5}},
            true);
    }
    dynamic_cast<sim::ISimShape&>(*shape).SetPenIndex(pen);
    return shape;
}

// A station as the program runs it (frame window, the pen panel docked) whose folder holds a
// document file of `shapes` shapes, "docs/large.orzx", open and active, beside another open
// document of one rectangle, both associated with the first card.
class CLargeDocRig {
public:
    explicit CLargeDocRig(int shapes) {
        m_folder = ToLogicalPath("/tmp/markui-bench-documents-" + std::to_string(getpid()));
        RemoveFolderTree(m_folder);
        std::wstring error;
        if (!sim::CSimStation::CreateFromSample(CString(MARKUI_SOURCE_DIR "/sim/sample"), m_folder,
                                                error)) {
            return;
        }
        sim::SimStationConfig config;
        config.m_strFolder = m_folder;
        config.m_dTimeScale = 1e-6;
        config.m_strLanguage = L"en";
        config.m_docs.clear();
        m_station = std::make_unique<sim::CSimStation>(std::move(config));
        if (!m_station->Start(error))
            return;
        sim::CSimFrame& frame = m_station->GetFrame();
        m_panel = std::make_unique<CDlgMarkMgr>(&frame);
        if (m_panel->Create(IDD_DLG_MARK_MGR, &frame))
            frame.SetMarkMgrPanel(m_panel.get());

        m_strLarge = PathAppend(m_folder, L"docs\\large.orzx");
        sim::CSimDoc* large = frame.NewDoc(m_strLarge);
        for (int n = 0; n < shapes; ++n)
            large->AddShape(MakeShape(n));
        large->DoFileSave();
        large->CloseDocument();
        m_other = frame.NewDoc(PathAppend(m_folder, L"docs\\other.orzx"));
        m_other->AddShape(std::make_unique<sim::CSimRectangle>(RectF{-10, 10, 20, 20}));
        m_ok = Open();
        const CString device = m_station->GetMarkMgr().GetCardAt(0)->GetDevID();
        m_station->GetMarkMgr().AssocDocToDev(m_strLarge, device);
        m_station->GetMarkMgr().AssocDocToDev(m_other->GetPathName(), device);
    }
    ~CLargeDocRig() {
        if (m_panel) {
            m_station->GetFrame().SetMarkMgrPanel(nullptr);
            m_panel->DestroyWindow();
        }
        m_panel.reset();
        m_station.reset();
        RemoveFolderTree(m_folder);
    }

    bool Ok() const { return m_ok; }
    sim::CSimFrame& Frame() { return m_station->GetFrame(); }
    CSimMarkMgr& MarkMgr() { return m_station->GetMarkMgr(); }
    sim::CSimDoc* Large() { return m_large; }
    sim::CSimDoc* Other() { return m_other; }

    // Opens the large document's file through the frame, as the station opens its documents.
    bool Open() {
        if (!Frame().OpenBaseDoc(m_strLarge, 1))
            return false;
        m_large = Frame().GetActiveSimDoc();
        return m_large != nullptr;
    }
    void Close() {
        m_large->CloseDocument();
        m_large = nullptr;
    }
    // Makes the document active and draws it as the station's view of it shows it.
    void Show(sim::CSimDoc* doc) {
        Frame().SetActiveBaseDoc(doc);
        sim::RenderDocument(*Frame().GetActiveBaseDoc(), 100, m_surface);
    }

private:
    CString m_folder;
    CString m_strLarge;
    std::unique_ptr<sim::CSimStation> m_station;
    std::unique_ptr<CDlgMarkMgr> m_panel;
    sim::CSimDoc* m_large = nullptr;
    sim::CSimDoc* m_other = nullptr;
    CDrawSurface m_surface{kViewPixels, kViewPixels};
    bool m_ok = false;
};

void BM_Open(benchmark::State& state) {
    CLargeDocRig rig(static_cast<int>(state.range(0)));
    if (!rig.Ok()) {
        state.SkipWithError("the rig did not start");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        rig.Close();
        state.ResumeTiming();
        if (!rig.Open()) {
            state.SkipWithError("the document did not open");
            return;
        }
    }
}
BENCHMARK(BM_Open)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// To the other document and back to the large one, each drawn once it is active.
void BM_Switch(benchmark::State& state) {
    CLargeDocRig rig(static_cast<int>(state.range(0)));
    if (!rig.Ok()) {
        state.SkipWithError("the rig did not start");
        return;
    }
    for (auto _ : state) {
        rig.Show(rig.Other());
        rig.Show(rig.Large());
    }
}
BENCHMARK(BM_Switch)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
    CLargeDocRig rig(static_cast<int>(state.range(0)));
    if (!rig.Ok()) {
        state.SkipWithError("the rig did not start");
        return;
    }
    for (auto _ : state) {
        if (!rig.Large()->DoFileSave()) {
            state.SkipWithError("the document was not saved");
            return;
        }
    }
}
BENCHMARK(BM_Save)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The large document's shapes collected for its device and marked once, to the end of the run.
void BM_Mark(benchmark::State& state) {
    CLargeDocRig rig(static_cast<int>(state.range(0)));
    if (!rig.Ok()) {
        state.SkipWithError("the rig did not start");
        return;
    }
    tagMarkCtlData ctlData;
    for (auto _ : state) {
        std::vector<tagDevDocs> devDocs;
        rig.Frame().CollectDevDocs(devDocs, rig.Large()->GetDocID(), false, true);
        if (devDocs.empty() || !rig.MarkMgr().DoMark(devDocs, &ctlData, nullptr, false)) {
            state.SkipWithError("the document was not marked");
            return;
        }
    }
}
BENCHMARK(BM_Mark)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
