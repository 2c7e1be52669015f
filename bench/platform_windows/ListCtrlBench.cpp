// Filling a report list: rows inserted at the front (as a newest-first history fills) against
// rows appended, each with its cells, from 1,024 to 16,384 rows. Both should grow linearly.

#include <benchmark/benchmark.h>

#include "platform/windows/ListCtrl.h"

namespace {

constexpr int kColumns = 5;

void FillList(benchmark::State& state, bool atFront) {
    const int rows = static_cast<int>(state.range(0));
    CWnd window;
    window.Create(nullptr, L"window", WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0);
    for (auto _ : state) {
        CListCtrl list;
        list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 780, 580), &window, 100);
        for (int c = 0; c < kColumns; ++c) {
            list.InsertColumn(c, L"column", LVCFMT_LEFT, 80);
        }
        for (int r = 0; r < rows; ++r) {
            const int row = list.InsertItem(atFront ? 0 : r, L"row");
            for (int c = 1; c < kColumns; ++c) {
                list.SetItemText(row, c, L"cell");
            }
        }
        benchmark::DoNotOptimize(list.GetItemCount());
        list.DestroyWindow();
    }
    state.SetComplexityN(rows);
    state.SetItemsProcessed(state.iterations() * rows);
}

void List_InsertAtFront(benchmark::State& state) {
    FillList(state, true);
}

void List_Append(benchmark::State& state) {
    FillList(state, false);
}

BENCHMARK(List_InsertAtFront)
    ->RangeMultiplier(4)
    ->Range(1024, 16384)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(List_Append)
    ->RangeMultiplier(4)
    ->Range(1024, 16384)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace
