/*
 * Searches the table from ResourceNames() by name or by id, one entry after another, and tests
 * whether a word has the form of a resource name.
 */
#include "res/ResourceNames.h"

#include <algorithm>

namespace markui {

const SResourceName* FindResourceName(std::string_view name) {
    const std::span<const SResourceName> names = ResourceNames();
    const auto found = std::find_if(names.begin(), names.end(),
                                    [&](const SResourceName& entry) { return entry.name == name; });
    return found == names.end() ? nullptr : &*found;
}

const char* ControlResourceName(int dialog, int id) {
    const char* shared = nullptr;
    for (const SResourceName& entry : ResourceNames()) {
        if (entry.id != id) {
            continue;
        }
        if (dialog != 0 && entry.dialog == dialog) {
            return entry.name;
        }
        // Only remembered, not returned: an entry of the dialog itself may still follow and takes
        // precedence.
        if (entry.dialog == 0 && shared == nullptr) {
            shared = entry.name;
        }
    }
    return shared;
}

bool LooksLikeResourceName(std::string_view word) {
    // "ID" alone is too short and "IdOK" has the wrong prefix; "IDOK" goes on to the character
    // test.
    if (word.size() < 3 || word.substr(0, 2) != "ID") {
        return false;
    }
    return std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

}  // namespace markui
