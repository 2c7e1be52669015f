/*
 * Gathers a station's counts and timings in atomic cells and turns them into Prometheus text on
 * demand. A reporting call finds its card through Card, which adds unknown cards under a mutex and
 * publishes them by raising the card count, and then touches only atomics. Scrape takes a second
 * mutex, lets Export feed the registry with what each cell gained since the last scrape, and
 * serializes the result. SetStation alone writes to the registry directly, under that same scrape
 * mutex.
 */
#include "app/markui-station/StationMetrics.h"

#include <prometheus/counter.h>
#include <prometheus/family.h>
#include <prometheus/gauge.h>
#include <prometheus/histogram.h>
#include <prometheus/registry.h>
#include <prometheus/text_serializer.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <span>

#include "host/CtlLink.h"
#include "host/MarkerState.h"

using prometheus::Counter;
using prometheus::Family;
using prometheus::Gauge;
using prometheus::Histogram;

namespace {

// Bucket bounds in seconds: runs from a fraction of a second to ten minutes; the UI thread's
// lag from a tenth of a millisecond (a loop that keeps up) to seconds (a loop that is stuck).
const std::vector<double> kRunBounds = {0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30, 60, 120, 300, 600};
const std::vector<double> kLagBounds = {0.0001, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                        0.05,   0.1,    0.25,  0.5,    1,     2.5};

constexpr size_t kStateCount = std::size(platform::kCardStates);

// The index of a state name in platform::kCardStates; a name not among them reads "marking".
int StateIndex(std::string_view name) {
    for (size_t i = 0; i < kStateCount; ++i) {
        if (platform::kCardStates[i] == name) {
            return static_cast<int>(i);
        }
    }
    return StateIndex("marking");
}

// The codes every card counts from the start, at zero until they happen, so that increase()
// over a card's errors sees the first one too.
constexpr int kErrorCodes[] = {static_cast<int>(MarkState::Error)};
constexpr int kDownloadFailureCodes[] = {CCtlLink::kProgressOverflow, CCtlLink::kProgressEraseError,
                                         CCtlLink::kProgressWriteError,
                                         CCtlLink::kProgressOtherError};

// Adds what a cell gained since the last export to its counter.
void ExportCount(const std::atomic<std::uint64_t>& cell, std::uint64_t& exported,
                 Counter& counter) {
    // The cell only grows and is never reset; with 12 in the cell and 9 exported, the counter
    // gains 3. A report that lands after this load is picked up by the next scrape.
    const std::uint64_t now = cell.load(std::memory_order_relaxed);
    if (now > exported) {
        counter.Increment(static_cast<double>(now - exported));
        exported = now;
    }
}

}  // namespace

// Observations sorted into buckets with atomics only; an export hands what came since the last
// one to the registry's histogram.
class CStationMetrics::CHistogramCells {
public:
    // Keeps a reference to `bounds`, so the vector must outlive the object; the file's constants
    // do. The extra cell takes values above the last bound.
    explicit CHistogramCells(const std::vector<double>& bounds)
        : m_bounds(bounds),
          m_counts(std::make_unique<std::atomic<std::uint64_t>[]>(bounds.size() + 1)),
          m_exported(bounds.size() + 1, 0) {}

    void Observe(double value) {
        // Picks the first bound not below the value, so a value equal to a bound belongs to that
        // bucket, as Prometheus defines its upper limits. With kRunBounds, 0.25 goes to index 1,
        // 0.3 to index 2 and 700 to index 12, the extra cell. The bounds must be in ascending
        // order.
        const size_t bucket = static_cast<size_t>(
            std::lower_bound(m_bounds.begin(), m_bounds.end(), value) - m_bounds.begin());
        m_counts[bucket].fetch_add(1, std::memory_order_relaxed);
        m_sum.fetch_add(value, std::memory_order_relaxed);
    }

