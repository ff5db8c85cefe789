/*
 * Checks how settings are read from a JSON file and how game events are written as JSON lines.
 * Config starts from working defaults and lets the file replace single values, so a bad entry
 * costs only that entry and is logged. EventLog builds a line through Make, Add and Emit, and
 * counts lines by event name. The config tests write their input to temporary files, which they
 * delete after loading.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/config/Config.h"
#include "platform/engine/Log.h"
#include "platform/events/EventLog.h"

namespace hw {
namespace {

// Returns the path of a new file holding the text; the caller removes it. The path is a writable
// array because mkstemp fills in the X characters, and closing the stream flushes the text before
// Config reads it.
std::string WriteTemp(const std::string& text) {
    char path[] = "/tmp/hoopwire-config-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    std::FILE* f = fdopen(fd, "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return path;
}

TEST(Config, DefaultsPointEveryRegionAtTheLocalRelay) {
    Log log;
    Config c = Config::Load("/nonexistent/hoopwire.json", log);
    // The empty name is no region at all, yet it too must get an address.
    for (const char* region : {"asia", "us", "eu", "sa", "best", ""}) {
        EXPECT_EQ(c.RelayFor(region).host, "127.0.0.1") << region;
        EXPECT_EQ(c.RelayFor(region).port, 7777) << region;
    }
    EXPECT_TRUE(c.isPC);
    EXPECT_FALSE(c.isIOS);
    EXPECT_FALSE(c.isBeta);
    EXPECT_TRUE(log.Entries().empty()) << "a missing file is normal";
}

TEST(Config, FileOverridesWhatItSetsAndReportsWhatIsWrong) {
    Log log;
    const std::string path =
        WriteTemp(R"({"relays": {"eu": "relay.example:9000", "us": "nonsense", "best": "10.0.0.2:1"},
        "sheetUrl": "https://sheet/csv", "isBeta": true, "isPC": "yes"})");
    Config c = Config::Load(path, log);
    std::remove(path.c_str());
    EXPECT_EQ(c.RelayFor("eu").host, "relay.example");
    EXPECT_EQ(c.RelayFor("eu").port, 9000);
    // An address without a port is refused, so this region keeps the default while its neighbours
    // change.
    EXPECT_EQ(c.RelayFor("us").port, 7777);
    EXPECT_EQ(c.RelayFor("best").host, "10.0.0.2");
    EXPECT_EQ(c.sheetUrl, "https://sheet/csv");
    EXPECT_TRUE(c.isBeta);
    // The file gives a string where a boolean is needed. The default true stays, and only the log
    // entry shows that the value was refused.
    EXPECT_TRUE(c.isPC);
    EXPECT_TRUE(log.Contains("region 'us'"));
    EXPECT_TRUE(log.Contains("isPC"));
}

TEST(Config, BrokenFileFallsBackToDefaults) {
    // Text that does not parse, valid JSON that is not an object, an empty file and bytes that are
    // not UTF-8 all end the same way. Unlike a missing file, each is reported.
    for (const char* text : {"{not json", "[1,2]", "", "\xff\xfe"}) {
        Log log;
        const std::string path = WriteTemp(text);
        Config c = Config::Load(path, log);
        std::remove(path.c_str());
        EXPECT_EQ(c.RelayFor("eu").port, 7777);
        EXPECT_TRUE(log.Contains("using the defaults")) << text;
    }
}

TEST(Config, HostPortParsing) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
    };
    // Ports run from 1 to 65535 and must be digits to the end, so 77a is not read as 77. Refused
    // cases leave host null, which is why the results are compared only when ok is set.
    for (Case c :
         {Case{"127.0.0.1:7777", true, "127.0.0.1", 7777}, Case{"relay:1", true, "relay", 1},
          Case{"relay:65536", false}, Case{"relay:0", false}, Case{":7777", false}, Case{"relay:", false},
          Case{"relay", false}, Case{"relay:77a", false}, Case{"relay:-1", false}}) {
        RelayAddress a;
        EXPECT_EQ(Config::ParseHostPort(c.text, a), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(a.host, c.host);
            EXPECT_EQ(a.port, c.port);
        }
    }
}

TEST(EventLog, OneJsonObjectPerLineWithTimeAndName) {
    EventLog log;
    log.Make(12.3456, "goal")
        .Add("blueScored", true)
        .Add("score", 3)
        .Add("scoreBlue", 3)
        .Add("scoreRed", 0)
        .Emit();
    log.Make(1.0, "game_ended")
        .Add("text", "BLUE Wins")
        .Add("mvp", std::vector<std::string>{"Ann", "Bo"})
        .Emit();
    log.Make(2.0, "team").Add("nickname", "bad\xff name").Emit();
    ASSERT_EQ(log.lines().size(), 3u);
    // Times are rounded to three decimals, 12.3456 to 12.346, and fields keep the order in which
    // they were added.
    EXPECT_EQ(log.lines()[0],
              R"({"t":12.346,"ev":"goal","blueScored":true,"score":3,"scoreBlue":3,"scoreRed":0})");
    EXPECT_EQ(log.lines()[1], R"({"t":1.0,"ev":"game_ended","text":"BLUE Wins","mvp":["Ann","Bo"]})");
    EXPECT_NE(log.lines()[2].find("\"nickname\":\"bad"), std::string::npos)
        << "invalid UTF-8 is replaced, not fatal";
    EXPECT_EQ(log.Count("goal"), 1u);
    // Counting goes on from where it stopped: lines written after a count are counted next time.
    EXPECT_EQ(log.Count("goal_line"), 0u);
    // Both names were counted before, one of them as zero, so neither answer may be reused. The
    // whole name must match: goal rises to 2, not 3.
    log.Make(3.0, "goal").Emit();
    log.Make(3.5, "goal_line").Emit();
    EXPECT_EQ(log.Count("goal"), 2u);
    EXPECT_EQ(log.Count("goal_line"), 1u);
    // This event was written before the first count but is asked about only now, so earlier passes
    // must have tallied names nobody had asked for.
    EXPECT_EQ(log.Count("game_ended"), 1u);
}

}  // namespace
}  // namespace hw
