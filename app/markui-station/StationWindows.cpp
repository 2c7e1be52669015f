#include "app/markui-station/StationWindows.h"

#include <functional>

#include "sim/SimStation.h"

// One open window: its name and how to close it.
struct CStationWindows::SOpen {
    std::string name;
    std::function<void()> close;
};

CStationWindows::CStationWindows() = default;

CStationWindows::~CStationWindows() {
    Close();
}

void CStationWindows::Open(sim::CSimStation& station) {
    (void)station;
    // Each window library adds its window here under its MARKUI_HAVE_<NAME> as it lands.
}

void CStationWindows::Close() {
    while (!m_open.empty()) {
        if (m_open.back()->close) {
            m_open.back()->close();
        }
        m_open.pop_back();
    }
}

std::vector<std::string> CStationWindows::Opened() const {
    std::vector<std::string> names;
    for (const auto& open : m_open) {
        names.push_back(open->name);
    }
    return names;
}
