/*
 * Answers questions about a JSON snapshot of the window tree: which node a name means, and what
 * text, check state or list cells it shows. The lookups go through ordered child lists, so the
 * choice among several matches is repeatable. ResolveInputNames builds on them to turn the names
 * in an input action into handles and ids, in place. The node pointers returned point into the
 * caller's snapshot and are valid only while it lives unchanged.
 */
#include "app/markui-station/WindowQuery.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <functional>
#include <vector>

#include "app/markui-station/Scenario.h"
#include "res/ResourceNames.h"

using nlohmann::json;

namespace {

// The snapshot's field names, in one place.
constexpr const char* kChildren = "children";
constexpr const char* kClass = "className";
constexpr const char* kTemplate = "templateId";
constexpr const char* kId = "id";
constexpr const char* kHandle = "handle";
constexpr const char* kOrder = "order";

// A list of nodes in creation order: the snapshot's array, or the console's object keyed by
// handle with each node's "order".
std::vector<const json*> InOrder(const json* list) {
    std::vector<const json*> nodes;
    // A missing list or a plain value counts as having no nodes, so callers need no check of their
    // own.
    if (list == nullptr || !(list->is_array() || list->is_object())) {
        return nodes;
    }
    for (const json& node : *list) {
        nodes.push_back(&node);
    }
    // An object is iterated by its keys as text, where "10" comes before "9", so the creation
    // order must be restored. Nodes without an order count as 0 and keep their key order among
    // themselves.
    if (list->is_object()) {
        std::stable_sort(nodes.begin(), nodes.end(), [](const json* a, const json* b) {
            return a->value(kOrder, 0) < b->value(kOrder, 0);
        });
    }
    return nodes;
}

std::vector<const json*> Children(const json& node) {
    auto found = node.find(kChildren);
    return InOrder(found != node.end() ? &*found : nullptr);
}

// The top-level windows of a snapshot: a list, or a state holding them under "windows".
std::vector<const json*> TopLevel(const json& snapshot) {
    if (snapshot.is_array()) {
        return InOrder(&snapshot);
    }
    auto found = snapshot.find("windows");
    return InOrder(found != snapshot.end() ? &*found : nullptr);
}

// Visits a node before its children, and each child's whole subtree before the next child.
void Walk(const json& node, const std::function<void(const json&)>& visit) {
    visit(node);
    for (const json* child : Children(node)) {
        Walk(*child, visit);
    }
}

// A cell may be a plain string or an object with "text". Null gives an empty string, and other
// values their JSON form, so the number 12 reads "12".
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

// "&Apply pen" -> "Apply pen"; "&&" stands for one "&".
std::string WithoutMnemonic(const std::string& caption) {
    std::string out;
    for (size_t i = 0; i < caption.size(); ++i) {
        // Skips the mark and copies the character after it unseen, which is how "A && B" becomes
        // "A & B". A lone "&" at the very end has nothing to mark and is kept.
        if (caption[i] == '&' && i + 1 < caption.size()) {
            ++i;
        }
        out += caption[i];
    }
    return out;
}

// The first descendant, breadth first, that `match` accepts; `dialog` is the template id of
// the nearest window above the node that was made from a template. `owner`, when given, gets
// the node's parent.
const json* FindDescendant(const json& window,
                           const std::function<bool(const json& node, long long dialog)>& match,
                           const json** owner) {
    struct SVisit {
        const json* node;
        const json* parent;
        long long dialog;
    };
    // The queue makes a shallow match win over a deeper one. The window itself is never a
    // candidate, as only its children are queued at the start.
    std::deque<SVisit> queue;
    const long long own = window.value(kTemplate, -1LL);
    for (const json* child : Children(window)) {
        queue.push_back({child, &window, own});
    }
    while (!queue.empty()) {
        const SVisit visit = queue.front();
        queue.pop_front();
        if (match(*visit.node, visit.dialog)) {
            if (owner != nullptr) {
                *owner = visit.parent;
            }
            return visit.node;
        }
        // A node's own template counts for its descendants only; the node itself was matched
        // against the dialog around it. Without a template it passes on the one it inherited.
        const long long inner = visit.node->value(kTemplate, visit.dialog);
        for (const json* child : Children(*visit.node)) {
            queue.push_back({child, visit.node, inner});
        }
    }
    return nullptr;
}

}  // namespace

