#pragma once
// The names of the resource ids in the res/ headers, and of the dialog results every dialog
// shares (IDOK, IDCANCEL, ...), so that scenarios and the console name a control
// "IDC_EDIT_SPEED" as the message maps do instead of by its number. The table is generated at
// build time from the headers themselves (res/ResourceNames.cmake): no number is written
// twice, and the ids of a new header join by themselves.

#include <span>
#include <string_view>

namespace markui {

struct SResourceName {
    const char* name;  // "IDC_EDIT_SPEED"
    int id;            // its value
    int dialog;        // the template id (IDD_) of the header that names it; 0 for dialog results
};

// Every name: header by header in file-name order, then the dialog results.
std::span<const SResourceName> ResourceNames();

// The entry of `name`, or null when no header has it.
const SResourceName* FindResourceName(std::string_view name);

// The name control or command `id` has in the header of template `dialog`, else the name of a
// dialog result with that value; null when neither names it.
const char* ControlResourceName(int dialog, int id);

// True for a word written as a resource name: "ID" followed by capitals, digits and "_".
bool LooksLikeResourceName(std::string_view word);

}  // namespace markui