    // Scrape side only.
    void Export(Histogram& histogram) {
        // ObserveMultiple wants the gain of each single bucket, not running totals, and one entry
        // per bucket of the histogram. The registry's series must therefore be added with the same
        // bounds as these cells.
        std::vector<double> increments(m_exported.size(), 0);
        bool any = false;
        for (size_t i = 0; i < m_exported.size(); ++i) {
            const std::uint64_t now = m_counts[i].load(std::memory_order_relaxed);
            increments[i] = static_cast<double>(now - m_exported[i]);
            any = any || now != m_exported[i];
            m_exported[i] = now;
        }
        const double sum = m_sum.load(std::memory_order_relaxed);
        // Count and sum are updated in two steps, so a scrape may see one without the other. The
        // exported sum moves on only together with a count; a sum that arrives early or late is
        // handed over with a later export that has new observations.
        if (any) {
            histogram.ObserveMultiple(increments, sum - m_exportedSum);
            m_exportedSum = sum;
        }
    }

private:
    const std::vector<double>& m_bounds;
    std::unique_ptr<std::atomic<std::uint64_t>[]> m_counts;
    std::atomic<double> m_sum{0};
    // What the registry already has, per bucket. Not atomic, as only Export uses it and scrapes
    // run one at a time.
    std::vector<std::uint64_t> m_exported;
    double m_exportedSum = 0;
};

// Counts by code: a cell for each code known from the start, and a few more, each taken by the
// first report of a code a host has of its own.
struct CStationMetrics::SCodeCells {
    // Marks a cell that no code has taken. INT_MIN can therefore not be reported as a code of its
    // own, and ExportCodes stops at the first cell that holds it.
    static constexpr int kFree = INT_MIN;
    // ExportCodes spells this size as 8 in its array parameters, so both must change together.
    static constexpr size_t kCells = 8;
    std::array<std::atomic<int>, kCells> codes;
    std::array<std::atomic<std::uint64_t>, kCells> counts{};

    explicit SCodeCells(std::span<const int> known) {
        size_t i = 0;
        // Known codes fill the first cells and the rest stay free: four known download failures
        // leave four cells for a host's own codes. A known list longer than kCells would lose its
        // tail.
        for (std::atomic<int>& code : codes) {
            code.store(i < known.size() ? known[i] : kFree, std::memory_order_relaxed);
            ++i;
        }
    }

    // Codes beyond the cells are dropped: a card reports a handful.
    void Count(int code) {
        // Cells are taken from the front and never given back, so the taken ones form a block
        // without gaps and a code keeps its cell for good. When two new codes reach the same free
        // cell at once, one wins the exchange; the other finds a foreign code in `held` and moves
        // on to the next cell. Two reports of the same new code end in the same cell, because the
        // loser then finds its own code there.
        for (size_t i = 0; i < kCells; ++i) {
            int held = codes[i].load(std::memory_order_acquire);
            if (held == kFree) {
                // Take the cell; when another report took it first, `held` becomes its code.
                int expected = kFree;
                held = codes[i].compare_exchange_strong(expected, code, std::memory_order_acq_rel)
                           ? code
                           : expected;
            }
            if (held == code) {
                counts[i].fetch_add(1, std::memory_order_relaxed);
                return;
            }
        }
    }
};

// The cells that reports about one card write to. All kMaxCards of them are created up front, so
// adding a card moves none of the others and a pointer from Card stays valid as long as the
// metrics object.
struct CStationMetrics::SCard {
    // Written once before the card is published (m_cardCount), read-only afterwards.
    std::string name;
    std::atomic<std::uint64_t> marks{0};
    CHistogramCells runs{kRunBounds};
    CHistogramCells redLights{kRunBounds};
    std::atomic<int> state{-1};  // index in platform::kCardStates; -1: not reported yet
    // These defaults never reach a scrape: Export skips the gauges until a state is stored, and
    // SetCardState stores the state after the three flags.
    std::atomic<bool> doorClosed{true};
    std::atomic<bool> ready{true};
    std::atomic<bool> connected{true};
    // Held as a shared pointer so that a scrape can go on reading the old string while a report
    // puts a new one in its place.
    std::atomic<std::shared_ptr<const std::string>> alias;
    SCodeCells errors{kErrorCodes};
    std::atomic<std::uint64_t> downloads{0};
    SCodeCells downloadFailures{kDownloadFailureCodes};
    std::atomic<std::uint64_t> triggers{0};
    std::atomic<std::uint64_t> doorOpenings{0};
};

