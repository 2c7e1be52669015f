#pragma once
// The console page's files (console/web/), compiled into the binary.

#include <string>
#include <vector>

struct SConsoleAsset {
    std::string name;     // file name, e.g. "index.html"
    std::string content;  // its bytes
};

// Every file of console/web/, sorted by name.
const std::vector<SConsoleAsset>& ConsoleAssets();
