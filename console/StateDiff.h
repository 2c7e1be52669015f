#pragma once
// The console sends the page its state once in full and then as merge patches (RFC 7386):
// objects are patched member by member, a null member is removed, anything else is replaced.
// Lists whose entries have a key (windows, controls) are turned into objects keyed by it
// first, so that one changed control patches one control and not its whole window.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The merge patch that turns `before` into `after`: an empty object when they are equal.
// Neither may hold null values (a null means "remove" in a patch; see DropNulls).
nlohmann::json StateDiff(const nlohmann::json& before, const nlohmann::json& after);

// The merge patch that turns `before` into `before` with the members of `members` put in place
// (members `members` does not name stay as they are): an empty object when none of them
// changes. Both must be objects without null values.
nlohmann::json StateDiffOfMembers(const nlohmann::json& before, const nlohmann::json& members);

// A new value for one member somewhere in the state.
struct SStateEntry {
    std::vector<std::string> path;  // the member names from the top: {"windows", "12", ...}
    nlohmann::json value;           // null removes the member
};

// The merge patch that turns `before` into `before` with each entry's value put in place (the
// rest stays as it is): an empty object when none of them changes. No entry's path may lie
// within another's; `before` and the values hold no nulls.
nlohmann::json StateDiffOfEntries(const nlohmann::json& before,
                                  const std::vector<SStateEntry>& entries);

// Puts each entry's value in place in the object `state`, making the objects on its path as
// needed; a null value removes the member.
void ApplyStateEntries(nlohmann::json& state, std::vector<SStateEntry>& entries);

// True when a patch from StateDiff changes nothing.
bool IsEmptyDiff(const nlohmann::json& patch);

// Removes null members and entries, at every depth, so the value can be patched.
void DropNulls(nlohmann::json& value);

// Turns a list of objects into an object keyed by each entry's `key` member (as text), and
// stores each entry's position in the list as member "order", so the page keeps the list's
// order. Entries without the key keep their position as their key.
nlohmann::json KeyedByMember(nlohmann::json list, const char* key);

// Turns a list into an object keyed by each entry's position ("0", "1", ...), so that one
// changed entry of a long list (a list control's rows) patches that entry alone. Integer keys
// keep their order in the page's objects, so no "order" member is added.
nlohmann::json KeyedByPosition(nlohmann::json list);
