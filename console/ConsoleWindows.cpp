#include "console/ConsoleWindows.h"

// Until the window layer's observation API is there, the console shows no windows.
nlohmann::json ConsoleSnapshotWindows() {
    return nlohmann::json::object();
}

nlohmann::json ConsoleRawSnapshot() {
    return nlohmann::json::array();
}

uint64_t ConsoleWindowsVersion() {
    return 0;
}

std::string ConsoleInjectInput(const nlohmann::json&) {
    return "this build has no window input door";
}
