// Speed of the configuration store against what a user would write for the same work: inih
// filling a pen table as its README shows, a plain serialiser with the same durable write as
// Save, and cached reads of the same keys. The repetitions of the two sides of each pair run in
// turn (ours, reference, ours, ...), and each ratio is printed as the median of the per-round
// ratios with their spread.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ini.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/IniFile.h"
#include "platform/text/CodePage.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "platform/text/WinFormat.h"
#include "tests/core/FullConfig.h"

namespace {

using fullconfig::KeyType;

constexpr int kRounds = 7;
// A file that is not saved when its store is destroyed, so that construction is measured alone.
constexpr const wchar_t* kFullName = L"config\\DlgPar.cfg";
constexpr const wchar_t* kTenfoldName = L"config\\CardPar.cfg";
constexpr const wchar_t* kPenSection = L"PENPAR";

// The bench's files, written once at start-up.
struct Files {
    CString folder;
    std::string fullBytes;
    CString fullPath;     // 256 pens x 44 keys, read cached
    CString settledPath;  // the same, read in direct mode, never written by the bench
    CString writtenPath;  // the same, read and written in direct mode
    CString savePath;     // rewritten by the cached saves
    CString floorPath;    // rewritten by the floor
    CString schemePath;   // a 1 KB scheme file
    std::vector<CString> penKeys;

    Files() {
        folder = ToLogicalPath("/tmp/markui-bench-store-" + std::to_string(getpid())) + L"\\";
        RemoveFolderTree(folder);
        CreateFolders(folder + L"config");
        SetModuleFolder(folder);
        fullBytes = fullconfig::Bytes(0);
        fullPath = folder + kFullName;
        settledPath = folder + L"settled.cfg";
        writtenPath = folder + L"written.cfg";
        savePath = folder + L"config\\QorCustom.cfg";
        floorPath = folder + L"floor.cfg";
        schemePath = folder + L"scheme.mfa";
        for (const CString& path : {fullPath, settledPath, writtenPath, savePath}) {
            WriteFileAtomic(path, fullBytes);
        }
        WriteFileAtomic(folder + kTenfoldName, TenfoldBytes());
        WriteFileAtomic(schemePath, SchemeBytes());
        penKeys = fullconfig::PenKeyNames();
    }
    ~Files() { RemoveFolderTree(folder); }

    // Ten sections of 256 pens each.
    static std::string TenfoldBytes() {
        std::string text = "[FileBegin]\r\n";
        const std::string pens = fullconfig::Bytes(0);
        const size_t begin = pens.find("[PENPAR]\r\n") + 10;
        const size_t end = pens.find("[SYSPAR]");
        for (int copy = 0; copy < 10; ++copy) {
            text += "[PENPAR" + std::to_string(copy) + "]\r\n" + pens.substr(begin, end - begin);
        }
        return text + "[FileEnd]\r\n";
    }

    static std::string SchemeBytes() {
        std::string text;
        for (int device = 0; text.size() < 1000; ++device) {
            const std::string n = std::to_string(device);
            text += "[DEV" + n + "]\r\nID=" + n + "\r\nPARNAME=Default\r\nDOCS=C:\\jobs\\part" + n +
                    ".orz\r\n";
        }
        return text;
    }
};

Files& TheFiles() {
    static Files files;
    return files;
}

// The pen loader's 11,264 typed reads, summed so that both sides can be checked alike.
long LoadPens(const CIniFile& store) {
    const std::vector<CString>& keys = TheFiles().penKeys;
    const CString section = kPenSection;
    long sum = 0;
    size_t index = 0;
    for (int pen = 0; pen < fullconfig::kPenCount; ++pen) {
        for (const fullconfig::PenKey& key : fullconfig::PenKeys()) {
            const CString& name = keys[index++];
            switch (key.type) {
                case KeyType::Int:
                    sum += store.GetInt(section, name, 0);
                    break;
                case KeyType::Float:
                    sum += static_cast<long>(store.GetFloat(section, name, 0.0f));
                    break;
                case KeyType::Text:
                    sum += store.GetString(section, name, L"").GetLength();
                    break;
            }
        }
    }
    return sum;
}

// ---- inih, as its README shows: a handler that fills the caller's own structure -------------

struct Pen {
    int ints[64] = {};
    float floats[64] = {};
    std::string texts[64];
};

struct PenTable {
    Pen pens[fullconfig::kPenCount];
};

const std::vector<std::string>& NarrowKeyNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const fullconfig::PenKey& key : fullconfig::PenKeys()) {
            list.push_back(WideToUtf8(key.name));
        }
        return list;
    }();
    return names;
}

