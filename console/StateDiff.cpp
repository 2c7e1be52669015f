#include "console/StateDiff.h"

#include <cstdint>
#include <string>

using nlohmann::json;

namespace {

void DiffObjects(const json& before, const json& after, json& patch);

// Adds member `key` to `patch` when `after` differs from `before`: the inner patch of two
// objects, else the new value.
void DiffMember(const std::string& key, const json& before, const json& after, json& patch) {
    if (before.is_object() && after.is_object()) {
        json inner;  // stays null, with nothing allocated, while the two are equal
        DiffObjects(before, after, inner);
        if (!inner.is_null()) {
            patch[key] = std::move(inner);
        }
    } else if (before != after) {
        patch[key] = after;
    }
}

// Adds to `patch` (null until the first difference makes it an object) what turns the object
// `before` into the object `after`. Members come in key order in both, so one walk over the two
// finds every removed, added and changed member without looking any up.
void DiffObjects(const json& before, const json& after, json& patch) {
    auto b = before.begin();
    auto a = after.begin();
    while (b != before.end() || a != after.end()) {
        if (a == after.end() || (b != before.end() && b.key() < a.key())) {
            patch[b.key()] = nullptr;
            ++b;
        } else if (b == before.end() || a.key() < b.key()) {
            patch[a.key()] = *a;
            ++a;
        } else {
            DiffMember(a.key(), *b, *a, patch);
            ++a;
            ++b;
        }
    }
}

// A member's value as an object key: a text as it is, a whole number in decimal (a handle: the
// commonest key, so it is written without the serialiser), anything else as JSON text.
std::string KeyText(const json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_number_unsigned()) {
        return std::to_string(value.get<uint64_t>());
    }
    if (value.is_number_integer()) {
        return std::to_string(value.get<int64_t>());
    }
    return value.dump();
}

json PatchOrEmpty(json patch) {
    return patch.is_null() ? json::object() : std::move(patch);
}

}  // namespace

json StateDiff(const json& before, const json& after) {
    if (!before.is_object() || !after.is_object()) {
        return before == after ? json::object() : after;
    }
    json patch;
    DiffObjects(before, after, patch);
    return PatchOrEmpty(std::move(patch));
}

json StateDiffOfMembers(const json& before, const json& members) {
    json patch;
    for (auto it = members.begin(); it != members.end(); ++it) {
        if (auto old = before.find(it.key()); old != before.end()) {
            DiffMember(it.key(), *old, *it, patch);
        } else {
            patch[it.key()] = *it;
        }
    }
    return PatchOrEmpty(std::move(patch));
}

json StateDiffOfEntries(const json& before, const std::vector<SStateEntry>& entries) {
    json patch;
    for (const SStateEntry& entry : entries) {
        if (entry.path.empty()) {
            continue;
        }
        // The entry's old value, if the state has one.
        const json* old = &before;
        for (const std::string& name : entry.path) {
            const auto found = old->is_object() ? old->find(name) : old->end();
            old = found != old->end() ? &*found : nullptr;
            if (old == nullptr) {
                break;
            }
        }
        const std::string& name = entry.path.back();
        json change;  // {name: what changes}, null while nothing does
        if (entry.value.is_null()) {
            if (old != nullptr) {
                change[name] = nullptr;
            }
        } else if (old != nullptr) {
            DiffMember(name, *old, entry.value, change);
        } else {
            change[name] = entry.value;
        }
        if (change.is_null()) {
            continue;
        }
        json* at = &patch;
        for (size_t i = 0; i + 1 < entry.path.size(); ++i) {
            at = &(*at)[entry.path[i]];
        }
        (*at)[name] = std::move(change[name]);
    }
    return PatchOrEmpty(std::move(patch));
}

void ApplyStateEntries(json& state, std::vector<SStateEntry>& entries) {
    for (SStateEntry& entry : entries) {
        if (entry.path.empty()) {
            continue;
        }
        json* at = &state;
        for (size_t i = 0; at != nullptr && i + 1 < entry.path.size(); ++i) {
            const std::string& name = entry.path[i];
            if (entry.value.is_null()) {
                // Nothing to remove where there is nothing.
                const auto found = at->find(name);
                at = found != at->end() && found->is_object() ? &*found : nullptr;
            } else {
                json& next = (*at)[name];
                if (!next.is_object()) {
                    next = json::object();
                }
                at = &next;
            }
        }
        if (at == nullptr) {
            continue;
        }
        if (entry.value.is_null()) {
            at->erase(entry.path.back());
        } else {
            (*at)[entry.path.back()] = std::move(entry.value);
        }
    }
}

bool IsEmptyDiff(const json& patch) {
    return patch.is_object() && patch.empty();
}

void DropNulls(json& value) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end();) {
            if (it->is_null()) {
                it = value.erase(it);
            } else {
                DropNulls(*it);
                ++it;
            }
        }
    } else if (value.is_array()) {
        // A snapshot rarely holds a null entry: the list is rebuilt only when it does.
        bool nulls = false;
        for (json& entry : value) {
            if (entry.is_null()) {
                nulls = true;
            } else {
                DropNulls(entry);
            }
        }
        if (nulls) {
            json kept = json::array();
            for (json& entry : value) {
                if (!entry.is_null()) {
                    kept.push_back(std::move(entry));
                }
            }
            value = std::move(kept);
        }
    }
}

json KeyedByMember(json list, const char* key) {
    json keyed = json::object();
    if (!list.is_array()) {
        return keyed;
    }
    int order = 0;
    for (json& entry : list) {
        std::string name = std::to_string(order);
        if (entry.is_object()) {
            auto found = entry.find(key);
            if (found != entry.end()) {
                name = KeyText(*found);
            }
            entry["order"] = order;
        }
        keyed[name] = std::move(entry);
        ++order;
    }
    return keyed;
}

json KeyedByPosition(json list) {
    json keyed = json::object();
    if (!list.is_array()) {
        return keyed;
    }
    size_t position = 0;
    for (json& entry : list) {
        keyed[std::to_string(position++)] = std::move(entry);
    }
    return keyed;
}
