// A multi-card run from the control bar with 24 simulated cards marking 4 documents each: the
// CPU time the user-interface thread takes while the task window refreshes its 96 rows on its
// 2 ms timer, as a share of one core over 3 s of the run (goal: under 10 %).

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "core/SysPar.h"
#include "host/BaseMarkMgr.h"
#include "markbar/DlgMarkMcd.h"
#include "platform/runtime/MessageQueue.h"
#include "platform/runtime/Sync.h"
#include "platform/runtime/Thread.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "res/DlgMarkMcd.h"
#include "sim/device/SimMarkMgr.h"
#include "sim/documents/SimDoc.h"
#include "sim/documents/SimRectangle.h"
#include "sim/frame/SimFrame.h"
#include "sim/frame/SimStation.h"
#include "status/DlgMarkMulStatus.h"

namespace {

// The load is kCards times kDocsPerCard documents, 24 x 4 = 96. A CPU percentage is comparable
// between runs only while both constants stay the same.
constexpr int kCards = 24;
constexpr int kDocsPerCard = 4;
constexpr auto kMeasured = std::chrono::seconds(3);

// Takes the clock as a parameter so that one thread can read the CPU time of another. Seconds and
// nanoseconds are joined into one value: 2 s and 500,000,000 ns give 2.5.
double ThreadCpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A station of 24 cards, each associated with 4 documents of one rectangle, and the control bar
// docked in its frame with the multi-card check box on.
class CMultiCardRig {
public:
    // Each failed step returns early and leaves m_bReady false. Callers must test Ready() first,
    // because Bar() and MarkMgr() dereference pointers that may still be null.
    CMultiCardRig() {
        m_folder = ToLogicalPath("/tmp/markui-bench-markbar-" + std::to_string(getpid()));
        // The folder name holds only the process id, which the system reuses, so files left by an
        // earlier process are cleared first.
        RemoveFolderTree(m_folder);
        std::wstring error;
        if (!sim::CSimStation::CreateFromSample(CString(MARKUI_SOURCE_DIR "/sim/sample"), m_folder,
                                                error))
            return;
        sim::SimStationConfig config;
        config.m_strFolder = m_folder;
        config.m_dTimeScale = 1.0;
        config.m_strLanguage = L"en";
        // Emptying both lists makes the station hold exactly the cards added below, whatever the
        // config starts with.
        config.m_docs.clear();
        config.m_cards.clear();
        for (int i = 1; i <= kCards; ++i) {
            SimCardConfig card;
            card.m_strDevID = CString((L"SIM-CARD-" + std::to_wstring(i)).c_str());
            config.m_cards.push_back(card);
        }
        m_station = std::make_unique<sim::CSimStation>(std::move(config));
        if (!m_station->Start(error))
            return;
        sim::CSimFrame& frame = m_station->GetFrame();
        for (int i = 0; i < kCards; ++i) {
            // The ID is read back by position, since i counts from 0 here while the names above
            // count from 1.
            const CString strDevID = m_station->GetMarkMgr().GetCardAt(i)->GetDevID();
            for (int j = 0; j < kDocsPerCard; ++j) {
                // Both indices go into the name, so the paths are distinct, from card0-0.orz to
                // card23-3.orz.
                const std::wstring name =
                    L"docs\\card" + std::to_wstring(i) + L"-" + std::to_wstring(j) + L".orz";
                sim::CSimDoc* pDoc = frame.NewDoc(PathAppend(m_folder, name.c_str()));
                pDoc->AddShape(std::make_unique<sim::CSimRectangle>(RectF{-10, 10, 20, 20}));
                m_station->GetMarkMgr().AssocDocToDev(pDoc->GetPathName(), strDevID);
            }
        }
        tagSysPar& sysPar = frame.GetSysPar();
        sysPar.nMarkAct = 0;
        sysPar.nExitWhenMarkFinished = 0;
        m_bar = std::make_unique<CDlgMarkMcd>(&frame);
        if (!m_bar->Create(IDD_DLG_MARK_MCD, &frame))
            return;
        // The frame gets a plain pointer while the rig keeps ownership, so the destructor has to
        // take it back before freeing the bar.
        frame.SetMarkControlBar(m_bar.get());
        m_bar->CheckDlgButton(IDC_CHK_MULTIMARK, BST_CHECKED);
        // Setting a check box from code sends no click notification, so the handler is called by
        // hand.
        m_bar->OnBnClickedChkMulti();
        m_bar->SetDlgItemText(IDC_EDIT_TOTAL, L"1000000");  // marks for the whole measurement
        m_bReady = true;
    }
    // Tears down in reverse order: the bar leaves the frame and is destroyed while the station
    // that owns the frame still exists, and the folder goes last. A set m_bar implies a set
    // m_station, since the bar is created later.
    ~CMultiCardRig() {
        if (m_bar) {
            m_station->GetFrame().SetMarkControlBar(nullptr);
            m_bar->DestroyWindow();
            m_bar.reset();
        }
        m_station.reset();
        RemoveFolderTree(m_folder);
    }