// The registry's side: its families, and for each cell the series it feeds and how much of it
// was exported already. Only scrapes touch it, under m_scrape.
struct CStationMetrics::SExport {
    // Slot i belongs to cell i of the matching SCodeCells. A series stays null until ExportCodes
    // first meets a code in that cell.
    struct SCodeSeries {
        std::array<Counter*, SCodeCells::kCells> series{};
        std::array<std::uint64_t, SCodeCells::kCells> exported{};
    };
    // The pointers refer to series owned by the families and stay valid until the series is
    // removed, which happens to `info` alone when the alias changes.
    struct SCardSeries {
        Counter* marks = nullptr;
        std::uint64_t marksExported = 0;
        Histogram* runs = nullptr;
        Histogram* redLights = nullptr;
        std::vector<Gauge*> states;  // in kCardStates order; empty until the first state
        Gauge* doorClosed = nullptr;
        Gauge* ready = nullptr;
        Gauge* connected = nullptr;
        Gauge* info = nullptr;
        // The alias that the current `info` series carries as its label, kept to notice a change.
        std::string alias;
        SCodeSeries errors;
        Counter* downloads = nullptr;
        std::uint64_t downloadsExported = 0;
        SCodeSeries downloadFailures;
        Counter* triggers = nullptr;
        std::uint64_t triggersExported = 0;
        Counter* doorOpenings = nullptr;
        std::uint64_t doorOpeningsExported = 0;
    };

    // Registers each family once. Those without labels get their single series right here and so
    // show up at zero from the first scrape, while the series of cards, log levels and the station
    // name are added later.
    explicit SExport(prometheus::Registry& registry)
        : stationInfo(prometheus::BuildGauge()
                          .Name("markui_station_info")
                          .Help("Always 1: the station's name")
                          .Register(registry)),
          marks(prometheus::BuildCounter()
                    .Name("markui_marks_total")
                    .Help("Marks completed by the card")
                    .Register(registry)),
          runs(prometheus::BuildHistogram()
                   .Name("markui_run_duration_seconds")
                   .Help("Duration of the card's marking runs, from the first mark's start to the "
                         "run's end")
                   .Register(registry)),
          redLights(prometheus::BuildHistogram()
                        .Name("markui_red_light_duration_seconds")
                        .Help("Duration of the card's red-light runs, which trace and mark nothing")
                        .Register(registry)),
          state(prometheus::BuildGauge()
                    .Name("markui_card_state")
                    .Help("1 for the card's current marking state, 0 for the others")
                    .Register(registry)),
          info(prometheus::BuildGauge()
                   .Name("markui_card_info")
                   .Help("Always 1: the card's alias")
                   .Register(registry)),
          doorClosed(prometheus::BuildGauge()
                         .Name("markui_card_door_closed")
                         .Help("1 while the card's door is closed")
                         .Register(registry)),
          ready(prometheus::BuildGauge()
                    .Name("markui_card_ready")
                    .Help("1 while the card is ready to mark")
                    .Register(registry)),
          connected(prometheus::BuildGauge()
                        .Name("markui_card_connected")
                        .Help("1 while the device service has the card's link")
                        .Register(registry)),
          doorOpenings(prometheus::BuildCounter()
                           .Name("markui_card_door_opened_during_run_total")
                           .Help("Times the card's door was opened while the card was running")
                           .Register(registry)),
          errors(prometheus::BuildCounter()
                     .Name("markui_card_errors_total")
                     .Help("Times the card went into an error state, by state code")
                     .Register(registry)),
          downloads(prometheus::BuildCounter()
                        .Name("markui_offline_downloads_total")
                        .Help("Offline downloads into the card that ended, done or failed")
                        .Register(registry)),
          downloadFailures(prometheus::BuildCounter()
                               .Name("markui_offline_download_failures_total")
                               .Help("Offline downloads into the card that failed, by code")
                               .Register(registry)),
          triggers(prometheus::BuildCounter()
                       .Name("markui_io_triggers_total")
                       .Help("Items of the card the multi-file engine's inputs triggered")
                       .Register(registry)),
          missedTriggers(prometheus::BuildCounter()
                             .Name("markui_io_missed_triggers_total")
                             .Help("Multi-file engine polls that triggered some but not all of "
                                   "the plan's cards")
                             .Register(registry)
                             .Add({})),
          configSaves(prometheus::BuildCounter()
                          .Name("markui_config_saves_total")
                          .Help("Configuration files written back, saved or failed")
                          .Register(registry)
                          .Add({})),
          configSaveFailures(prometheus::BuildCounter()
                                 .Name("markui_config_save_failures_total")
                                 .Help("Configuration files that could not be written back")
                                 .Register(registry)
                                 .Add({})),
          logLines(prometheus::BuildCounter()
                       .Name("markui_run_log_lines_total")
                       .Help("Lines the run log wrote, by level")
                       .Register(registry)),
          consoleClients(prometheus::BuildGauge()
                             .Name("markui_console_clients")
                             .Help("Console pages following the station")
                             .Register(registry)
                             .Add({})),
          lag(prometheus::BuildHistogram()
                  .Name("markui_ui_message_lag_seconds")
                  .Help("Time a message posted to the UI thread waited before its loop took it")
                  .Register(registry)
                  .Add({}, kLagBounds)) {}

