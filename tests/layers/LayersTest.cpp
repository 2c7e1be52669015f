// The layers hold in the source tree, and the check that says so names every include the layer
// table does not allow: upward, into the programs, between window folders, and into no layer.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/layers/IncludeLayers.h"

namespace {

namespace fs = std::filesystem;

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

TEST(Layers, EveryIncludeOfTheTreeIsOneTheLayerTableAllows) {
    const std::vector<std::string> bad = layers::CheckLayers(MARKUI_SOURCE_DIR);
    EXPECT_TRUE(bad.empty()) << "includes against the layers (docs/architecture.md):\n"
                             << Lines(bad);
}

// The window folders the build adds (MARKUI_WINDOW_FOLDERS) are the table's: a new window folder
// joins both, or its includes are not checked.
TEST(Layers, TheTableHasTheWindowFoldersOfTheBuild) {
    std::vector<std::string> built;
    std::stringstream list(MARKUI_WINDOW_FOLDERS);
    for (std::string folder; list >> folder;) {
        built.push_back(folder);
    }
    EXPECT_EQ(layers::WindowFolders(), built);
}

TEST(Layers, APlantedUpwardIncludeIsNamedWithItsFileAndLine) {
    EXPECT_EQ(layers::CheckLayers(fs::path(MARKUI_SOURCE_DIR) / "tests/layers/planted"),
              std::vector<std::string>{
                  "core/Planted.h:3 includes \"markbar/Planted.h\" (layer core/ may not use layer "
                  "markbar/: a lower layer may not use a higher one)"});
}

// A tree of one file per case, in a folder of the running test's own.
class LayerCases : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = fs::path(::testing::TempDir()) /
                 ("markui-layers-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(m_root);
    }
    void TearDown() override { fs::remove_all(m_root); }

    void Write(const std::string& file, const std::string& text) {
        fs::create_directories((m_root / file).parent_path());
        std::ofstream(m_root / file) << text;
    }

    fs::path m_root;
};

TEST_F(LayerCases, EachEdgeIsAllowedOrNamedWithItsReason) {
    struct Case {
        const char* file;
        const char* line;
        const char* why;  // nullptr: allowed
    };
    const Case cases[] = {
        // Upward, and from the library into the programs.
        {"core/A.h", "#include \"markbar/DlgMarkMcd.h\"", "a lower layer may not use a higher one"},
        {"platform/text/A.h", "#include \"platform/windows/Wnd.h\"", "a lower layer"},
        {"host/A.h", "#include \"res/DlgMarkMcd.h\"", "a lower layer"},
        {"status/A.cpp", "#include \"sim/frame/SimFrame.h\"", "layer sim/: a lower layer"},
        {"host/B.h", "#include \"console/ConsoleServer.h\"", "layer console/: a lower layer"},
        {"markbar/A.cpp", "#include \"app/markui-station/Station.h\"", "layer app/: a lower layer"},
        // Beside each other.
        {"platform/runtime/A.h", "#include \"platform/text/CString.h\"", "beside each other"},
        {"sim/A.h", "#include \"console/ConsoleServer.h\"", "beside each other"},
        {"pens/A.h", "#include \"status/DlgMarkStatus.h\"", "only where the table says"},
        {"markbar/B.h", "#include \"pens/DlgMarkMgr.h\"", "only where the table says"},
        {"filesmark/A.cpp", "#include \"markbar/DlgMarkMcd.h\"", "only where the table says"},
        {"offline/A.cpp", "#include \"filesmark/PlanFile.h\"", "only where the table says"},
        // Down, but not to a layer it is built on.
        {"res/A.h", "#include \"core/IniFile.h\"", "not built on that layer"},
        {"console/A.cpp", "#include \"host/Lang.h\"", "not built on that layer"},
        // Into no layer.
        {"core/B.h", "#include \"tests/support/TestFolder.h\"", "lies in no layer"},
        // Allowed: down, the window folders the bar and the multi-file dialog build on, a
        // neighbour, a relative path, and what is no include of ours.
        {"markbar/C.h", "#include \"status/DlgMarkStatus.h\"", nullptr},
        {"markbar/D.h", "#include \"devdoc/DlgDevDoc.h\"", nullptr},
        {"markbar/E.h", "#include \"offline/DlgOffline.h\"", nullptr},
        {"filesmark/B.h", "#include \"offline/DlgOffline.h\"", nullptr},
        {"pens/B.cpp", "#include \"Neighbour.h\"", nullptr},
        {"host/sub/A.h", "#include \"../../core/IniFile.h\"", nullptr},
        {"sim/B.cpp", "#include \"pens/DlgMarkMgr.h\"", nullptr},
        {"app/A.cpp", "#include \"console/ConsoleServer.h\"", nullptr},
        {"core/C.h", "// #include \"markbar/DlgMarkMcd.h\"", nullptr},
        {"core/D.h", "#include <string>", nullptr},
        // However it is written.
        {"core/E.h", "  #  include \"host/Lang.h\"", "a lower layer"},
        {"core/F.h", "#include <markbar/DlgMarkMcd.h>", "a lower layer"},
        {"host/sub/B.h", "#include \"../../markbar/DlgMarkMcd.h\"", "a lower layer"},
    };
    for (const Case& c : cases) {
        Write(c.file, "#pragma once\n" + std::string(c.line) + "\n");
    }
    const std::vector<std::string> found = layers::CheckLayers(m_root);
    for (const Case& c : cases) {
        const std::string where = std::string(c.file) + ":2 includes ";
        const std::string* report = nullptr;
        for (const std::string& line : found) {
            if (line.rfind(where, 0) == 0) {
                report = &line;
            }
        }
        if (!c.why) {
            EXPECT_EQ(report, nullptr) << c.file << ": " << c.line << "\n  reported: " << *report;
        } else if (!report) {
            ADD_FAILURE() << c.file << ": " << c.line << " is not reported";
        } else {
            EXPECT_NE(report->find(c.why), std::string::npos) << *report;
        }
    }
}

}  // namespace