int PenHandler(void* user, const char* section, const char* name, const char* value) {
    auto* table = static_cast<PenTable*>(user);
    if (std::strcmp(section, "PENPAR") != 0) {
        return 1;
    }
    const char* underscore = std::strrchr(name, '_');
    if (underscore == nullptr) {
        return 1;
    }
    const int index = std::atoi(underscore + 1);
    const size_t length = static_cast<size_t>(underscore - name);
    const std::vector<std::string>& names = NarrowKeyNames();
    for (size_t field = 0; field < names.size(); ++field) {
        if (names[field].size() == length &&
            std::strncmp(names[field].c_str(), name, length) == 0 && index >= 0 &&
            index < fullconfig::kPenCount) {
            Pen& pen = table->pens[index];
            switch (fullconfig::PenKeys()[field].type) {
                case KeyType::Int:
                    pen.ints[field] = std::atoi(value);
                    break;
                case KeyType::Float:
                    pen.floats[field] = static_cast<float>(std::atof(value));
                    break;
                case KeyType::Text:
                    pen.texts[field] = value;
                    break;
            }
            return 1;
        }
    }
    return 1;
}

long SumPens(const PenTable& table) {
    long sum = 0;
    for (const Pen& pen : table.pens) {
        for (size_t field = 0; field < fullconfig::PenKeys().size(); ++field) {
            switch (fullconfig::PenKeys()[field].type) {
                case KeyType::Int:
                    sum += pen.ints[field];
                    break;
                case KeyType::Float:
                    sum += static_cast<long>(pen.floats[field]);
                    break;
                case KeyType::Text:
                    sum += static_cast<long>(pen.texts[field].size());
                    break;
            }
        }
    }
    return sum;
}

long InihPens(const std::string& path) {
    auto table = std::make_unique<PenTable>();
    if (ini_parse(path.c_str(), PenHandler, table.get()) < 0) {
        return -1;
    }
    return SumPens(*table);
}

// ---- A save floor: the same content serialised by plain code, written as durably as Save -----

using NarrowSections = std::map<std::string, std::map<std::string, std::string>>;

// The store's content as plain narrow strings in the order Save writes them.
NarrowSections NarrowContent(const CIniFile& store) {
    NarrowSections sections;
    for (const auto& [lower, section] : store.GetSections()) {
        auto& entries = sections[WideToAnsi(lower)];
        for (const auto& [lowerKey, entry] : section.mapEntries) {
            entries[WideToAnsi(lowerKey)] =
                WideToAnsi(entry.strKey.View()) + "=" + WideToAnsi(entry.strValue.View());
        }
    }
    return sections;
}

void FloorSave(const NarrowSections& sections, const std::string& path, const std::string& folder) {
    std::string text = "[FileBegin]\r\n";
    for (const auto& [name, entries] : sections) {
        text += "[" + name + "]\r\n";
        for (const auto& [key, line] : entries) {
            text += line;
            text += "\r\n";
        }
    }
    text += "[FileEnd]\r\n";
    const std::string temporary = path + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    benchmark::DoNotOptimize(write(fd, text.data(), text.size()));
    fsync(fd);
    close(fd);
    rename(temporary.c_str(), path.c_str());
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fsync(dir);
    close(dir);
}

// ---- The benchmarks ------------------------------------------------------------------------

void Pens_Cached(benchmark::State& state) {
    for (auto _ : state) {
        const CIniFile ini(kFullName, false);
        benchmark::DoNotOptimize(LoadPens(ini));
    }
}

void Pens_Inih(benchmark::State& state) {
    const std::string path = ToNativePath(TheFiles().fullPath.View());
    for (auto _ : state) {
        benchmark::DoNotOptimize(InihPens(path));
    }
}

// The load alone: GetSections builds its maps on its first call, which a load does not need.
void Load_Full(benchmark::State& state) {
    for (auto _ : state) {
        const CIniFile ini(kFullName, false);
        benchmark::DoNotOptimize(ini.IsLoaded());
    }
}

void Load_Tenfold(benchmark::State& state) {
    for (auto _ : state) {
        const CIniFile ini(kTenfoldName, false);
        benchmark::DoNotOptimize(ini.IsLoaded());
    }
}