    Family<Gauge>& stationInfo;
    Family<Counter>& marks;
    Family<Histogram>& runs;
    Family<Histogram>& redLights;
    Family<Gauge>& state;
    Family<Gauge>& info;
    Family<Gauge>& doorClosed;
    Family<Gauge>& ready;
    Family<Gauge>& connected;
    Family<Counter>& doorOpenings;
    Family<Counter>& errors;
    Family<Counter>& downloads;
    Family<Counter>& downloadFailures;
    Family<Counter>& triggers;
    Counter& missedTriggers;
    Counter& configSaves;
    Counter& configSaveFailures;
    Family<Counter>& logLines;
    Gauge& consoleClients;
    Histogram& lag;

    // Null while the station has no name.
    Gauge* station = nullptr;
    // Export grows this list as cards are added; entries keep their index, which is also the
    // card's index in m_cards.
    std::vector<SCardSeries> cards;  // by card index
    std::array<Counter*, kMaxLogLevel + 1> logSeries{};
    std::array<std::uint64_t, kMaxLogLevel + 1> logExported{};
    std::uint64_t missedExported = 0;
    std::uint64_t savesExported = 0;
    std::uint64_t saveFailuresExported = 0;
};

namespace {

// Feeds the counters of one card's codes. Codes known from the start get their series at the first
// call, even at zero; a code taken later starts with whatever was counted by the time of the
// scrape.
void ExportCodes(const std::atomic<int>* codes, const std::atomic<std::uint64_t>* counts,
                 size_t cells, const std::string& card, std::array<Counter*, 8>& series,
                 std::array<std::uint64_t, 8>& exported, Family<Counter>& family) {
    for (size_t i = 0; i < cells; ++i) {
        // Acquire pairs with the exchange in Count. The code becomes visible before its count is
        // raised, so a scrape in between adds the series at zero and catches up next time.
        const int code = codes[i].load(std::memory_order_acquire);
        if (code == INT_MIN) {
            break;  // cells are taken in order
        }
        if (series[i] == nullptr) {
            series[i] = &family.Add({{"card", card}, {"code", std::to_string(code)}});
        }
        ExportCount(counts[i], exported[i], *series[i]);
    }
}

}  // namespace

