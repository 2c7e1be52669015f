#pragma once
// The layers of the source tree and the check that holds them: which folder may include which
// (docs/architecture.md shows the same table), and a reader of every quoted include of a tree
// that names each include the table does not allow.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace layers {

// One folder of the tree: the layer it sits in (higher numbers above lower ones) and the other
// folders its files may include; a folder may always include itself.
struct SLayer {
    std::string_view folder;
    int level;
    std::vector<std::string_view> uses;
};

// The layer table, bottom up: platform/ (unicode/ under runtime/ and text/, both under windows/),
// core/, host/, res/, the window folders; above the library the simulated host and the console, and
// app/ on top.
const std::vector<SLayer>& LayerTable();

// The window folders of the table, in its order.
std::vector<std::string> WindowFolders();

// Reads every `#include "..."` of the C++ files (.h, .cpp) below each folder of the table in the
// tree at root, and returns one line per include the table does not allow, in the form
//   core/Planted.h:3 includes "markbar/DlgMarkMcd.h" (layer core/ may not use layer markbar/: ...)
// sorted by file and line. An include is read from the repository root, or from the including
// file's own folder when it names no folder; one that lands in no folder of the table is
// reported too. Empty when every include is allowed.
std::vector<std::string> CheckLayers(const std::filesystem::path& root);

}  // namespace layers
