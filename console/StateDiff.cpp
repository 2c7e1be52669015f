#include "console/StateDiff.h"

using nlohmann::json;

json StateDiff(const json& before, const json& after) {
    if (!before.is_object() || !after.is_object()) {
        return before == after ? json::object() : after;
    }
    json patch = StateDiffOfMembers(before, after);
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key())) {
            patch[it.key()] = nullptr;
        }
    }
    return patch;
}

json StateDiffOfMembers(const json& before, const json& members) {
    json patch = json::object();
    for (auto it = members.begin(); it != members.end(); ++it) {
        auto old = before.find(it.key());
        if (old == before.end()) {
            patch[it.key()] = it.value();
        } else if (old->is_object() && it->is_object()) {
            json inner = StateDiff(*old, *it);
            if (!IsEmptyDiff(inner)) {
                patch[it.key()] = std::move(inner);
            }
        } else if (*old != *it) {
            patch[it.key()] = it.value();
        }
    }
    return patch;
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
                name = found->is_string() ? found->get<std::string>() : found->dump();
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
