#pragma once
// What the console accepts from the page as one action, checked before anything reads a field
// of it: a small JSON object, nested no deeper than an action ever is, whose numbers lie in
// their fields' ranges and whose texts are no longer than the windows can show. Anything else
// is refused with a sentence that names the field.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// The largest action body taken: the longest text an edit holds, escaped, with room to spare.
constexpr size_t kMaxActionBytes = 256 * 1024;
// The deepest nesting of arrays and objects in an action (the page's actions are flat).
constexpr int kMaxActionDepth = 8;
// The longest text an edit or combo box of the windows takes (characters).
constexpr size_t kMaxWindowTextChars = 32767;
// The longest path a file dialog or document action names (characters).
constexpr size_t kMaxPathChars = 4096;
// The longest of every other text: names, keys, a card's ready message (characters).
constexpr size_t kMaxNameChars = 255;

// Reads one action from the body of a request. Returns "" with `action` set to the object, or
// why the body is refused (too large, nested too deep, no JSON object); the size and depth are
// checked on the text, before it is parsed.
std::string ParseAction(std::string_view body, nlohmann::json& action);

// Checks the fields of an action: a field read as a number holds a JSON number (not text or a
// truth value that reads as one), every number of a known field lies in that field's range
// (a whole number where the field takes one), every text is within its length. Returns "" or
// why not, naming the field.
std::string CheckActionFields(const nlohmann::json& action);
