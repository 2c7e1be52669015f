#include "app/markui-station/Station.h"

#include <gtest/gtest.h>

#include "platform/text/CodePage.h"
#include "platform/text/FileSystem.h"
#include "platform/text/Paths.h"
#include "tests/support/TestFolder.h"

namespace {

// A station folder made from the sample, with "SYSPAR"/"LANGTYPE" set to `langType`.
std::string HomeWithLangType(int langType) {
    const std::string home = ToNativePath(markui_test::MakeTestFolder("station").View()) + "home";
    EXPECT_EQ(CStation::PrepareHome(home), "");
    const CString config = CString(Utf8ToWide(home + "/config/QorCAD.cfg"));
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(config, bytes));
    const size_t at = bytes.find("LANGTYPE=0");
    EXPECT_NE(at, std::string::npos);
    bytes.replace(at, 10, "LANGTYPE=" + std::to_string(langType));
    EXPECT_TRUE(WriteFileAtomic(config, bytes));
    return home;
}

}  // namespace

TEST(Station, SpeaksTheConfiguredLanguageUnlessToldOtherwise) {
    struct Case {
        int langType;
        const char* lang;  // as --lang gives it
        const char* speaks;
    };
    const Case cases[] = {{0, "", "zh"}, {2, "", "en"}, {2, "zh", "zh"}, {0, "en", "en"}};
    for (const Case& c : cases) {
        const std::string home = HomeWithLangType(c.langType);
        CStation station;
        ASSERT_EQ(station.Start(home, {}, c.lang, 0.01), "");
        EXPECT_EQ(station.Language(), c.speaks) << c.langType << " " << c.lang;
        station.Stop();
        RemoveFolderTree(CString(Utf8ToWide(home)));
    }
}

TEST(Station, RelativeHomeIsTakenFromTheWorkingFolder) {
    const std::string absolute = CStation::AbsoluteHome("stations/left/");
    EXPECT_TRUE(IsAbsolutePath(CString(Utf8ToWide(absolute)))) << absolute;
    EXPECT_EQ(absolute.substr(absolute.size() - 14), "/stations/left");
    EXPECT_EQ(CStation::AbsoluteHome("/srv/station"), "/srv/station");
}
