/*
 * Turns the end of a marking run into a record and converts a record's values to and from text.
 * PartRecordOfRun copies the run into UTF-8 strings under a fresh random id; the word tables, the
 * UTC functions and the JSON functions then give the forms that are kept or sent. Words, times and
 * marked texts each have a reader that undoes their writer. The id generator is the one piece of
 * state shared between calls, and a mutex guards it.
 */
#include "record/PartRecord.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <random>

#include <nlohmann/json.hpp>

#include "platform/text/CodePage.h"

namespace {

struct SWord {
    int value;
    const char* word;
};
// The numbers must equal the values of RunResult, because the lookups cast straight between the
// two. A changed word would make ResultFromWord refuse text written with the former one.
constexpr SWord kResults[] = {{0, "finished"}, {1, "stopped"}, {2, "error"}};
constexpr SWord kOrigins[] = {
    {0, "control-bar"}, {1, "multi-card"}, {2, "multi-file"}, {3, "offline"}};

// A value without a row gets the first row's word, so the result is never null.
template <size_t N>
const char* WordOf(const SWord (&table)[N], int value) {
    for (const SWord& entry : table) {
        if (entry.value == value) {
            return entry.word;
        }
    }
    return table[0].word;
}

// The comparison is exact, case included: "stopped" gives 1, "Stopped" gives nothing.
template <size_t N>
std::optional<int> ValueOf(const SWord (&table)[N], std::string_view word) {
    for (const SWord& entry : table) {
        if (word == entry.word) {
            return entry.value;
        }
    }
    return std::nullopt;
}

std::string Utf8(const CString& text) {
    return WideToUtf8(text.View());
}

nlohmann::json TextsArray(const std::vector<SPartText>& texts) {
    // Starting from an explicit array makes an empty list come out as [] and not as null.
    nlohmann::json array = nlohmann::json::array();
    for (const SPartText& text : texts) {
        array.push_back({{"name", text.name}, {"text", text.text}});
    }
    return array;
}

}  // namespace

const char* ResultWord(RunResult result) {
    return WordOf(kResults, static_cast<int>(result));
}

const char* OriginWord(RunOrigin origin) {
    return WordOf(kOrigins, static_cast<int>(origin));
}

std::optional<RunResult> ResultFromWord(std::string_view word) {
    const auto value = ValueOf(kResults, word);
    // Tests whether a value was found, not the number itself: "finished" is 0 and still counts as
    // found.
    return value ? std::optional(static_cast<RunResult>(*value)) : std::nullopt;
}

std::optional<RunOrigin> OriginFromWord(std::string_view word) {
    const auto value = ValueOf(kOrigins, word);
    return value ? std::optional(static_cast<RunOrigin>(*value)) : std::nullopt;
}

// Leaves seq at 0 and deliveredUtcMs empty, since a record fresh from a run is neither stored nor
// acknowledged yet.
SPartRecord PartRecordOfRun(const tagMarkRunEnd& end, const std::string& station) {
    SPartRecord record;
    record.id = NewRecordId();
    record.station = station;
    record.cardId = Utf8(end.run.strCardId);
    record.cardAlias = Utf8(end.run.strCardAlias);
    record.paramSet = Utf8(end.run.strParamSet);
    record.docPath = Utf8(end.run.strDocPath);
    record.docTitle = Utf8(end.run.strDocTitle);
    record.texts.reserve(end.texts.size());
    for (const tagRunText& text : end.texts) {
        record.texts.push_back({Utf8(text.strName), Utf8(text.strText)});
    }
    record.parts = end.nParts;
    record.startUtcMs = end.run.tStartUtcMs;
    record.endUtcMs = end.tEndUtcMs;
    record.result = end.result;
    // An error code left in a run that ended otherwise is dropped, so a nonzero code here goes
    // only with Error.
    record.errorCode = end.result == RunResult::Error ? end.nErrorCode : 0;
    record.origin = end.run.origin;
    // Other origins keep the defaults, an empty plan and item -1.
    if (end.run.origin == RunOrigin::MultiFileItem) {
        record.plan = Utf8(end.run.strPlan);
        record.planItem = end.run.nPlanItem;
    }
    return record;
}

