// A test fixture: a fresh simulated station in a temporary folder made from sim/sample/,
// started for the test and removed afterwards. Header-only, for test executables (it needs
// GoogleTest and the MARKUI_SOURCE_DIR definition that markui_add_tests provides).
//
//     sim::CSimTestStation station;                 // two cards, sample documents, time x0.01
//     ASSERT_TRUE(station.Started());
//     station->GetMarkMgr().GetCard(L"SIM-CARD-1")->SetDoorClosed(false);
//     CBaseDoc* doc = station->GetFrame().GetActiveBaseDoc();
//
// Pass a SimStationConfig to change the cards, documents, language or time scale; its folder
// is ignored. station.Folder() is the station folder (logical name, ending in "\").
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "sim/frame/SimStation.h"

#ifndef MARKUI_SOURCE_DIR
#error "CSimTestStation needs MARKUI_SOURCE_DIR (markui_add_tests defines it)"
#endif

namespace sim {

class CSimTestStation {
public:
    static SimStationConfig FastConfig() {
        SimStationConfig config;
        config.m_dTimeScale = 0.01;
        return config;
    }

    explicit CSimTestStation(SimStationConfig config = FastConfig()) {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "markui_station";
        if (test)
            name += std::string("_") + test->test_suite_name() + "_" + test->name();
        for (char& c : name) {
            if (c == '/' || c == '\\')
                c = '_';
        }
        // Several test runs (builds, worktrees) share the temporary folder: a random suffix
        // keeps their stations apart.
        name += "_" + std::to_string(std::random_device{}());
        m_folder = ToLogicalPath(::testing::TempDir() + name);
        RemoveFolderTree(m_folder);
        std::wstring error;
        if (!CSimStation::CreateFromSample(CString(MARKUI_SOURCE_DIR "/sim/sample"), m_folder,
                                           error)) {
            ADD_FAILURE() << "cannot make the station folder: " << Narrow(error);
            return;
        }
        config.m_strFolder = m_folder;
        m_station = std::make_unique<CSimStation>(std::move(config));
        if (!m_station->Start(error))
            ADD_FAILURE() << "the station does not start: " << Narrow(error);
    }

    ~CSimTestStation() {
        m_station.reset();
        RemoveFolderTree(m_folder);
    }

    bool Started() const { return m_station && m_station->IsStarted(); }
    CSimStation* operator->() { return m_station.get(); }
    CSimStation& Get() { return *m_station; }
    // The station folder; PathAppend(Folder(), L"docs\\plate.orzx") names a sample document.
    CString Folder() const { return GetModuleFolder(); }

private:
    static std::string Narrow(const std::wstring& text) {
        return std::string(text.begin(), text.end());
    }

    CString m_folder;
    std::unique_ptr<CSimStation> m_station;
};

}  // namespace sim