// SExport keeps references into the registry, so m_registry has to be initialized before m_export,
// an order set by their declaration in the class. The log level series are added here so that each
// level reads zero before its first line.
CStationMetrics::CStationMetrics()
    : m_cards(std::make_unique<SCard[]>(kMaxCards)),
      m_lag(std::make_unique<CHistogramCells>(kLagBounds)),
      m_registry(std::make_shared<prometheus::Registry>()),
      m_export(std::make_unique<SExport>(*m_registry)) {
    for (size_t level = 0; level < m_export->logSeries.size(); ++level) {
        m_export->logSeries[level] = &m_export->logLines.Add({{"level", std::to_string(level)}});
    }
}

// Defined here because the cell and export types are complete only in this file, and the unique
// pointers need complete types to delete them.
CStationMetrics::~CStationMetrics() = default;

// Holds the scrape mutex because it changes the registry and SExport. The name is a label, so a
// new name needs a new series, and the old one is removed first lest both names show. An empty
// name leaves the station without a series.
void CStationMetrics::SetStation(const std::string& station) {
    std::lock_guard<std::mutex> lock(m_scrape);
    SExport& out = *m_export;
    if (out.station != nullptr) {
        out.stationInfo.Remove(out.station);
        out.station = nullptr;
    }
    if (!station.empty()) {
        out.station = &out.stationInfo.Add({{"station", station}});
        out.station->Set(1);
    }
}

// Returns the card's cells, adding the card at its first report, or null once kMaxCards are taken;
// callers then drop the report. Known cards are found without a lock, since a published name no
// longer changes.
CStationMetrics::SCard* CStationMetrics::Card(std::string_view card) {
    const size_t known = m_cardCount.load(std::memory_order_acquire);
    for (size_t i = 0; i < known; ++i) {
        if (m_cards[i].name == card) {
            return &m_cards[i];
        }
    }
    std::lock_guard<std::mutex> lock(m_addCard);
    const size_t count = m_cardCount.load(std::memory_order_acquire);
    // Another thread may have added cards between the first look and the lock. If 2 were known and
    // the count is now 3, index 2 is checked here; without this the same card could take two
    // slots.
    for (size_t i = known; i < count; ++i) {
        if (m_cards[i].name == card) {
            return &m_cards[i];
        }
    }
    if (count == kMaxCards) {
        return nullptr;
    }
    // The name must be complete before the count is raised. The release store pairs with the
    // acquire loads, so a reader that sees the new count also sees the whole name.
    m_cards[count].name = std::string(card);
    m_cardCount.store(count + 1, std::memory_order_release);
    return &m_cards[count];
}

void CStationMetrics::CountMarks(std::string_view card, std::int64_t marks) {
    // Zero and negative counts are dropped, as -1 cast to unsigned would add about 18 quintillion
    // marks. The card is still looked up first, so even a dropped report makes its series appear
    // at zero.
    if (SCard* cells = Card(card); cells != nullptr && marks > 0) {
        cells->marks.fetch_add(static_cast<std::uint64_t>(marks), std::memory_order_relaxed);
    }
}

void CStationMetrics::ObserveRun(std::string_view card, double seconds) {
    // A negative duration is dropped, and so is NaN, which fails the comparison; either would
    // spoil the sum for good.
    if (SCard* cells = Card(card); cells != nullptr && seconds >= 0) {
        cells->runs.Observe(seconds);
    }
}

void CStationMetrics::ObserveRedLight(std::string_view card, double seconds) {
    // Same rule as for ObserveRun, but in cells of its own, so tracing does not mix with the
    // durations of marking runs.
    if (SCard* cells = Card(card); cells != nullptr && seconds >= 0) {
        cells->redLights.Observe(seconds);
    }
}