const json* FindWindowNode(const json& snapshot, const std::string& name) {
    // Stays -1 when the name is neither a number nor a known resource, and the search below then
    // compares class names instead.
    long long templateId = -1;
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) {
        CScenario::ReadNumber(name, templateId);
    } else if (const markui::SResourceName* entry = markui::FindResourceName(name)) {
        templateId = entry->id;
    }
    const json* found = nullptr;
    for (const json* top : TopLevel(snapshot)) {
        Walk(*top, [&](const json& node) {
            const bool match = templateId >= 0 ? node.value(kTemplate, -1LL) == templateId
                                               : node.value(kClass, "") == name;
            if (match) {
                found = &node;  // the last in creation order is the newest
            }
        });
    }
    return found;
}

const json* FindControlNode(const json& window, const std::string& name, const json** owner) {
    // Tries the name as a number, then as a resource name, then as a caption. When nothing
    // matches, the result is null and owner is left untouched.
    long long id = 0;
    if (CScenario::ReadNumber(name, id)) {
        return FindDescendant(
            window, [&](const json& node, long long) { return NodeId(node) == id; }, owner);
    }
    if (const markui::SResourceName* entry = markui::FindResourceName(name)) {
        const json* inDialog = FindDescendant(
            window,
            [&](const json& node, long long dialog) {
                return NodeId(node) == entry->id && dialog == entry->dialog;
            },
            owner);
        // If the id is not found under the dialog the resource belongs to, the first node with
        // that id anywhere in the window is taken, by searching again with the id as a number.
        return inDialog != nullptr ? inDialog
                                   : FindControlNode(window, std::to_string(entry->id), owner);
    }
    const std::string caption = WithoutMnemonic(name);
    return FindDescendant(
        window,
        [&](const json& node, long long) {
            // Nodes without an id are passed over, since the caller addresses the control by its
            // id. Both captions are compared without their mnemonic marks, so "Apply pen" finds
            // "&Apply pen".
            return NodeId(node) >= 0 && WithoutMnemonic(node.value("caption", "")) == caption;
        },
        owner);
}

std::optional<long long> MenuCommandId(const std::string& name) {
    long long id = 0;
    if (CScenario::ReadNumber(name, id)) {
        return id;
    }
    if (const markui::SResourceName* entry = markui::FindResourceName(name)) {
        return entry->id;
    }
    return std::nullopt;
}

// Returns an empty string on success, otherwise the message to show. The menu item is replaced
// before the window is looked up, so after an error the action may already be partly changed.
std::string ResolveInputNames(const json& snapshot, json& action) {
    auto item = action.find("item");
    if (item != action.end() && item->is_string()) {
        const std::optional<long long> id = MenuCommandId(item->get<std::string>());
        if (!id) {
            return "no menu command is named \"" + item->get<std::string>() + "\"";
        }
        *item = *id;
    }
    auto window = action.find("window");
    auto control = action.find("control");
    const bool namedWindow = window != action.end() && window->is_string();
    const bool namedControl = control != action.end() && control->is_string();
    // Handles and ids given as numbers need no lookup and stay as they are.
    if (!namedWindow && !namedControl) {
        return "";
    }
    const json* node = nullptr;
    std::string windowName;
    if (namedWindow) {
        windowName = window->get<std::string>();
        node = FindWindowNode(snapshot, windowName);
    } else if (window != action.end()) {
        // A named control needs its window's node even when the window was given by handle, so the
        // tree is searched for that handle.
        windowName = window->dump();
        for (const json* top : TopLevel(snapshot)) {
            Walk(*top, [&](const json& candidate) {
                if (candidate.value(kHandle, json()) == *window) {
                    node = &candidate;
                }
            });
        }
    }
    if (node == nullptr) {
        return "no window " + windowName + " is open";
    }
    action["window"] = NodeHandle(*node);
    if (namedControl) {
        const std::string controlName = control->get<std::string>();
        // A misspelt resource name is reported as such here instead of being searched for as a
        // caption.
        if (markui::LooksLikeResourceName(controlName) &&
            markui::FindResourceName(controlName) == nullptr) {
            return "no resource is named \"" + controlName + "\"";
        }
        const json* owner = nullptr;
        const json* found = FindControlNode(*node, controlName, &owner);
        if (found == nullptr) {
            return "no control " + controlName + " in " + windowName;
        }
        // The control's own dialog: the door looks the id up there, where it is unique.
        action["window"] = NodeHandle(*owner);
        action["control"] = NodeId(*found);
    }
    return "";
}

