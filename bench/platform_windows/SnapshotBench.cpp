// What one change costs the observers of the window tree: a snapshot of a window with 200
// controls, and the snapshot plus the merge patch the console sends after one control changed.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "console/ConsoleWindows.h"
#include "console/StateDiff.h"
#include "platform/windows/Button.h"
#include "platform/windows/ComboBox.h"
#include "platform/windows/Edit.h"
#include "platform/windows/ListCtrl.h"
#include "platform/windows/Snapshot.h"
#include "platform/windows/Static.h"

namespace {

constexpr int kControls = 200;

// A window with 200 controls of the common kinds: labels, edits, check boxes, buttons, combo
// boxes, and one list of 20 rows by 5 columns among them.
class Panel {
public:
    Panel() {
        m_window.Create(nullptr, L"panel", WS_VISIBLE, CRect(0, 0, 1200, 900), nullptr, 0);
        for (int i = 0; i < kControls; ++i) {
            const CRect rect(10 + (i % 10) * 110, 10 + (i / 10) * 40, 100 + (i % 10) * 110,
                             30 + (i / 10) * 40);
            const UINT id = 1000 + static_cast<UINT>(i);
            switch (i % 5) {
                case 0:
                    Add<CStatic>()->Create(L"label", WS_VISIBLE, rect, &m_window, id);
                    break;
                case 1: {
                    auto* edit = Add<CEdit>();
                    edit->Create(WS_VISIBLE, rect, &m_window, id);
                    edit->SetWindowText(L"12345");
                    m_edits.push_back(edit);
                    break;
                }
                case 2:
                    Add<CButton>()->Create(L"check", WS_VISIBLE | BS_AUTOCHECKBOX, rect, &m_window,
                                           id);
                    break;
                case 3:
                    Add<CButton>()->Create(L"button", WS_VISIBLE, rect, &m_window, id);
                    break;
                default:
                    if (i == 4) {
                        AddList(rect, id);
                        break;
                    }
                    auto* combo = Add<CComboBox>();
                    combo->Create(WS_VISIBLE | CBS_DROPDOWNLIST, rect, &m_window, id);
                    for (const wchar_t* entry : {L"NULL", L"0", L"1", L"2", L"3"}) {
                        combo->AddString(entry);
                    }
                    combo->SetCurSel(0);
                    break;
            }
        }
    }

    CEdit& Edit(size_t i) { return *m_edits[i % m_edits.size()]; }

private:
    template <class T>
    T* Add() {
        m_controls.push_back(std::make_unique<T>());
        return static_cast<T*>(m_controls.back().get());
    }
    void AddList(const CRect& rect, UINT id) {
        auto* list = Add<CListCtrl>();
        list->Create(WS_VISIBLE | LVS_REPORT, rect, &m_window, id);
        for (int c = 0; c < 5; ++c) {
            list->InsertColumn(c, L"column", LVCFMT_LEFT, 80);
        }
        for (int r = 0; r < 20; ++r) {
            list->InsertItem(r, L"row");
            for (int c = 1; c < 5; ++c) {
                list->SetItemText(r, c, L"cell");
            }
            list->SetCellBkColor(r, 0, RGB(255, 0, 0));
        }
    }

    CWnd m_window;
    std::vector<std::unique_ptr<CWnd>> m_controls;
    std::vector<CEdit*> m_edits;
};

void BM_SnapshotOf200Controls(benchmark::State& state) {
    Panel panel;
    for (auto _ : state) {
        benchmark::DoNotOptimize(markui::SnapshotAll());
    }
}
BENCHMARK(BM_SnapshotOf200Controls)->Unit(benchmark::kMicrosecond);

// The console's path for one change: its keyed snapshot of every window, then the patch
// against the previous one.
void BM_SnapshotAndDiffAfterOneChange(benchmark::State& state) {
    Panel panel;
    nlohmann::json previous = ConsoleSnapshotWindows();
    size_t round = 0;
    for (auto _ : state) {
        panel.Edit(round).SetWindowText(round % 2 ? L"1" : L"2");
        ++round;
        nlohmann::json current = ConsoleSnapshotWindows();
        nlohmann::json patch = StateDiff(previous, current);
        benchmark::DoNotOptimize(patch);
        previous = std::move(current);
    }
}
BENCHMARK(BM_SnapshotAndDiffAfterOneChange)->Unit(benchmark::kMicrosecond);

}  // namespace