void CStationMetrics::SetCardState(std::string_view card, const platform::SCardReport& report) {
    SCard* cells = Card(card);
    if (cells == nullptr) {
        return;
    }
    // A new string is allocated only when the alias differs, so repeated reports of an unchanged
    // card stay cheap.
    const std::shared_ptr<const std::string> known = cells->alias.load();
    if (!known || *known != report.alias) {
        cells->alias.store(std::make_shared<const std::string>(report.alias));
    }
    cells->doorClosed.store(report.doorClosed, std::memory_order_relaxed);
    cells->ready.store(report.ready, std::memory_order_relaxed);
    cells->connected.store(report.connected, std::memory_order_relaxed);
    // Stored last and with release: a scrape that reads this state with acquire also sees the
    // alias and flags stored above. A scrape may still meet newer flags with an older state, which
    // the next one evens out.
    cells->state.store(StateIndex(report.state), std::memory_order_release);
}

void CStationMetrics::CountDoorOpenedDuringRun(std::string_view card) {
    if (SCard* cells = Card(card)) {
        cells->doorOpenings.fetch_add(1, std::memory_order_relaxed);
    }
}

void CStationMetrics::CountCardError(std::string_view card, int code) {
    if (SCard* cells = Card(card)) {
        cells->errors.Count(code);
    }
}

void CStationMetrics::CountOfflineDownload(std::string_view card, int reading) {
    if (SCard* cells = Card(card)) {
        // Each ended download counts here, so failures are a subset of this total. A reading below
        // zero is itself the failure code: -3 would raise the total and the cell for -3, while 100
        // raises the total alone.
        cells->downloads.fetch_add(1, std::memory_order_relaxed);
        if (reading < 0) {
            cells->downloadFailures.Count(reading);
        }
    }
}

void CStationMetrics::CountIoTrigger(std::string_view card) {
    if (SCard* cells = Card(card)) {
        cells->triggers.fetch_add(1, std::memory_order_relaxed);
    }
}

void CStationMetrics::CountMissedTrigger() {
    m_missedTriggers.fetch_add(1, std::memory_order_relaxed);
}

void CStationMetrics::CountConfigSave(bool saved) {
    // The total includes the failures, so saved files are the difference of the two counters.
    m_configSaves.fetch_add(1, std::memory_order_relaxed);
    if (!saved) {
        m_configSaveFailures.fetch_add(1, std::memory_order_relaxed);
    }
}

void CStationMetrics::CountRunLogLine(int level) {
    // Levels out of range are counted at the nearest end instead of being lost: -1 counts as 0,
    // and anything above kMaxLogLevel as kMaxLogLevel. This also keeps the index inside the array.
    m_logLines[static_cast<size_t>(std::clamp(level, 0, kMaxLogLevel))].fetch_add(
        1, std::memory_order_relaxed);
}

void CStationMetrics::SetConsoleClients(int clients) {
    // Takes the current number, not a change, so the last call before a scrape decides what is
    // shown.
    m_consoleClients.store(clients, std::memory_order_relaxed);
}

void CStationMetrics::ObserveMessageLag(double seconds) {
    // A negative lag is counted as zero, not dropped as in ObserveRun, so the message still shows
    // in the histogram's count.
    m_lag->Observe(std::max(seconds, 0.0));
}

const char* CStationMetrics::ContentType() {
    // Names the Prometheus text format that TextSerializer writes in Scrape; the two have to match
    // for a scraper to parse the answer.
    return "text/plain; version=0.0.4; charset=utf-8";
}

std::string CStationMetrics::Scrape() {
    // Held over export and serialization together. Two exports at once could read the same
    // exported figures and add the same gain to a counter twice.
    std::lock_guard<std::mutex> lock(m_scrape);
    Export();
    return prometheus::TextSerializer().Serialize(m_registry->Collect());
}