std::string NodeText(const json& node) {
    if (node.contains("text") && node["text"].is_string()) {
        return node["text"].get<std::string>();  // edits, and combo boxes' chosen entries
    }
    auto items = node.find("items");
    if (items != node.end() && items->is_array()) {
        // An index outside the list, such as the default -1, means nothing is chosen: with two
        // items, 1 gives the second one's text, while -1 and 2 give an empty string.
        const int selection = node.value("selection", -1);
        if (selection >= 0 && selection < static_cast<int>(items->size())) {
            return CellText((*items)[selection]);
        }
        return "";
    }
    return node.value("caption", "");
}

int NodeCheck(const json& node) {
    auto found = node.find("checked");
    if (found == node.end()) {
        return 0;
    }
    // A boolean becomes 0 or 1; a number is passed through, so a value such as 2 reaches the
    // caller unchanged.
    return found->is_boolean() ? (found->get<bool>() ? 1 : 0) : found->get<int>();
}

bool NodeEnabled(const json& node) {
    // A node that does not say counts as enabled; visibility below follows the same rule.
    return node.value("enabled", true);
}

bool NodeVisible(const json& node) {
    return node.value("visible", true);
}

int ListRowCount(const json& node) {
    const json* rows = Rows(node);
    return rows ? static_cast<int>(rows->size()) : 0;
}

// No value means the cell does not exist, while an existing cell holding null gives an empty
// string.
std::optional<std::string> ListCell(const json& node, int row, int column) {
    const json* rows = Rows(node);
    if (rows == nullptr || row < 0 || row >= static_cast<int>(rows->size()) || column < 0) {
        return std::nullopt;
    }
    const json& entry = (*rows)[row];
    // A row is either an object holding its cells under "cells" or the array of cells itself.
    const json& cells = entry.is_object() && entry.contains("cells") ? entry["cells"] : entry;
    if (!cells.is_array() || column >= static_cast<int>(cells.size())) {
        return std::nullopt;
    }
    return CellText(cells[column]);
}

json NodeHandle(const json& node) {
    return node.value(kHandle, json());
}

long long NodeId(const json& node) {
    auto found = node.find(kId);
    // A missing or non-integer id gives -1, which the caption search relies on to leave such nodes
    // out.
    return found != node.end() && found->is_number_integer() ? found->get<long long>() : -1;
}

nlohmann::json ControlNames() {
    nlohmann::json names = nlohmann::json::object();
    for (const markui::SResourceName& entry : markui::ResourceNames()) {
        // Creates a null entry for a dialog seen for the first time; the first assignment below
        // turns it into an object. The result maps dialog id to control id to name, with both ids
        // as text.
        nlohmann::json& dialog = names[std::to_string(entry.dialog)];
        const std::string id = std::to_string(entry.id);
        // Where several names share an id in one dialog, the first in the table is kept.
        if (!dialog.contains(id)) {
            dialog[id] = entry.name;
        }
    }
    return names;
}
