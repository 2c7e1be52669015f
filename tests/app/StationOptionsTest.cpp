/*
 * Feeds argument lists to ParseStationOptions and checks the options it fills in or the message it
 * returns. An empty message means success, and the values come back through the second argument,
 * so each case starts from a fresh SStationOptions and nothing carries over. Accepted lines cover
 * both the serving and the run mode, while the refused ones pin the exact wording the user sees.
 */
#include "app/markui-station/StationOptions.h"

#include <gtest/gtest.h>

#include <tuple>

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
    EXPECT_EQ(serve.metricsPort, -1);  // /metrics on the console's address only

    // An IPv6 address needs brackets in the argument, but the stored host has none: "[::1]:9464"
    // gives "::1" and 9464.
    for (const auto& [text, host, port] :
         {std::tuple{"0.0.0.0:9464", "0.0.0.0", 9464}, std::tuple{"[::]:0", "::", 0},
          std::tuple{"[::1]:9464", "::1", 9464}}) {
        SStationOptions metrics;
        EXPECT_EQ(
            ParseStationOptions({"--metrics-listen", text, "--metrics-token-file", "t"}, metrics),
            "");
        EXPECT_EQ(metrics.metricsHost, host);
        EXPECT_EQ(metrics.metricsPort, port);
        EXPECT_EQ(metrics.metricsTokenFile, "t");
    }

    SStationOptions defaults;
    // No arguments at all is a valid command line. The console then listens on loopback, so
    // reaching it from another machine takes an explicit --listen.
    EXPECT_EQ(ParseStationOptions({}, defaults), "");
    EXPECT_EQ(defaults.port, 8765);
    EXPECT_EQ(defaults.listen, "127.0.0.1");
    EXPECT_EQ(defaults.lang, "");  // the station's configuration decides
    EXPECT_EQ(defaults.stopWaitSeconds, 10);

    SStationOptions noWait;
    EXPECT_EQ(ParseStationOptions({"--stop-wait", "0"}, noWait), "");
    EXPECT_EQ(noWait.stopWaitSeconds, 0);  // a stop by the system writes the recovery at once

    SStationOptions run;
    // The word after run is the scenario. --lang is accepted here as well, unlike the server
    // options refused in the next test.
    EXPECT_EQ(ParseStationOptions({"run", "examples/pens.scn", "--lang", "en"}, run), "");
    EXPECT_EQ(run.mode, Mode::Run);
    EXPECT_EQ(run.scenario, "examples/pens.scn");
}

TEST(StationOptions, RefusesBadArguments) {
    // Values sit just outside their range (-1 and 3601 for 0 to 3600) or carry trailing characters
    // ("80a", "10s"), which must not be read as 80 or 10. "::1:9464" is refused because, without
    // brackets, the port can't be told from a last group of the address.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--port", "70000"}, "--port takes a number from 0 (any free port) to 65535"},
        {{"--port", "80a"}, "--port takes a number from 0 (any free port) to 65535"},
        {{"--port"}, "--port needs a value"},
        {{"--lang", "de"}, "--lang takes zh or en"},
        {{"--verbose"}, "unknown argument \"--verbose\""},
        {{"run"}, "run needs a scenario file"},
        {{"run", "a.scn", "--port", "1"}, "--port has no meaning for run (no server is started)"},
        {{"--home", ""}, "--home needs a folder"},
        {{"--metrics-listen", "9464"}, "--metrics-listen takes ADDRESS:PORT"},
        {{"--metrics-listen", ":9464"}, "--metrics-listen takes ADDRESS:PORT"},
        {{"--metrics-listen", "::1:9464"},
         "--metrics-listen takes [IPV6]:PORT for an IPv6 address"},
        {{"--metrics-listen", "0.0.0.0:http"},
         "--metrics-listen takes a port from 0 (any free port) to 65535"},
        {{"--metrics-token-file", ""}, "--metrics-token-file needs a file"},
        {{"--stop-wait", "-1"}, "--stop-wait takes a number of seconds from 0 to 3600"},
        {{"--stop-wait", "3601"}, "--stop-wait takes a number of seconds from 0 to 3600"},
        {{"--stop-wait", "10s"}, "--stop-wait takes a number of seconds from 0 to 3600"},
        {{"run", "a.scn", "--stop-wait", "5"},
         "--stop-wait has no meaning for run (no server is started)"},
        {{"run", "a.scn", "--metrics-listen", "127.0.0.1:0"},
         "--metrics-listen has no meaning for run (no server is started)"},
    };
    for (const auto& [args, error] : cases) {
        SStationOptions options;
        EXPECT_EQ(ParseStationOptions(args, options), error) << args[0];
    }
}
