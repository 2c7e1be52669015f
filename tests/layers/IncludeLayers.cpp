/*
 * Checks the includes of a source tree against a fixed table of folders. CheckLayers walks the
 * table's folders, hands their .h and .cpp files to CheckFile, and sorts the findings into report
 * lines. CheckFile turns an include into a path from the root, finds the layer it lies in and asks
 * whether the including layer lists that one. One static table serves all these steps, and layers
 * are told apart by the address of their entry, so entries must not be copied or rebuilt between
 * calls.
 */
#include "tests/layers/IncludeLayers.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <tuple>

namespace layers {

namespace {

namespace fs = std::filesystem;
using Folders = std::vector<std::string_view>;

constexpr int kWindowLevel = 6;

Folders With(Folders folders, std::initializer_list<std::string_view> more) {
    folders.insert(folders.end(), more);
    return folders;
}

}  // namespace

// The statics are built on the first call, in the order written, because the later lists extend
// the earlier ones. The folder names are views of string literals, so they stay valid for the
// whole run.
const std::vector<SLayer>& LayerTable() {
    static const Folders platform = {"platform/unicode", "platform/runtime", "platform/text",
                                     "platform/windows"};
    // What every window folder is built on.
    static const Folders window = With(platform, {"core", "host", "res"});
    static const Folders library =
        With(window, {"status", "pens", "devdoc", "offline", "filesmark", "markbar"});
    static const std::vector<SLayer> table = {
        {"platform/unicode", 0, {}},
        {"platform/runtime", 1, {"platform/unicode"}},
        {"platform/text", 1, {"platform/unicode"}},
        {"platform/windows", 2, {"platform/unicode", "platform/runtime", "platform/text"}},
        {"core", 3, platform},
        {"host", 4, With(platform, {"core"})},
        {"res", 5, platform},
        {"status", kWindowLevel, window},
        {"pens", kWindowLevel, window},
        {"devdoc", kWindowLevel, window},
        {"offline", kWindowLevel, window},
        {"filesmark", kWindowLevel, With(window, {"offline"})},
        {"markbar", kWindowLevel, With(window, {"status", "devdoc", "offline"})},
        {"sim", 7, library},
        {"console", 7, platform},
        {"record", 7, With(platform, {"core", "host"})},
        {"app", 8, With(library, {"sim", "console", "record"})},
    };
    return table;
}

std::vector<std::string> WindowFolders() {
    std::vector<std::string> folders;
    for (const SLayer& layer : LayerTable()) {
        if (layer.level == kWindowLevel) {
            folders.emplace_back(layer.folder);
        }
    }
    return folders;
}

namespace {

// The layer a path relative to the root lies in: the longest folder of the table it begins
// with, or nullptr.
const SLayer* LayerOf(const std::string& path) {
    const SLayer* found = nullptr;
    for (const SLayer& layer : LayerTable()) {
        // The slash keeps a folder such as corelib/ from counting as core/.
        const std::string prefix = std::string(layer.folder) + "/";
        if (path.compare(0, prefix.size(), prefix) == 0 &&
            (!found || layer.folder.size() > found->folder.size())) {
            found = &layer;
        }
    }
    return found;
}

// The level plays no part here: only the entry's own list counts, and it is not followed further,
// so status/ may include core/ because its own list names core, not because host/ may. A layer may
// include itself without being listed.
bool Uses(const SLayer& from, const SLayer& to) {
    return &from == &to ||
           std::find(from.uses.begin(), from.uses.end(), to.folder) != from.uses.end();
}

// Why an edge the table does not list is wrong, for the report.
std::string Why(const SLayer& from, const SLayer& to) {
    // For example, core (3) to markbar (6) goes up, pens and status are both at 6, sim and console
    // both at 7, and res (5) to core (3) goes down to a layer missing from its list.
    if (to.level > from.level) {
        return "a lower layer may not use a higher one";
    }
    if (to.level == from.level) {
        return from.level == kWindowLevel
                   ? "window folders use each other only where the table says"
                   : "layers beside each other do not use each other";
    }
    return "it is not built on that layer";
}

// The included path as read from the root: a name without a folder is the including file's
// neighbour; "./" and "../" are read from the including file's folder.
std::string Resolve(const std::string& file, const std::string& included) {
    const fs::path folder = fs::path(file).parent_path();
    if (included.find('/') == std::string::npos || included.rfind("./", 0) == 0 ||
        included.rfind("../", 0) == 0) {
        // From host/sub/A.h, ../../core/IniFile.h becomes core/IniFile.h. This works on the text
        // alone, so the included file need not exist.
        return (folder / included).lexically_normal().generic_string();
    }
    // Normalizing here too keeps a path such as core/../markbar/X.h from passing as core/.
    return fs::path(included).lexically_normal().generic_string();
}

bool IsSource(const fs::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".cpp";
}

// File and line are kept beside the finished text so that sorting compares line numbers as
// numbers, 9 before 10.
struct SFinding {
    std::string file;
    int line;
    std::string text;
};

void CheckFile(const fs::path& root, const std::string& file, const SLayer& layer,
               std::vector<SFinding>& findings) {
    // A name in angle brackets is ours when it begins with a folder of the table (the root is on
    // every include path); any other is a system or package header.
    static const std::regex include(R"re(^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>))re");
    std::ifstream in(root / file);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        std::smatch match;
        // The pattern has to match from the start of the line, so an include behind // is not
        // seen.
        if (!std::regex_search(text, match, include)) {
            continue;
        }
        const bool quoted = match[1].matched;
        const std::string included = quoted ? match[1] : match[2];
        const std::string resolved = quoted ? Resolve(file, included) : included;
        const SLayer* target = LayerOf(resolved);
        if (!quoted && !target) {
            continue;
        }
        const std::string where = file + ":" + std::to_string(line) + " includes " +
                                  (quoted ? "\"" + included + "\"" : "<" + included + ">");
        const std::string from = "layer " + std::string(layer.folder) + "/ may not use ";
        // Only a quoted include gets here without a layer; one in angle brackets was skipped
        // above.
        if (!target) {
            findings.push_back(
                {file, line,
                 where + " (" + from + resolved + ": it lies in no layer of the table)"});
        } else if (!Uses(layer, *target)) {
            findings.push_back({file, line,
                                where + " (" + from + "layer " + std::string(target->folder) +
                                    "/: " + Why(layer, *target) + ")"});
        }
    }
}

}  // namespace

std::vector<std::string> CheckLayers(const fs::path& root) {
    std::vector<SFinding> findings;
    for (const SLayer& layer : LayerTable()) {
        const fs::path folder = root / layer.folder;
        // A tree may hold only some of the table's folders, and iterating over a missing one would
        // throw.
        if (!fs::is_directory(folder)) {
            continue;
        }
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file() || !IsSource(entry.path())) {
                continue;
            }
            const std::string file = entry.path().lexically_relative(root).generic_string();
            // A file of a folder nested in this one belongs to that folder's layer.
            if (LayerOf(file) == &layer) {
                CheckFile(root, file, layer, findings);
            }
        }
    }
    // Directory iteration has no fixed order, so the report gets one here.
    std::sort(findings.begin(), findings.end(), [](const SFinding& a, const SFinding& b) {
        return std::tie(a.file, a.line) < std::tie(b.file, b.line);
    });
    std::vector<std::string> lines;
    for (const SFinding& finding : findings) {
        lines.push_back(finding.text);
    }
    return lines;
}

}  // namespace layers