std::string NewRecordId() {
    // One generator for the process, seeded once from the system's entropy: ids made by
    // stations that started at the same moment still differ.
    static std::mutex mutex;
    static std::mt19937_64 generator{std::random_device{}() ^
                                     (static_cast<std::uint64_t>(std::random_device{}()) << 32)};
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    {
        // The generator is not safe to call from two threads at once. Only the two draws need the
        // lock; the formatting works on locals.
        const std::lock_guard lock(mutex);
        high = generator();
        low = generator();
    }
    // Bits 12 to 15 become 4, so the third group of the text starts with "4"; the top two bits of
    // low become binary 10, so the fourth group starts with 8, 9, a or b.
    high = (high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;  // version 4
    low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;    // RFC 4122 variant
    // 32 hex digits, four hyphens and the terminating zero.
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx",
                  static_cast<unsigned>(high >> 32), static_cast<unsigned>((high >> 16) & 0xFFFF),
                  static_cast<unsigned>(high & 0xFFFF), static_cast<unsigned>(low >> 48),
                  static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}

std::string UtcText(std::int64_t utcMs) {
    // Rounds down before 1970 as well, so millis stays within 0 to 999: -1 gives second -1 and 999
    // ms, written as "1969-12-31T23:59:59.999Z". Plain division would give second 0 and -1 ms.
    const std::int64_t seconds = utcMs >= 0 ? utcMs / 1000 : (utcMs - 999) / 1000;
    const int millis = static_cast<int>(utcMs - seconds * 1000);
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // Fills the local struct, where gmtime would share one buffer between threads.
    gmtime_r(&time, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  millis);
    return text;
}

// Peels the text from the front: date, hour and minute, seconds, milliseconds. Whatever is left
// out after the date counts as 0, so "1970-01-02T00:01" gives 86460000.
std::optional<std::int64_t> ParseUtcText(std::string_view text) {
    if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) {
        text.remove_suffix(1);
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
    const std::string copy(text);
    int used = 0;
    // %n stores how many characters were read. Demanding 10 refuses short forms such as
    // "2024-5-1", which ends at 8, and guarantees that substr(10) below stays in range.
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &used) != 3 || used != 10) {
        return std::nullopt;
    }
    std::string_view rest = text.substr(10);
    if (!rest.empty()) {
        const std::string tail(rest);
        int n = 0;
        if (std::sscanf(tail.c_str(), "T%2d:%2d%n", &hour, &minute, &n) != 2 || n != 6) {
            return std::nullopt;
        }
        rest.remove_prefix(6);
        if (!rest.empty()) {
            const std::string secs(rest);
            if (std::sscanf(secs.c_str(), ":%2d%n", &second, &n) != 1 || n != 3) {
                return std::nullopt;
            }
            rest.remove_prefix(3);
            if (!rest.empty()) {
                const std::string ms(rest);
                // %3d stops after three digits, so n alone would accept ".1234"; the size check
                // refuses the leftover digit.
                if (std::sscanf(ms.c_str(), ".%3d%n", &millis, &n) != 1 || n != 4 ||
                    rest.size() != 4) {
                    return std::nullopt;
                }
            }
        }
    }
    // Second 60 is let through for a leap second and counts as the first second of the next
    // minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 ||
        hour < 0 || minute < 0 || second < 0 || millis < 0) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month),
                                           std::chrono::day(day)};
    // The range check above allows day 31 in every month; this one knows the calendar and refuses
    // 30 February, or 29 February 2023.
    if (!date.ok()) {
        return std::nullopt;
    }
    const auto days = std::chrono::sys_days(date).time_since_epoch().count();
    return ((static_cast<std::int64_t>(days) * 24 + hour) * 60 + minute) * 60000 +
           static_cast<std::int64_t>(second) * 1000 + millis;
}

// Reads the system clock, which can be set while the program runs, so a later call may return a
// smaller number.
std::int64_t NowUtcMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The JSON carries seq, so the record must have its stored number by now; otherwise it goes out as
// 0.
std::string PartRecordJson(const SPartRecord& record) {
    nlohmann::json json = {
        {"id", record.id},
        {"seq", record.seq},
        {"station", record.station},
        {"card", {{"id", record.cardId}, {"alias", record.cardAlias}}},
        {"paramSet", record.paramSet},
        {"document", {{"path", record.docPath}, {"title", record.docTitle}}},
        {"texts", TextsArray(record.texts)},
        {"parts", record.parts},
        {"start", UtcText(record.startUtcMs)},
        {"end", UtcText(record.endUtcMs)},
        {"durationMs", record.DurationMs()},
        {"result", ResultWord(record.result)},
        {"errorCode", record.errorCode},
        {"origin", {{"kind", OriginWord(record.origin)}}},
    };
    // For other origins the two keys are absent, not empty.
    if (record.origin == RunOrigin::MultiFileItem) {
        json["origin"]["plan"] = record.plan;
        json["origin"]["item"] = record.planItem;
    }
    // Bad UTF-8 from a document must not stop a record from going out.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string TextsJson(const std::vector<SPartText>& texts) {
    return TextsArray(texts).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::vector<SPartText> TextsFromJson(std::string_view json) {
    std::vector<SPartText> texts;
    // With exceptions switched off, malformed text gives a discarded value, which is not an array
    // and so ends in an empty list.
    const nlohmann::json array = nlohmann::json::parse(json, nullptr, false);
    if (!array.is_array()) {
        return texts;
    }
    for (const nlohmann::json& item : array) {
        if (item.is_object()) {
            texts.push_back({item.value("name", std::string()), item.value("text", std::string())});
        }
    }
    return texts;
}