void Save_Atomic(benchmark::State& state) {
    CIniFile ini(L"config\\QorCustom.cfg", false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ini.Save());
    }
}

void Save_Floor(benchmark::State& state) {
    const CIniFile ini(L"config\\QorCustom.cfg", false);
    const NarrowSections sections = NarrowContent(ini);
    const std::string path = ToNativePath(TheFiles().floorPath.View());
    const std::string folder = ToNativePath(TheFiles().folder.View());
    for (auto _ : state) {
        FloorSave(sections, path, folder);
    }
}

// Direct reads of a file this process has not written for longer than the profile cache's
// recent-change window: the file settled before the first repetition.
void Direct_AllKeysSettled(benchmark::State& state) {
    const CIniFile ini(TheFiles().settledPath, true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoadPens(ini));
    }
}

// Direct reads right after this process wrote the file (the write is not timed).
void Direct_AllKeysAfterWrite(benchmark::State& state) {
    CIniFile ini(TheFiles().writtenPath, true);
    int generation = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ini.SetInt(kPenSection, L"LSRPWR_001", ++generation);
        state.ResumeTiming();
        benchmark::DoNotOptimize(LoadPens(ini));
    }
}

// One changed key in direct mode: the change and the one durable write of the file.
void Direct_OneWrite(benchmark::State& state) {
    CIniFile ini(TheFiles().writtenPath, true);
    int generation = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ini.SetInt(kPenSection, L"LSRPWR_002", ++generation));
    }
}

// "Set as default": the 44 keys of pen 000, different each time.
void SetDefaultPen(CIniFile& ini, int generation) {
    const std::vector<CString>& keys = TheFiles().penKeys;
    for (size_t k = 0; k < fullconfig::PenKeys().size(); ++k) {
        const int value = generation * 7 + static_cast<int>(k);
        switch (fullconfig::PenKeys()[k].type) {
            case KeyType::Int:
                ini.SetInt(kPenSection, keys[k], value);
                break;
            case KeyType::Float:
                ini.SetFloat(kPenSection, keys[k], static_cast<float>(value) / 8.0f);
                break;
            case KeyType::Text:
                ini.SetString(kPenSection, keys[k], CString(WinFormat(L"Pen%d", value)));
                break;
        }
    }
}

// The 44 keys held back and written in one replace.
void Direct_DefaultPen44(benchmark::State& state) {
    CIniFile ini(TheFiles().writtenPath, true);
    int generation = 0;
    for (auto _ : state) {
        ini.HoldWrites();
        SetDefaultPen(ini, ++generation);
        benchmark::DoNotOptimize(ini.CommitWrites());
    }
}

// The 44 keys each written at once, one durable write each.
void Direct_DefaultPen44EachDurable(benchmark::State& state) {
    CIniFile ini(TheFiles().writtenPath, true);
    int generation = 0;
    for (auto _ : state) {
        SetDefaultPen(ini, ++generation);
    }
}

void Direct_SchemeRead(benchmark::State& state) {
    const CIniFile ini(TheFiles().schemePath, true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ini.GetString(L"DEV7", L"DOCS", L""));
    }
}

void Direct_ReadSchemeFile(benchmark::State& state) {
    std::string bytes;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadFileBytes(TheFiles().schemePath, bytes));
    }
}

// Waits, once, until the settled file's last change is older than the profile cache's
// recent-change window (2 s).
void WaitUntilSettled(const benchmark::State&) {
    static bool settled = false;
    if (settled) {
        return;
    }
    FileStatus status;
    GetFileStatus(TheFiles().settledPath, status);
    const auto written = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(status.modifiedNs)));
    std::this_thread::sleep_until(written + std::chrono::milliseconds(2500));
    settled = true;
}

struct Pair {
    const char* ours;
    void (*oursFn)(benchmark::State&);
    const char* reference;
    void (*referenceFn)(benchmark::State&);
    const char* what;
    double goal;  // at most this ratio; 0: none
};