    bool Ready() const { return m_bReady; }
    CDlgMarkMcd& Bar() { return *m_bar; }
    CSimMarkMgr& MarkMgr() { return m_station->GetMarkMgr(); }

private:
    CString m_folder;
    std::unique_ptr<sim::CSimStation> m_station;
    std::unique_ptr<CDlgMarkMcd> m_bar;
    bool m_bReady = false;
};

void BM_TaskWindowUiThreadCpu(benchmark::State& state) {
    CMultiCardRig rig;
    if (!rig.Ready()) {
        state.SkipWithError("the simulated station does not start");
        return;
    }
    clockid_t uiClock{};
    // Clock and thread id must be taken here, on the user-interface thread; inside the lambda they
    // would be the watcher's own.
    pthread_getcpuclockid(pthread_self(), &uiClock);
    const DWORD dwUiThread = GetCurrentThreadId();
    double dCpuPercent = 0;
    int nBusyDevices = 0;
    for (auto _ : state) {
        // The watcher measures the user-interface thread from outside while the task window runs
        // modally on it, then closes the window from that thread.
        std::thread watcher([&] {
            WaitForSingleObject(rig.Bar().GetMarkEvent(), 10000);  // the task window is up
            const double dCpuBefore = ThreadCpuSeconds(uiClock);
            const auto wallBefore = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(kMeasured);
            const double dCpu = ThreadCpuSeconds(uiClock) - dCpuBefore;
            const std::chrono::duration<double> wall =
                std::chrono::steady_clock::now() - wallBefore;
            // Divides by the measured time, because a sleep may overrun: 0.24 s of CPU over 3.0 s
            // gives 8 %.
            dCpuPercent = 100.0 * dCpu / wall.count();
            std::vector<tagMarkerState> states;
            rig.MarkMgr().GetMarkState(states);
            // Counts the cards in states 1 to 3 that report all 4 documents. A result of 24 shows
            // that the CPU share was taken under the full load.
            for (const tagMarkerState& s : states)
                nBusyDevices +=
                    s.m_nState >= 1 && s.m_nState <= 3 && s.m_docStates.size() == kDocsPerCard ? 1
                                                                                               : 0;
            // Posted rather than called, so that the stop and the close run on the thread that
            // owns the window. The task holds rig by reference and must run while rig exists.
            platform::PostThreadTask(dwUiThread, [&rig] {
                rig.MarkMgr().StopMark(CString(), 1);
                ::PostMessage(rig.Bar().GetMarkStatusWnd(), kMsgCloseStatus, 0, 0);
            });
        });
        rig.Bar().DoMulMark();
        // The join makes the watcher's results visible to the counters below; destroying a thread
        // still joinable would end the process.
        watcher.join();
    }
    state.counters["cards_marking_4_docs"] = nBusyDevices;
    state.counters["ui_cpu_percent_of_one_core"] = dCpuPercent;
}
// One iteration only: nBusyDevices is never reset, so a second would report 48 cards instead of
// 24.
BENCHMARK(BM_TaskWindowUiThreadCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
