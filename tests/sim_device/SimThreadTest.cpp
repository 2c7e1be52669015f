// The service under concurrent use: the engine thread, marking workers, pollers and a test
// driver call it at once on the real clock (run under ThreadSanitizer).

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/runtime/Sync.h"
#include "platform/runtime/Thread.h"
#include "sim/device/SimMarkMgr.h"

#include "SimDeviceFixture.h"

// Three workers each mark on their own card while a fourth thread reads states and drives ports on
// the same cards. The manager and the line are captured by reference, so the waits at the end must
// finish before either goes out of scope.
TEST(SimDeviceThreads, ConcurrentRunsPollsAndSettingsStayConsistent) {
    CSimMarkMgr mgr;
    mgr.SetTimeScale(0.001);
    for (const wchar_t* pID : {L"T-0", L"T-1", L"T-2"}) {
        SimCardConfig config;
        config.m_strDevID = pID;
        ASSERT_NE(mgr.AddCard(config), nullptr);
    }
    LineShape line(100);
    std::atomic<bool> bStop{false};
    std::atomic<int> nRuns{0};
    std::vector<HANDLE> threads;
    for (int t = 0; t < 3; ++t) {
        // The loop index is captured by value because it changes while the thread starts;
        // everything else is shared by reference.
        threads.push_back(platform::StartThread([&, t] {
            CString strID;
            strID.Format(L"T-%d", t);
            for (int i = 0; i < 300 && !bStop.load(); ++i) {
                tagDevDocs job;
                job.m_strDevID = strID;
                tagDocItem doc;
                doc.m_strPath = L"C:\\t.orz";
                doc.m_shapes.push_back(&line);
                job.m_docs.push_back(doc);
                std::vector<tagDevDocs> jobs = {job};
                tagMarkCtlData ctl;
                // Only runs the manager accepts are counted, so a refused start is not a failure
                // in itself.
                if (mgr.DoMark(jobs, &ctl, nullptr, true)) {
                    nRuns.fetch_add(1);
                }
                tagMarkerState state;
                mgr.GetMarkState(strID, state);
                mgr.MarkPause(strID);
                mgr.MarkContinue(strID);
                // Stops fall on i = 0, 7, 14 and so on, leaving the other rounds to pause and
                // continue without a stop.
                if (i % 7 == 0) {
                    mgr.StopMark(strID, 1);
                }
                mgr.AssocDocToDev(L"C:\\shared.orz", strID);
            }
            return DWORD{0};
        }));
    }
    threads.push_back(platform::StartThread([&] {
        for (int i = 0; i < 2000 && !bStop.load(); ++i) {
            std::vector<tagMarkerState> states;
            mgr.GetMarkState(states);
            mgr.GetAllDevices(1, 1);
            mgr.GetInPortState(L"T-1", true);
            // The remainders keep both indexes in range for three cards: i = 17 sets input 1 of
            // card 2 to true.
            mgr.GetCardAt(i % 3)->SetInput(i % 16, (i & 1) != 0);
            mgr.SetPortOutput(L"T-2", i % 16, i & 1, -1);
            mgr.GetDevIdxByDocName(L"C:\\shared.orz");
            mgr.GetMarkCount(L"");
        }
        return DWORD{0};
    }));
    for (HANDLE hThread : threads) {
        EXPECT_EQ(WaitForSingleObject(hThread, 60000), WAIT_OBJECT_0);
        CloseHandle(hThread);
    }
    bStop.store(true);
    EXPECT_GT(nRuns.load(), 0);
    // All workers associate this path with their own card, so the last writer is unpredictable and
    // only a valid index can be expected.
    EXPECT_GE(mgr.GetDevIdxByDocName(L"C:\\shared.orz"), 0);
    mgr.StopMark(L"", 1);
}
