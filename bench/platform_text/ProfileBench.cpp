// Reading settings through the profile functions: an unchanged file is answered from the cache
// (one stat per call) instead of being read and parsed every time.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "platform/text/Profile.h"
#include "platform/text/WinFormat.h"

namespace {

// A settings file of 20 sections with 20 keys each, in a fresh folder.
class SampleFile {
public:
    SampleFile() {
        char pattern[] = "/tmp/markui_bench_XXXXXX";
        m_folder = ToLogicalPath(mkdtemp(pattern));
        m_path = m_folder + L"\\QorCAD.cfg";
        std::string text;
        for (int s = 0; s < 20; ++s) {
            text += "[SECTION" + std::to_string(s) + "]\r\n";
            for (int k = 0; k < 20; ++k) {
                text += "KEY" + std::to_string(k) + "=" + std::to_string(s * 100 + k) + "\r\n";
            }
        }
        WriteFileAtomic(m_path, text);
    }
    ~SampleFile() { RemoveFolderTree(m_folder); }
    const CString& Path() const { return m_path; }

private:
    CString m_folder;
    CString m_path;
};

// Within two seconds of a change the cache compares the file's bytes on every read, since the
// file's times cannot yet tell two versions apart.
void BM_ProfileReadCachedJustChanged(benchmark::State& state) {
    SampleFile file;
    wchar_t buffer[260];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            GetPrivateProfileStringW(L"SECTION17", L"KEY13", L"", buffer, 260, file.Path()));
    }
}
BENCHMARK(BM_ProfileReadCachedJustChanged);

// The steady state: one stat per read.
void BM_ProfileReadCached(benchmark::State& state) {
    SampleFile file;
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    wchar_t buffer[260];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            GetPrivateProfileStringW(L"SECTION17", L"KEY13", L"", buffer, 260, file.Path()));
    }
}
BENCHMARK(BM_ProfileReadCached);

void BM_ProfileReadParsingEveryTime(benchmark::State& state) {
    SampleFile file;
    wchar_t buffer[260];
    for (auto _ : state) {
        FlushProfileCache();
        benchmark::DoNotOptimize(
            GetPrivateProfileStringW(L"SECTION17", L"KEY13", L"", buffer, 260, file.Path()));
    }
}
BENCHMARK(BM_ProfileReadParsingEveryTime);

// One direct-mode write: parse, change one line, write a temporary file, flush, rename.
void BM_ProfileWrite(benchmark::State& state) {
    SampleFile file;
    int value = 0;
    for (auto _ : state) {
        const std::wstring text = std::to_wstring(++value);
        benchmark::DoNotOptimize(
            WritePrivateProfileStringW(L"SECTION17", L"KEY13", text.c_str(), file.Path()));
    }
}
BENCHMARK(BM_ProfileWrite);

void BM_FormatExponent(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(WinFormat(L"%e", 0.1));
    }
}
BENCHMARK(BM_FormatExponent);

}  // namespace
