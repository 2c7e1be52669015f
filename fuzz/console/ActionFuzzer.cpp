// Feeds arbitrary bytes to the console as the body of one page action: the checks of its text,
// the parse and the checks of its fields, as a request's body meets them. What passes is a JSON
// object no deeper than the limit whose numbers read back exactly as the fields' types take
// them; a refusal is a sentence the server can send; a path or folder named in it is taken
// inside the station folder or refused.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "console/ActionLimits.h"
#include "console/ConsoleOperator.h"

using nlohmann::json;

namespace {

int Depth(const json& value) {
    int deepest = 0;
    if (value.is_structured()) {
        for (const json& inner : value) {
            deepest = std::max(deepest, Depth(inner));
        }
        ++deepest;
    }
    return deepest;
}

// What the server sends back for a refusal must be writable.
void CheckRefusal(const std::string& why) {
    if (why.empty())
        abort();
    (void)json{{"ok", false}, {"error", why}}.dump();
}

// A number the checks let through is handed on unchanged in the type its field is read into.
void CheckNumberReadsBack(const std::string& field, const json& value, const json& action) {
    const double sent = value.get<double>();
    if (field == "window" || field == "item") {
        if (static_cast<double>(value.get<uint32_t>()) != sent)
            abort();
    } else if (field != "value" || action.value("action", json()) != "timescale") {
        if (static_cast<double>(value.get<int>()) != sent)
            abort();
    }
}

// A name relative to the station folder stays inside it: no leading separator, no "..".
void CheckInsideRoot(const std::string& relative) {
    const std::optional<std::string> inside = CConsoleOperator::InsideRoot(relative);
    if (!inside || inside->empty())  // refused, or the station folder itself
        return;
    if (!inside->empty() && (inside->front() == '/' || inside->front() == '\\'))
        abort();
    size_t start = 0;
    while (start <= inside->size()) {
        size_t end = inside->find('/', start);
        if (end == std::string::npos)
            end = inside->size();
        const std::string_view part = std::string_view(*inside).substr(start, end - start);
        if (part.empty() || part == ".." || part == ".")
            abort();
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    json action;
    if (const std::string why = ParseAction(body, action); !why.empty()) {
        if (!action.is_null())
            abort();
        CheckRefusal(why);
        return 0;
    }
    if (!action.is_object() || Depth(action) > kMaxActionDepth)
        abort();
    if (json::parse(action.dump()) != action)
        abort();
    if (const std::string why = CheckActionFields(action); !why.empty()) {
        CheckRefusal(why);
        return 0;
    }
    for (auto it = action.begin(); it != action.end(); ++it) {
        if (it.value().is_number())
            CheckNumberReadsBack(it.key(), it.value(), action);
        else if (it.value().is_string() && (it.key() == "path" || it.key() == "folder"))
            CheckInsideRoot(it.value().get<std::string>());
    }
    return 0;
}
