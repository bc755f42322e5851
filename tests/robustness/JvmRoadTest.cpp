// Odd ids from the remote ad list on a real JVM: downloaded, applied and stored on the first
// launch, then handed by the next launch's intro to the ad networks' Java classes. Java receives
// each id whole, as UTF-16: characters outside the BMP as surrogate pairs, bytes that are no valid
// UTF-8 as U+FFFD, an embedded NUL as U+0000; -Xcheck:jni sees nothing wrong on the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JvmFixture.h"
#include "RemoteRoad.h"

namespace {

struct IdCase {
    const char* what;
    std::string xml;      // the NativeX element's content in the file ("" = stored directly)
    std::string stored;   // the bytes in the store
    std::u16string java;  // what the NativeX class receives
};

std::vector<IdCase> idCases() {
    return {
        {"plain", "nx-1", "nx-1", u"nx-1"},
        {"1 MB", std::string(1000 * 1000, 'n'), std::string(1000 * 1000, 'n'), std::u16string(1000 * 1000, u'n')},
        {"outside the BMP", "nx-\xf0\x9f\x8d\xac-&#x1D11E;", "nx-\xf0\x9f\x8d\xac-\xf0\x9d\x84\x9e",
         u"nx-\U0001F36C-\U0001D11E"},
        {"invalid UTF-8", "nx-\xff\xfe\xc0\xaf-end", "nx-\xff\xfe\xc0\xaf-end", u"nx-\ufffd\ufffd\ufffd\ufffd-end"},
        {"encoded surrogate", "nx-&#xD83C;", "nx-\xed\xa0\xbc", u"nx-\ufffd\ufffd\ufffd"},
        {"modified-UTF-8 NUL bytes", "nx-\xc0\x80-end", "nx-\xc0\x80-end", u"nx-\ufffd\ufffd-end"},
        // No XML file can carry a NUL; a store written another way (an older build, a script) can.
        {"embedded NUL in the store", "", std::string("nx\0tail", 7), std::u16string(u"nx\0tail", 7)},
    };
}

TEST_F(JvmTest, OddIdsReachTheNetworksJavaClassesWhole) {
    for (const IdCase& c : idCases()) {
        SCOPED_TRACE(c.what);
        RemoteRoad road;
        ASSERT_TRUE(road.server.ok());
        if (c.xml.empty()) {
            eng::Settings::setString("Ad_Native_X", c.stored);
            road.serveList("<Ads/>");
        } else {
            road.serveList("<Ads><NativeX>" + c.xml + "</NativeX></Ads>");
        }
        road.firstLaunch();
        EXPECT_EQ(eng::Settings::getString("Ad_Native_X"), c.stored);
        const std::u16string expected = javaCall(u"NativeX init", {c.java});
        bool startedAtOnce = false;
        for (const std::u16string& call : callsOf(u"NativeX init")) startedAtOnce = startedAtOnce || call == expected;
        EXPECT_TRUE(startedAtOnce) << "the first launch starts NativeX with the id";

        road.nextLaunch();
        EXPECT_EQ(callsOf(u"NativeX init"), std::vector<std::u16string>{expected});
    }
}

}  // namespace