// Copies what changed since the last scrape into the registry. A card's series appear with its
// first report, at zero (its error and download failure counters too, one for each code the
// station knows), so that a rate over them is defined from the start.
void CStationMetrics::Export() {
    SExport& out = *m_export;
    const size_t count = m_cardCount.load(std::memory_order_acquire);
    // The card count never falls, so this only appends entries with null series, and the exported
    // figures of earlier cards are kept. A card added after the count was read waits for the next
    // scrape.
    out.cards.resize(count);
    for (size_t i = 0; i < count; ++i) {
        SCard& cells = m_cards[i];
        SExport::SCardSeries& series = out.cards[i];
        const prometheus::Labels card = {{"card", cells.name}};
        // The marks series stands for all six added here: they are created together, once per
        // card.
        if (series.marks == nullptr) {
            series.marks = &out.marks.Add(card);
            series.runs = &out.runs.Add(card, kRunBounds);
            series.redLights = &out.redLights.Add(card, kRunBounds);
            series.downloads = &out.downloads.Add(card);
            series.triggers = &out.triggers.Add(card);
            series.doorOpenings = &out.doorOpenings.Add(card);
        }
        ExportCount(cells.marks, series.marksExported, *series.marks);
        cells.runs.Export(*series.runs);
        cells.redLights.Export(*series.redLights);
        ExportCount(cells.downloads, series.downloadsExported, *series.downloads);
        ExportCount(cells.triggers, series.triggersExported, *series.triggers);
        ExportCount(cells.doorOpenings, series.doorOpeningsExported, *series.doorOpenings);
        ExportCodes(cells.errors.codes.data(), cells.errors.counts.data(), SCodeCells::kCells,
                    cells.name, series.errors.series, series.errors.exported, out.errors);
        ExportCodes(cells.downloadFailures.codes.data(), cells.downloadFailures.counts.data(),
                    SCodeCells::kCells, cells.name, series.downloadFailures.series,
                    series.downloadFailures.exported, out.downloadFailures);

        const int state = cells.state.load(std::memory_order_acquire);
        if (state < 0) {
            continue;  // the card's state was never reported
        }
        // The state gauges and the three flags are created together, so an empty list also means
        // that the flag pointers are still null.
        if (series.states.empty()) {
            for (const std::string_view name : platform::kCardStates) {
                series.states.push_back(
                    &out.state.Add({{"card", cells.name}, {"state", std::string(name)}}));
            }
            series.doorClosed = &out.doorClosed.Add(card);
            series.ready = &out.ready.Add(card);
            series.connected = &out.connected.Add(card);
        }
        // Writes the whole set on each scrape, so the state the card has left falls back to 0 and
        // exactly one gauge reads 1.
        for (size_t s = 0; s < series.states.size(); ++s) {
            series.states[s]->Set(static_cast<int>(s) == state ? 1 : 0);
        }
        series.doorClosed->Set(cells.doorClosed.load(std::memory_order_relaxed) ? 1 : 0);
        series.ready->Set(cells.ready.load(std::memory_order_relaxed) ? 1 : 0);
        series.connected->Set(cells.connected.load(std::memory_order_relaxed) ? 1 : 0);
        const std::shared_ptr<const std::string> alias = cells.alias.load();
        // The alias is a label and cannot be changed on an existing series. A card renamed from A
        // to B loses the series with A and gets one with B; keeping both would show two aliases
        // for one card.
        if (alias && (series.info == nullptr || *alias != series.alias)) {
            if (series.info != nullptr) {
                out.info.Remove(series.info);
            }
            series.alias = *alias;
            series.info = &out.info.Add({{"card", cells.name}, {"alias", series.alias}});
            series.info->Set(1);
        }
    }
    // Station-wide counts have no card label, and their series exist since construction, so no
    // null check is needed.
    ExportCount(m_missedTriggers, out.missedExported, out.missedTriggers);
    ExportCount(m_configSaves, out.savesExported, out.configSaves);
    ExportCount(m_configSaveFailures, out.saveFailuresExported, out.configSaveFailures);
    for (size_t level = 0; level < m_logLines.size(); ++level) {
        ExportCount(m_logLines[level], out.logExported[level], *out.logSeries[level]);
    }
    // A gauge is set to the current value, so there is no exported figure to keep for it.
    out.consoleClients.Set(m_consoleClients.load(std::memory_order_relaxed));
    m_lag->Export(out.lag);
}
