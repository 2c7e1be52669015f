// Saving a multi-file plan as the dialog's Save plan does (SavePlan on the user-interface
// thread), for plans of 50 and 500 items: a changed plan over its file, and a new file.
// The time is what the operator waits for after the click, durable writes included.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "filesmark/PlanCommands.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"

namespace {

std::vector<tagFileItem> BenchPlan(int nItems) {
    std::vector<tagFileItem> items(static_cast<size_t>(nItems));
    for (int i = 0; i < nItems; ++i) {
        tagFileItem& item = items[static_cast<size_t>(i)];
        item.m_strDevID.Format(L"SIM-CARD-%d", 1 + i % 24);
        item.m_strParName = L"Default";
        item.m_ports = {0, i & 1, (i >> 1) & 1, (i >> 2) & 1, -1, -1, -1, -1};
        item.m_strFileName.Format(L"D:\\jobs\\station\\part-%04d.orzx", i);
        item.m_nMarkedCount = i * 7;
    }
    return items;
}

std::vector<CString> DeviceCells(const std::vector<tagFileItem>& items) {
    std::vector<CString> cells;
    for (const tagFileItem& item : items) {
        cells.push_back(item.m_strDevID);
    }
    return cells;
}

CString BenchFolder() {
    static const CString folder = [] {
        const CString made =
            ToLogicalPath("/tmp/markui-bench-plansave-" + std::to_string(getpid())) + L"\\";
        CreateFolders(made);
        return made;
    }();
    return folder;
}

// Every save changes each item's marked count, as a reset of the counts does: a save that
// changes nothing writes nothing.
void BM_SaveChangedPlanOverItsFile(benchmark::State& state) {
    std::vector<tagFileItem> items = BenchPlan(static_cast<int>(state.range(0)));
    const std::vector<CString> cells = DeviceCells(items);
    const CString path = BenchFolder() + L"over.fcd";
    SavePlan(path, 0, items, cells);
    for (auto _ : state) {
        state.PauseTiming();
        for (tagFileItem& item : items) {
            item.m_nMarkedCount = item.m_nMarkedCount == 0 ? 1 : 0;
        }
        state.ResumeTiming();
        SavePlan(path, 0, items, cells);
    }
    std::string bytes;
    ReadFileBytes(path, bytes);
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    RemoveFile(path);
}

void BM_SaveNewPlan(benchmark::State& state) {
    const std::vector<tagFileItem> items = BenchPlan(static_cast<int>(state.range(0)));
    const std::vector<CString> cells = DeviceCells(items);
    const CString path = BenchFolder() + L"new.fcd";
    for (auto _ : state) {
        state.PauseTiming();
        RemoveFile(path);
        state.ResumeTiming();
        SavePlan(path, 0, items, cells);
    }
    RemoveFile(path);
}

BENCHMARK(BM_SaveChangedPlanOverItsFile)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveNewPlan)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
