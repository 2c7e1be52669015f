// The production record's benchmarks. The million-record database is made once in the temp
// folder ("markui-bench-record-1m.db") and kept for later runs; remove it to make it anew.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "record/RecordCsv.h"
#include "record/Recorder.h"
#include "record/RunRecorderSink.h"

namespace {

constexpr std::int64_t kMillion = 1000000;
constexpr std::int64_t kT0 = 1714564800000;

SPartRecord BenchRecord(std::int64_t i) {
    SPartRecord record;
    record.id = NewRecordId();
    record.station = "line-3";
    record.cardId = i % 2 ? "SIM-CARD-2" : "SIM-CARD-1";
    record.cardAlias = i % 2 ? "Head B" : "Head A";
    record.paramSet = "Steel 20W";
    record.docPath = "/station/docs/plate-" + std::to_string(i % 20) + ".orz";
    record.docTitle = "plate-" + std::to_string(i % 20) + ".orz";
    char serial[24];
    std::snprintf(serial, sizeof serial, "LOT-%07lld", static_cast<long long>(i));
    record.texts = {{"serial", serial}, {"date", "2024-05-01"}};
    record.parts = 1;
    record.startUtcMs = kT0 + i * 2000;
    record.endUtcMs = record.startUtcMs + 1500;
    record.result = i % 50 == 0 ? RunResult::Stopped : RunResult::Finished;
    return record;
}

// The million-record database, made on first use.
CRecordStore& MillionStore() {
    static CRecordStore store;
    static bool opened = false;
    if (opened) {
        return store;
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / "markui-bench-record-1m.db").string();
    store.Open(path, CRecordStore::Mode::ReadWrite);
    for (std::int64_t have = store.Count(); have < kMillion;) {
        std::vector<SPartRecord> batch;
        for (int i = 0; i < 20000 && have < kMillion; ++i, ++have) {
            batch.push_back(BenchRecord(have));
        }
        store.Add(batch, false);
    }
    opened = true;
    return store;
}

// What the UI thread pays when a run ends: the host record turned into a record and queued.
void BM_RecordRunEnd(benchmark::State& state) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "markui-bench-record-ui.db").string();
    std::filesystem::remove(path);
    CRecorder recorder({.path = path, .retention = {}, .outbox = true, .onStored = {}});
    recorder.Start();
    CRunRecorderSink sink(recorder, "line-3");
    tagMarkRunEnd end;
    end.run.strCardId = L"SIM-CARD-1";
    end.run.strCardAlias = L"Head A";
    end.run.strParamSet = L"Steel 20W";
    end.run.strDocPath = L"/station/docs/plate.orz";
    end.run.strDocTitle = L"plate.orz";
    end.run.tStartUtcMs = kT0;
    end.texts = {{L"serial", L"LOT-0042"}, {L"date", L"2024-05-01"}};
    end.nParts = 1;
    end.tEndUtcMs = kT0 + 1500;
    for (auto _ : state) {
        sink.OnRunEnded(end);
    }
    recorder.Stop();
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-wal");
    std::filesystem::remove(path + "-shm");
}
BENCHMARK(BM_RecordRunEnd)->Iterations(20000);

// What the worker pays to store one record durably (one transaction each, as runs end apart).
void BM_StoreOneRecord(benchmark::State& state) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "markui-bench-record-store.db").string();
    std::filesystem::remove(path);
    CRecordStore store;
    store.Open(path, CRecordStore::Mode::ReadWrite);
    std::int64_t i = 0;
    for (auto _ : state) {
        std::vector<SPartRecord> one{BenchRecord(i++)};
        store.Add(one, true);
    }
    store.Close();
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-wal");
    std::filesystem::remove(path + "-shm");
}
BENCHMARK(BM_StoreOneRecord)->Unit(benchmark::kMicrosecond);

// A search by a serial among a million records, and by the start of one (ten records).
void BM_SearchMarkedText(benchmark::State& state) {
    CRecordStore& store = MillionStore();
    const SRecordFilter filter{.text = state.range(0) ? "lot-042424" : "LOT-0424242", .limit = 200};
    std::size_t found = 0;
    for (auto _ : state) {
        found = store.Query(filter).size();
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_SearchMarkedText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The console's first view: the latest 50, then the latest 50 of one card in one day.
void BM_LatestRecords(benchmark::State& state) {
    CRecordStore& store = MillionStore();
    SRecordFilter filter{.limit = 50};
    if (state.range(0)) {
        filter.card = "SIM-CARD-2";
        filter.fromUtcMs = kT0 + 500000LL * 2000;
        filter.toUtcMs = *filter.fromUtcMs + 24LL * 3600 * 1000;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.Query(filter));
    }
}
BENCHMARK(BM_LatestRecords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The CSV export of 100,000 records of the million.
void BM_ExportCsv(benchmark::State& state) {
    CRecordStore& store = MillionStore();
    const SRecordFilter filter{.limit = 100000};
    std::int64_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        benchmark::DoNotOptimize(ExportRecordCsv(store, filter, out));
        bytes = static_cast<std::int64_t>(out.str().size());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond);

}  // namespace
