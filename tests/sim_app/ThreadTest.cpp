/*
 * Lets two reader threads query the frame and its active document while the test's own thread
 * selects, moves, recolours, prepares and marks the same shapes. The threads share the frame, the
 * document and two atomics: done ends the readers, and pathsSeen proves that they really saw a
 * selection. The order at the end matters: select everything, wait for a sighting, set done, join
 * both threads, and only then check the results.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/runtime/Sync.h"
#include "platform/runtime/Thread.h"

#include "sim/device/SimMarkMgr.h"
#include "sim/documents/SimTextShape.h"
#include "tests/support/SimTestStation.h"

namespace {

// The library's worker threads (automatic red light, multi-file engine) read the active
// document's selection and outlines and the frame's state while the user-interface thread
// edits the document and marks: under ThreadSanitizer this must report nothing.
TEST(SimThreads, WorkersReadDocumentsWhileTheUserInterfaceEditsAndMarks) {
    sim::CSimTestStation station;
    ASSERT_TRUE(station.Started());
    sim::CSimFrame& frame = station->GetFrame();
    auto* doc = dynamic_cast<sim::CSimDoc*>(frame.GetActiveBaseDoc());
    ASSERT_NE(doc, nullptr);

    std::atomic<bool> done{false};
    std::atomic<int> pathsSeen{0};
    // Captures by reference, so both threads must have ended before the locals of this test go
    // away; the joins below ensure it.
    auto reader = [&]() -> DWORD {
        while (!done.load()) {
            CBaseDoc* active = frame.GetActiveBaseDoc();
            if (!active)
                continue;
            std::vector<CBaseShape*> selected;
            active->GetSelShapeArray(selected);
            std::vector<tagPathData> paths;
            for (CBaseShape* shape : selected) {
                shape->GetOutLinePath(paths);
                shape->GetOutRectPath(paths);
            }
            RectF rect;
            active->GetShapesRect(rect, true);
            frame.GetCardParByDocPath(active->GetPathName());
            // Makes the workers write frame state too, with a value that varies with the
            // selection, instead of only reading.
            frame.EnableFrameInput(paths.empty());
            pathsSeen += static_cast<int>(paths.size());
        }
        return 0;
    };
    HANDLE redLight = platform::StartThread(reader);
    HANDLE engine = platform::StartThread(reader);

    CSimMarkMgr& markMgr = station->GetMarkMgr();
    for (int i = 0; i < 200; ++i) {
        doc->SelectShape(i % 4, true);
        doc->MoveSelShapes(0.01, -0.01, false);
        doc->SetSelShapePen(i % 3);
        for (CBaseShape* shape : doc->GetShapeList()) {
            // Each pass marks one part, from count i to i + 1. After 200 passes the serial has
            // gone from LOT-0001 to LOT-0201, the text checked at the end.
            shape->PrepareBeforeMark(tagMarkCtlData{}, i);
            shape->CleanupAfterMark(i, i + 1, tagMarkCtlData{});
        }
        // Holds for i = 0, 50, 100 and 150, so four asynchronous runs start among the edits.
        if (i % 50 == 0) {
            std::vector<tagDevDocs> list;
            frame.CollectDevDocs(list, -1, true, true);
            tagMarkCtlData ctl;
            markMgr.DoMark(list, &ctl, nullptr, true);
        }
        doc->SelectShape(i % 4, false);
    }
    // Each pass above ended by deselecting its shape, so without this the readers might find
    // nothing selected and pathsSeen could stay 0.
    doc->SelectAll(true);
    // Bounded wait for the readers to see the selection once, then stop them.
    for (int spins = 0; pathsSeen.load() == 0 && spins < 100000; ++spins)
        std::this_thread::yield();
    // Must come before the joins: they wait without limit, and the readers leave their loop only
    // when they see this flag.
    done = true;
    for (HANDLE thread : {redLight, engine}) {
        EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
        CloseHandle(thread);
    }
    markMgr.StopMark(L"", 1);
    EXPECT_GT(pathsSeen.load(), 0);
    auto* text = dynamic_cast<sim::CSimTextShape*>(doc->GetShapeList()[1]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), L"LOT-0201");
}

}  // namespace