const Pair kPairs[] = {
    {"Pens_Cached", Pens_Cached, "Pens_Inih", Pens_Inih, "cached load + pen reads vs inih", 1.0},
    {"Load_Tenfold", Load_Tenfold, "Load_Full", Load_Full, "load of a 10x file vs the full file",
     15.0},
    {"Save_Atomic", Save_Atomic, "Save_Floor", Save_Floor, "atomic save vs save floor", 1.5},
    {"Direct_AllKeysSettled", Direct_AllKeysSettled, "Pens_Cached", Pens_Cached,
     "direct reads of all keys (settled) vs cached", 6.0},
    {"Direct_AllKeysAfterWrite", Direct_AllKeysAfterWrite, "Pens_Cached", Pens_Cached,
     "direct reads of all keys after a write vs cached", 6.0},
    {"Direct_OneWrite", Direct_OneWrite, "Save_Floor", Save_Floor, "one direct write vs save floor",
     1.5},
    {"Direct_SchemeRead", Direct_SchemeRead, "Direct_ReadSchemeFile", Direct_ReadSchemeFile,
     "direct read of 1 KB vs reading it", 1.5},
};

// Single benchmarks whose time itself has a goal.
struct Timed {
    const char* name;
    void (*fn)(benchmark::State&);
    double goalMs;
};

const Timed kTimed[] = {
    {"Direct_DefaultPen44", Direct_DefaultPen44, 20.0},
    {"Direct_DefaultPen44EachDurable", Direct_DefaultPen44EachDurable, 0.0},
};

// Collects every round's time per benchmark and prints the ratios after the console's table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                m_times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
            }
        }
    }

    void PrintSummary() const {
        std::printf("\nRatios, median of %d interleaved rounds [lowest - highest] (goal):\n",
                    kRounds);
        for (const Pair& pair : kPairs) {
            const std::vector<double> ratios = Ratios(pair);
            if (ratios.empty()) {
                continue;
            }
            const double median = ratios[ratios.size() / 2];
            std::printf("  %-50s %6.2fx [%5.2f - %5.2f]", pair.what, median, ratios.front(),
                        ratios.back());
            if (pair.goal > 0.0) {
                std::printf("  (<= %.1fx) %s", pair.goal, median <= pair.goal ? "ok" : "OVER");
            }
            std::printf("\n");
        }
        std::printf("Times, median of %d rounds [lowest - highest] (goal):\n", kRounds);
        for (const Timed& timed : kTimed) {
            std::vector<double> times = Times(timed.name);
            if (times.empty()) {
                continue;
            }
            std::sort(times.begin(), times.end());
            const double median = times[times.size() / 2] / 1000.0;
            std::printf("  %-50s %7.2f ms [%.2f - %.2f]", timed.name, median,
                        times.front() / 1000.0, times.back() / 1000.0);
            if (timed.goalMs > 0.0) {
                std::printf("  (< %.0f ms) %s", timed.goalMs,
                            median < timed.goalMs ? "ok" : "OVER");
            }
            std::printf("\n");
        }
    }

private:
    std::vector<double> Times(const std::string& name) const {
        const auto found = m_times.find(name);
        return found == m_times.end() ? std::vector<double>{} : found->second;
    }

    // The per-round ratios of a pair, sorted; each side's rounds ran in turn with the other's.
    std::vector<double> Ratios(const Pair& pair) const {
        const std::vector<double> ours = Times(std::string(pair.ours) + "@" + pair.reference);
        const std::vector<double> reference = Times(std::string(pair.reference) + "@" + pair.ours);
        std::vector<double> ratios;
        for (size_t i = 0; i < std::min(ours.size(), reference.size()); ++i) {
            if (reference[i] > 0.0) {
                ratios.push_back(ours[i] / reference[i]);
            }
        }
        std::sort(ratios.begin(), ratios.end());
        return ratios;
    }

    std::map<std::string, std::vector<double>> m_times;
};

benchmark::internal::Benchmark* Register(const std::string& name, void (*fn)(benchmark::State&)) {
    return benchmark::RegisterBenchmark(name.c_str(), fn)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.2)
        ->Setup(WaitUntilSettled);
}

// Rounds in turn: every pair's two sides one after the other, then the next round.
void RegisterRounds() {
    for (int round = 0; round < kRounds; ++round) {
        for (const Pair& pair : kPairs) {
            Register(std::string(pair.ours) + "@" + pair.reference, pair.oursFn);
            Register(std::string(pair.reference) + "@" + pair.ours, pair.referenceFn);
        }
        for (const Timed& timed : kTimed) {
            Register(timed.name, timed.fn);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TheFiles();
    // Both sides read the same values: the reference does the same work.
    const CIniFile check(kFullName, false);
    if (LoadPens(check) != InihPens(ToNativePath(TheFiles().fullPath.View()))) {
        std::fprintf(stderr, "bench_store: inih and the store read different pens\n");
        return 1;
    }
    RegisterRounds();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
