#include "app/markui-station/StationOptions.h"

#include <gtest/gtest.h>

using Mode = SStationOptions::Mode;

TEST(StationOptions, ReadsServeAndRunCommandLines) {
    SStationOptions serve;
    EXPECT_EQ(ParseStationOptions({"--home", "/tmp/st", "--port", "0", "--lang", "en", "--listen",
                                   "0.0.0.0", "--allow-host", "bench-3"},
                                  serve),
              "");
    EXPECT_EQ(serve.mode, Mode::Serve);
    EXPECT_EQ(serve.home, "/tmp/st");
    EXPECT_EQ(serve.port, 0);
    EXPECT_EQ(serve.lang, "en");
    EXPECT_EQ(serve.listen, "0.0.0.0");
    EXPECT_EQ(serve.allowHosts, std::vector<std::string>{"bench-3"});

    SStationOptions defaults;
    EXPECT_EQ(ParseStationOptions({}, defaults), "");
    EXPECT_EQ(defaults.port, 8765);
    EXPECT_EQ(defaults.listen, "127.0.0.1");
    EXPECT_EQ(defaults.lang, "");  // the station's configuration decides

    SStationOptions run;
    EXPECT_EQ(ParseStationOptions({"run", "examples/pens.scn", "--lang", "en"}, run), "");
    EXPECT_EQ(run.mode, Mode::Run);
    EXPECT_EQ(run.scenario, "examples/pens.scn");
}

TEST(StationOptions, RefusesBadArguments) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--port", "70000"}, "--port takes a number from 0 (any free port) to 65535"},
        {{"--port", "80a"}, "--port takes a number from 0 (any free port) to 65535"},
        {{"--port"}, "--port needs a value"},
        {{"--lang", "de"}, "--lang takes zh or en"},
        {{"--verbose"}, "unknown argument \"--verbose\""},
        {{"run"}, "run needs a scenario file"},
        {{"run", "a.scn", "--port", "1"}, "--port has no meaning for run (no server is started)"},
        {{"--home", ""}, "--home needs a folder"},
    };
    for (const auto& [args, error] : cases) {
        SStationOptions options;
        EXPECT_EQ(ParseStationOptions(args, options), error) << args[0];
    }
}
