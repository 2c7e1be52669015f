/*
 * Searches a JSON window snapshot and turns node fields into plain values, with a default where a
 * field is missing. The searches return pointers into the snapshot itself, so the caller must keep
 * it alive and unchanged while using them. A node found by FindWindowNode can be passed to
 * FindControlNode, and its result to the readers.
 */
#include "app/markui-station/WindowQuery.h"

#include <deque>
#include <functional>

using nlohmann::json;

namespace {

// The snapshot's field names, in one place.
constexpr const char* kChildren = "children";
constexpr const char* kClass = "className";
constexpr const char* kTemplate = "templateId";
constexpr const char* kId = "id";
constexpr const char* kHandle = "handle";

const json& Children(const json& node) {
    // Static because a reference to it is returned and must outlive the call.
    static const json kNone = json::array();
    auto found = node.find(kChildren);
    return found != node.end() && found->is_array() ? *found : kNone;
}

// The top-level windows of a snapshot: a list, or an object holding one under "windows".
const json& TopLevel(const json& snapshot) {
    static const json kNone = json::array();
    if (snapshot.is_array()) {
        return snapshot;
    }
    auto found = snapshot.find("windows");
    return found != snapshot.end() && found->is_array() ? *found : kNone;
}

// Visits a parent before its children and siblings in list order; FindWindowNode's choice of the
// last match depends on this.
void Walk(const json& node, const std::function<void(const json&)>& visit) {
    visit(node);
    for (const json& child : Children(node)) {
        Walk(child, visit);
    }
}

// A cell may be a plain string, an object with "text", or another value, which is written as JSON:
// the number 5 becomes "5", and null becomes an empty text.
std::string CellText(const json& cell) {
    if (cell.is_string()) {
        return cell.get<std::string>();
    }
    if (cell.is_object()) {
        return cell.value("text", "");
    }
    return cell.is_null() ? "" : cell.dump();
}

const json* Rows(const json& node) {
    auto found = node.find("rows");
    return found != node.end() && found->is_array() ? &*found : nullptr;
}

}  // namespace

const json* FindWindowNode(const json& snapshot, const std::string& name) {
    long long templateId = -1;
    // A leading digit selects the search by template id. Base 0 also accepts prefixed numbers:
    // "300" and "0x12C" mean the same id, while "010" is octal and means 8.
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) {
        templateId = std::stoll(name, nullptr, 0);
    }
    const json* found = nullptr;
    for (const json& top : TopLevel(snapshot)) {
        Walk(top, [&](const json& node) {
            // A node without a template id reads as -1, which cannot equal the id here because
            // this branch needs one of at least 0.
            const bool match = templateId >= 0 ? node.value(kTemplate, -1LL) == templateId
                                               : node.value(kClass, "") == name;
            if (match) {
                found = &node;  // the last in creation order is the newest
            }
        });
    }
    return found;
}

const json* FindControlNode(const json& window, long long id) {
    // The queue makes the search go level by level, so a direct child wins over a control with the
    // same id inside a nested panel. The window's own node is not tested.
    std::deque<const json*> queue;
    for (const json& child : Children(window)) {
        queue.push_back(&child);
    }
    while (!queue.empty()) {
        const json* node = queue.front();
        queue.pop_front();
        if (node->value(kId, -1LL) == id) {
            return node;
        }
        for (const json& child : Children(*node)) {
            queue.push_back(&child);
        }
    }
    return nullptr;
}

std::string NodeText(const json& node) {
    if (node.contains("text") && node["text"].is_string()) {
        return node["text"].get<std::string>();  // edits, and combo boxes' chosen entries
    }
    // For items "A" and "B", selection 1 gives "B". A list with no valid selection gives an empty
    // text and does not fall back to the caption.
    auto items = node.find("items");
    if (items != node.end() && items->is_array()) {
        const int selection = node.value("selection", -1);
        if (selection >= 0 && selection < static_cast<int>(items->size())) {
            return CellText((*items)[selection]);
        }
        return "";
    }
    return node.value("caption", "");
}

// A missing state counts as unchecked, a boolean becomes 0 or 1, and a number is returned as it
// is.
int NodeCheck(const json& node) {
    auto found = node.find("checked");
    if (found == node.end()) {
        return 0;
    }
    return found->is_boolean() ? (found->get<bool>() ? 1 : 0) : found->get<int>();
}

// A node that does not carry the field counts as enabled; NodeVisible treats its field likewise.
bool NodeEnabled(const json& node) {
    return node.value("enabled", true);
}

bool NodeVisible(const json& node) {
    return node.value("visible", true);
}

int ListRowCount(const json& node) {
    const json* rows = Rows(node);
    return rows ? static_cast<int>(rows->size()) : 0;
}

std::optional<std::string> ListCell(const json& node, int row, int column) {
    const json* rows = Rows(node);
    // Both indexes count from zero and are checked before use, because indexing a const JSON array
    // out of range is undefined.
    if (rows == nullptr || row < 0 || row >= static_cast<int>(rows->size()) || column < 0) {
        return std::nullopt;
    }
    const json& entry = (*rows)[row];
    // A row is either the array of cells itself or an object holding it under "cells".
    const json& cells = entry.is_object() && entry.contains("cells") ? entry["cells"] : entry;
    if (!cells.is_array() || column >= static_cast<int>(cells.size())) {
        return std::nullopt;
    }
    return CellText(cells[column]);
}

// Gives null JSON when the node has no handle, so the caller has to check before using it as a
// number.
json NodeHandle(const json& node) {
    return node.value(kHandle, json());
}
