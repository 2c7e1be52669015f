#pragma once
// SPartRecord: one card's part of one marking run as the production record keeps it, in UTF-8,
// with the words its columns, its CSV and its JSON use for the run's origin and result.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/RunRecorder.h"

struct SPartText {
    std::string name;  // the text shape's name; may be empty
    std::string text;  // the text as marked
};

struct SPartRecord {
    std::int64_t seq = 0;  // the order of storing in its database; 0 until stored
    std::string id;        // unique across stations and databases (a random UUID)
    std::string station;
    std::string cardId;
    std::string cardAlias;
    std::string paramSet;
    std::string docPath;
    std::string docTitle;
    std::vector<SPartText> texts;
    int parts = 0;
    std::int64_t startUtcMs = 0;
    std::int64_t endUtcMs = 0;
    RunResult result = RunResult::Finished;
    int errorCode = 0;
    RunOrigin origin = RunOrigin::ControlBar;
    std::string plan;                            // MultiFileItem only
    int planItem = -1;                           // MultiFileItem only
    std::optional<std::int64_t> deliveredUtcMs;  // when the broker acknowledged it

    std::int64_t DurationMs() const { return endUtcMs - startUtcMs; }
};

// The words of the record: "finished", "stopped", "error"; "control-bar", "multi-card",
// "multi-file", "offline".
const char* ResultWord(RunResult result);
const char* OriginWord(RunOrigin origin);
// The value of a word, or nothing for a word that names none.
std::optional<RunResult> ResultFromWord(std::string_view word);
std::optional<RunOrigin> OriginFromWord(std::string_view word);

// The record of a run's end on a card, made at `station`, with a new id.
SPartRecord PartRecordOfRun(const tagMarkRunEnd& end, const std::string& station);

// A new random id in the UUID text form (version 4).
std::string NewRecordId();

// UTC milliseconds as "2024-05-01T12:00:00.123Z".
std::string UtcText(std::int64_t utcMs);
// Reads "2024-05-01", "2024-05-01T12:00", "2024-05-01T12:00:00" or with ".mmm", each optionally
// ending in "Z" (always UTC). Nothing when the text is not of these forms.
std::optional<std::int64_t> ParseUtcText(std::string_view text);
// Now, in UTC milliseconds.
std::int64_t NowUtcMs();

// The record as the JSON object the plant receives (docs/production.md shows it).
std::string PartRecordJson(const SPartRecord& record);
// The variable texts as the JSON array the database keeps, and back (bad JSON: no texts).
std::string TextsJson(const std::vector<SPartText>& texts);
std::vector<SPartText> TextsFromJson(std::string_view json);
