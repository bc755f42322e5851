// The page's query string read through the flag table: what applies, what is skipped and why.
#include <gtest/gtest.h>

#include "web/QueryOptions.h"

namespace {

host::Options read(const std::string& query, std::vector<std::string>& warnings) {
    return web::optionsFromQuery(query, warnings);
}

}  // namespace

TEST(QueryOptions, TheWindowsFlagsApplyWithDecodedValues) {
    std::vector<std::string> warnings;
    host::Options o = read("?event-log&seed=7&ad-config-url=http%3A%2F%2F127.0.0.1%3A9%2Fa.xml%3Fx%3D1"
                           "&ad-list-url=http://h/b+c.xml&autoplay=1&quit-after=2.5&window=360x640",
                           warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_TRUE(o.eventLog);
    EXPECT_TRUE(o.seedGiven);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.adConfigUrl, "http://127.0.0.1:9/a.xml?x=1");
    EXPECT_EQ(o.adListUrl, "http://h/b c.xml");
    EXPECT_TRUE(o.autoplay);
    EXPECT_DOUBLE_EQ(o.quitAfter, 2.5);
    EXPECT_EQ(o.windowWidth, 360);
    EXPECT_EQ(o.windowHeight, 640);
}

TEST(QueryOptions, BadOrForeignItemsAreSkippedOneWarningEachAndTheRestApplies) {
    struct Case {
        const char* item;
        const char* why;  // part of the warning
    };
    const Case cases[] = {
        {"seed=abc", "non-negative whole number"},
        {"seed", "needs a number"},
        {"quit-after=-1", "positive"},
        {"quit-after=nan", "positive"},
        {"window=9x9", "WIDTHxHEIGHT"},
        {"bogus", "unknown option --bogus"},
        {"autoplay=maybe", "takes no value"},
        {"headless", "not used in the browser"},
        {"script=/etc/passwd", "not used in the browser"},
        {"data-dir=/tmp", "not used in the browser"},
        {"--event-log", "not a flag name"},
        {"=7", "not a flag name"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        host::Options o = read(std::string("event-log&") + c.item + "&seed=3", warnings);
        ASSERT_EQ(warnings.size(), 1u) << c.item;
        EXPECT_NE(warnings[0].find(c.why), std::string::npos) << c.item << ": " << warnings[0];
        EXPECT_NE(warnings[0].find(c.item), std::string::npos) << warnings[0];
        EXPECT_TRUE(o.eventLog) << c.item;
        EXPECT_EQ(o.seed, 3u) << c.item;
        EXPECT_FALSE(o.headless);
        EXPECT_TRUE(o.scriptPath.empty());
        EXPECT_TRUE(o.dataDir.empty());
    }
}

TEST(QueryOptions, OffValuesEmptyItemsAndMalformedEscapes) {
    std::vector<std::string> warnings;
    host::Options o = read("&&autoplay=0&event-log=false&ad-list-url=http://h/%zz%4&", warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_FALSE(o.autoplay);
    EXPECT_FALSE(o.eventLog);
    EXPECT_EQ(o.adListUrl, "http://h/%zz%4");
    EXPECT_EQ(web::percentDecode("a%2"), "a%2");
    EXPECT_EQ(web::percentDecode("%41%62+%"), "Ab %");
    warnings.clear();
    read("", warnings);
    read("?", warnings);
    EXPECT_TRUE(warnings.empty());
}

// Every flag the table keeps out of the browser is skipped there with one warning naming it,
// whether given bare or with a value; the items around it still apply.
TEST(QueryOptions, EveryFlagTheBrowserCannotHonourIsSkippedNamingIt) {
    std::vector<std::string> skipped;
    for (const host::Flag& flag : host::flagTable()) {
        if (flag.hosts & host::kBrowser) continue;
        for (const std::string& item : {std::string(flag.name), std::string(flag.name) + "=x"}) {
            std::vector<std::string> warnings;
            host::Options o = read("seed=3&" + item + "&event-log", warnings);
            ASSERT_EQ(1u, warnings.size()) << item;
            EXPECT_NE(warnings[0].find("--" + std::string(flag.name) + " is not used in the browser"), std::string::npos)
                << warnings[0];
            EXPECT_TRUE(o.eventLog && o.seedGiven) << item;
            EXPECT_FALSE(o.headless || o.help || o.online) << item;
            EXPECT_TRUE(o.scriptPath.empty() && o.dataDir.empty() && o.mediaDir.empty() && o.recordPath.empty() &&
                        o.replayPath.empty())
                << item;
        }
        skipped.push_back(flag.name);
    }
    EXPECT_EQ((std::vector<std::string>{"headless", "script", "fps", "data-dir", "media-dir", "record", "replay",
                                        "online", "help"}),
              skipped);
}

TEST(QueryOptions, TheLogLevelAndTheBoundsOfTheCommandLineApply) {
    std::vector<std::string> warnings;
    host::Options o = read("log-level=debug&window=8192x16&quit-after=0.5", warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(eng::LogLevel::Debug, o.logLevel);
    EXPECT_EQ(8192, o.windowWidth);
    o = read("log-level=loud&window=8193x16&ad-list-url=file%3A%2F%2F%2Fetc%2Fpasswd", warnings);
    ASSERT_EQ(3u, warnings.size());
    EXPECT_NE(warnings[0].find("--log-level takes debug, info, warning or error"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("each from 16 to 8192"), std::string::npos) << warnings[1];
    EXPECT_NE(warnings[2].find("http:// or https://"), std::string::npos) << warnings[2];
    EXPECT_EQ(eng::LogLevel::Info, o.logLevel);
    EXPECT_EQ(0, o.windowWidth);
    EXPECT_TRUE(o.adListUrl.empty());
}
