// Loading the pen list from a cached store must not cost more than parsing the file into that
// store: the 11,264 lookups of LoadPenParList against the construction of the store, in one run.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "pens/PenParStore.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "tests/core/FullConfig.h"

namespace {

// A module folder holding a full main configuration (256 pens x 44 keys).
class FullConfigFolder {
public:
    FullConfigFolder() {
        m_folder = ToLogicalPath("/tmp/markui-bench-pens-" + std::to_string(getpid())) + L"\\";
        CreateFolders(m_folder + L"config");
        WriteFileAtomic(m_folder + L"config\\QorCAD.cfg", fullconfig::Bytes(1));
        SetModuleFolder(m_folder);
    }
    ~FullConfigFolder() { RemoveFolderTree(m_folder); }

private:
    CString m_folder;
};

void BM_ConstructCachedStore(benchmark::State& state) {
    FullConfigFolder folder;
    for (auto _ : state) {
        auto store = std::make_unique<CIniFile>(L"config\\QorCAD.cfg", false);
        benchmark::DoNotOptimize(store->IsLoaded());
        state.PauseTiming();
        store.reset();  // the destructor saves the main configuration: not part of the parse
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConstructCachedStore)->Unit(benchmark::kMillisecond);

void BM_LoadPenParList(benchmark::State& state) {
    FullConfigFolder folder;
    CIniFile store(L"config\\QorCAD.cfg", false);
    std::vector<tagPenPar> pens;
    for (auto _ : state) {
        LoadPenParList(store, pens);
        benchmark::DoNotOptimize(pens.data());
    }
    state.counters["pens"] = static_cast<double>(pens.size());
}
BENCHMARK(BM_LoadPenParList)->Unit(benchmark::kMillisecond);

}  // namespace
