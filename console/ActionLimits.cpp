#include "console/ActionLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

using nlohmann::json;

namespace {

// The deepest nesting of arrays and objects in a JSON text, read without parsing it, so that a
// body of a million brackets costs one pass and no recursion. Stops once `limit` is passed.
int NestingDepth(std::string_view text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) {
                break;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// The range of the type a field is read into. The input door and the panels check what a
// value means (a row that exists, a bit the card has); this keeps every number they are handed
// exactly what was sent, instead of a value wrapped or cut to fit.
struct SNumberRange {
    double min;
    double max;
    bool whole;
};

constexpr SNumberRange kInt = {std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max(), true};
constexpr SNumberRange kUint = {0, std::numeric_limits<uint32_t>::max(), true};
constexpr SNumberRange kReal = {-std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::max(), false};

SNumberRange RangeOf(const std::string& field, const json& action) {
    if (field == "window" || field == "item") {
        return kUint;  // a window handle, a menu command
    }
    const auto what = action.find("action");
    if (field == "value" && what != action.end() && *what == "timescale") {
        return kReal;  // the simulator's time scale, a factor
    }
    return kInt;
}

// The fields read as numbers only. A window and a control may also be named; every other
// field a panel reads as a number would otherwise take text that reads as one ("3.7", "1e12")
// past the range and whole-number rules.
bool TakesOnlyANumber(const std::string& field) {
    static const char* const kNumberFields[] = {"bit",   "value",  "code",    "call",
                                                "row",   "column", "index",   "delta",
                                                "state", "item",   "question"};
    return std::any_of(std::begin(kNumberFields), std::end(kNumberFields),
                       [&](const char* name) { return field == name; });
}

size_t LongestText(const std::string& field) {
    if (field == "text" || field == "entry") {
        return kMaxWindowTextChars;
    }
    if (field == "path" || field == "folder") {
        return kMaxPathChars;
    }
    return kMaxNameChars;
}

// Characters of a UTF-8 text (the parser has checked that it is UTF-8).
size_t CharacterCount(const std::string& text) {
    size_t count = 0;
    for (const char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

std::string Quoted(const std::string& field) {
    return "field \"" + field + "\"";
}

std::string CheckNumber(const std::string& field, const json& value, const json& action) {
    const SNumberRange range = RangeOf(field, action);
    bool inside = false;
    if (value.is_number_unsigned()) {
        inside = static_cast<double>(value.get<uint64_t>()) <= range.max;
    } else if (value.is_number_integer()) {
        const double number = static_cast<double>(value.get<int64_t>());
        inside = number >= range.min && number <= range.max;
    } else {
        const double number = value.get<double>();
        inside = std::isfinite(number) && number >= range.min && number <= range.max &&
                 (!range.whole || std::floor(number) == number);
    }
    if (inside) {
        return "";
    }
    if (!range.whole) {
        return Quoted(field) + " takes a finite number";
    }
    char bounds[64];
    std::snprintf(bounds, sizeof bounds, "%.0f to %.0f", range.min, range.max);
    return Quoted(field) + " takes a whole number from " + bounds;
}

}  // namespace

std::string ParseAction(std::string_view body, json& action) {
    if (body.size() > kMaxActionBytes) {
        return "the action is larger than " + std::to_string(kMaxActionBytes / 1024) + " KB";
    }
    if (NestingDepth(body, kMaxActionDepth) > kMaxActionDepth) {
        return "the action is nested deeper than " + std::to_string(kMaxActionDepth) + " levels";
    }
    action = json::parse(body, nullptr, false);
    if (action.is_discarded() || !action.is_object()) {
        action = json();
        return "the action is no JSON object";
    }
    return "";
}

std::string CheckActionFields(const json& action) {
    if (!action.is_object()) {
        return "the action is no JSON object";
    }
    for (auto it = action.begin(); it != action.end(); ++it) {
        const json& value = it.value();
        if (!value.is_number() && TakesOnlyANumber(it.key())) {
            return Quoted(it.key()) + " takes a number";
        }
        if (value.is_number()) {
            if (std::string why = CheckNumber(it.key(), value, action); !why.empty()) {
                return why;
            }
        } else if (value.is_string()) {
            const size_t longest = LongestText(it.key());
            if (CharacterCount(value.get_ref<const std::string&>()) > longest) {
                return Quoted(it.key()) + " is longer than " + std::to_string(longest) +
                       " characters";
            }
        }
    }
    return "";
}
