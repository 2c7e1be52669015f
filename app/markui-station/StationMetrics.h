#pragma once
// The station's exporter behind the metrics seam (platform/runtime/Metrics.h): every report
// lands in atomics of its own (a table of cards, found without a lock once a card is known), and
// a scrape copies what changed into a prometheus-cpp registry and writes it out in the
// Prometheus text exposition format. So a report never waits for a scrape, and the UI thread,
// which makes some of them, is never held. docs/plant.md says what each figure means.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Metrics.h"

namespace prometheus {
class Registry;
}

class CStationMetrics : public platform::IMetrics {
public:
    // Cards beyond this many identifiers are not reported (the device service has 24 slots).
    static constexpr size_t kMaxCards = 128;
    // Run-log levels above this are counted at it.
    static constexpr int kMaxLogLevel = 15;

    CStationMetrics();
    ~CStationMetrics() override;
    CStationMetrics(const CStationMetrics&) = delete;
    CStationMetrics& operator=(const CStationMetrics&) = delete;

    void CountMarks(std::string_view card, std::int64_t marks) override;
    void ObserveRun(std::string_view card, double seconds) override;
    void ObserveRedLight(std::string_view card, double seconds) override;
    void SetCardState(std::string_view card, const platform::SCardReport& report) override;
    void CountDoorOpenedDuringRun(std::string_view card) override;
    void CountCardError(std::string_view card, int code) override;
    void CountOfflineDownload(std::string_view card, int reading) override;
    void CountIoTrigger(std::string_view card) override;
    void CountMissedTrigger() override;
    void CountConfigSave(bool saved) override;
    void CountRunLogLine(int level) override;
    void SetConsoleClients(int clients) override;
    void ObserveMessageLag(double seconds) override;

    // Names the station in markui_station_info, replacing the name before (empty: no such
    // series). Any thread.
    void SetStation(const std::string& station);

    // Every figure in the Prometheus text exposition format (version 0.0.4). Any thread;
    // scrapes take turns with each other, never with a report.
    std::string Scrape();

    // The content type a scrape is served with.
    static const char* ContentType();

private:
    class CHistogramCells;
    struct SCodeCells;
    struct SCard;
    struct SExport;

    // The card's cells, or null when the table is full. Lock-free for a known card.
    SCard* Card(std::string_view card);
    void Export();

    std::unique_ptr<SCard[]> m_cards;
    std::atomic<size_t> m_cardCount{0};
    std::mutex m_addCard;  // only between reports that add a card

    std::atomic<std::uint64_t> m_missedTriggers{0};
    std::atomic<std::uint64_t> m_configSaves{0};
    std::atomic<std::uint64_t> m_configSaveFailures{0};
    std::array<std::atomic<std::uint64_t>, kMaxLogLevel + 1> m_logLines{};
    std::atomic<int> m_consoleClients{0};
    std::unique_ptr<CHistogramCells> m_lag;

    std::mutex m_scrape;  // the registry and what was exported so far
    std::shared_ptr<prometheus::Registry> m_registry;
    std::unique_ptr<SExport> m_export;
};
