// Hostile and odd values in the remote ad list, followed from the download to every place the
// game uses them: the settings store, the network start made at once by the applier, the intro's
// network starts on the next launch (perform_Generate_Ad, here as the bridge's `java` events; the
// same road on a real JVM is in JvmRoadTest.cpp) and the menu's link row (perform_Open_URL).
// Ids are kept and passed on byte for byte; a link reaches the system only when it is a plain
// http(s) URL of at most eng::Device::kMaxLinkBytes without control characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RemoteRoad.h"
#include "bridge/Sharing.h"
#include "engine/base/Log.h"
#include "engine/platform/Application.h"

namespace {

using eng::EventLog;

struct ValueCase {
    const char* what;
    std::string idXml;     // the NativeX element's content as written in the file
    std::string storedId;  // what the store then holds
    std::string urlXml;    // the url element's content
    std::string storedUrl;
    bool opened;           // the link row hands the link to the system
    std::string javaId = "";  // what Java receives, in UTF-8, when not the stored id: each byte
                              // that is no valid UTF-8 becomes U+FFFD on the way
    const std::string& idForJava() const { return javaId.empty() ? storedId : javaId; }
};

std::string replacementCharacters(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "\xef\xbf\xbd";
    return out;
}

std::vector<ValueCase> valueCases() {
    const std::string longId(1000 * 1000, 'n');
    const std::string longLink = "https://example.org/" + std::string(1000 * 1000 - 20, 'a');
    const std::string maxLink = "https://example.org/" + std::string(eng::Device::kMaxLinkBytes - 20, 'b');
    return {
        {"javascript: link", "nx-1", "nx-1", "javascript:alert(document.cookie)", "javascript:alert(document.cookie)", false},
        {"file: link", "nx-1", "nx-1", "file:///data/data/com.Ostrevant.TavriloCandy/shared_prefs/x.xml",
         "file:///data/data/com.Ostrevant.TavriloCandy/shared_prefs/x.xml", false},
        {"intent: link", "nx-1", "nx-1", "intent://scan/#Intent;scheme=zxing;package=com.example.evil;end",
         "intent://scan/#Intent;scheme=zxing;package=com.example.evil;end", false},
        {"scheme-relative link", "nx-1", "nx-1", "//example.org/offer", "//example.org/offer", false},
        {"link with a line break (character reference)", "nx-1", "nx-1", "https://example.org/a&#10;Set-Cookie: x",
         "https://example.org/a\nSet-Cookie: x", false},
        {"link with a tab", "nx-1", "nx-1", "https://example.org/\tb", "https://example.org/\tb", false},
        {"1 MB id", longId, longId, "https://example.org/more", "https://example.org/more", true},
        {"1 MB link", "nx-1", "nx-1", longLink, longLink, false},
        {"link of the longest length opened", "nx-1", "nx-1", maxLink, maxLink, true},
        {"link one byte longer", "nx-1", "nx-1", maxLink + "b", maxLink + "b", false},
        {"invalid UTF-8", "nx-\xff\xfe\xc0\xaf-end", "nx-\xff\xfe\xc0\xaf-end", "https://example.org/\xff\xfe",
         "https://example.org/\xff\xfe", true, "nx-" + replacementCharacters(4) + "-end"},
        {"encoded surrogate and code point past U+10FFFF", "nx-&#xD800;&#x110000;", "nx-\xed\xa0\x80\xf4\x90\x80\x80",
         "https://example.org/", "https://example.org/", true, "nx-" + replacementCharacters(7)},
        {"outside the BMP, raw", "nx-\xf0\x9f\x8d\xac-\xf0\x9d\x84\x9e", "nx-\xf0\x9f\x8d\xac-\xf0\x9d\x84\x9e",
         "https://example.org/\xf0\x9f\x8d\xac", "https://example.org/\xf0\x9f\x8d\xac", true},
        {"outside the BMP, character references", "nx-&#x1F36C;", "nx-\xf0\x9f\x8d\xac", "https://example.org/&#x1F36C;",
         "https://example.org/\xf0\x9f\x8d\xac", true},
        // XML allows no NUL; a character reference to one ends the value there.
        {"embedded NUL as a character reference", "nx-&#0;-tail", "nx-", "https://example.org/&#0;.evil.example",
         "https://example.org/", true},
        {"quotes and markup, escaped", "&quot;nx&quot; &lt;b&gt; &amp;", "\"nx\" <b> &", "https://example.org/?a=1&amp;b=2",
         "https://example.org/?a=1&b=2", true},
    };
}

std::string javaNativeXInit(const std::string& id) { return "java module/NativeX init " + EventLog::quote(id); }

TEST(RemoteValues, EachValueReachesTheStoreTheNetworksAndTheLinkRowAsItShould) {
    for (const ValueCase& c : valueCases()) {
        SCOPED_TRACE(c.what);
        RemoteRoad road;
        ASSERT_TRUE(road.server.ok());
        road.serveList("<Ads><NativeX>" + c.idXml + "</NativeX><url>" + c.urlXml + "</url></Ads>");

        road.firstLaunch();
        EXPECT_EQ(eng::Settings::getString("Ad_Native_X"), c.storedId);
        EXPECT_EQ(eng::Settings::getString("Ad_Url"), c.storedUrl);
        EXPECT_GE(road.flow.count(javaNativeXInit(c.idForJava())), 1) << "the applier starts the new id at once";

        road.flow.world.clearEvents();
        road.tapLinkRow();
        const std::vector<std::string> opened = road.flow.world.eventBodies("openurl");
        if (c.opened) {
            EXPECT_EQ(road.flow.links, std::vector<std::string>{c.storedUrl});
            EXPECT_EQ(opened.size(), 1u);
        } else {
            EXPECT_TRUE(road.flow.links.empty());
            EXPECT_TRUE(opened.empty());
        }
        EXPECT_TRUE(road.flow.messages.empty()) << "a refused link shows no warning";

        road.nextLaunch();
        EXPECT_EQ(road.flow.world.eventBodies("java"),
                  (std::vector<std::string>{javaNativeXInit(c.idForJava()), "java module/StartApp init \"\"",
                                            "java module/TrialPayAd init \"\"", "java module/FyberAd init \"\" \"\""}));
    }
}

// Files whose bytes make the whole list unreadable (XML allows no raw NUL): nothing of them is
// stored or started, and the values of an earlier run stay in use.
TEST(RemoteValues, AListThatDoesNotParseLeavesTheEarlierValuesInUse) {
    const std::vector<std::pair<const char*, std::string>> files = {
        {"raw NUL inside a value", std::string("<Ads><NativeX>nx-\0-new</NativeX></Ads>", 38)},
        {"cut off inside a value", "<Ads><NativeX>nx-ne"},
        {"mismatched end tag", "<Ads><NativeX>nx-new</Native></Ads>"},
        {"UTF-16 announced, UTF-8 given", "\xff\xfe<Ads><NativeX>nx-new</NativeX></Ads>"},
    };
    for (const auto& [what, xml] : files) {
        SCOPED_TRACE(what);
        RemoteRoad road;
        ASSERT_TRUE(road.server.ok());
        eng::Settings::setString("Ad_Native_X", "nx-earlier");
        eng::Settings::setString("Ad_Url", "https://earlier.example/");
        road.flow.world.clearEvents();
        road.serveList(xml);
        road.firstLaunch();
        EXPECT_EQ(eng::Settings::getString("Ad_Native_X"), "nx-earlier");
        EXPECT_EQ(eng::Settings::getString("Ad_Url"), "https://earlier.example/");
        for (const std::string& e : road.flow.world.eventBodies("set")) {
            EXPECT_EQ(e.find("Ad_"), std::string::npos) << e;
        }
        road.nextLaunch();
        EXPECT_EQ(road.flow.world.eventBodies("java").at(0), javaNativeXInit("nx-earlier"));
    }
}

// Entities declared in the file, a file path among them, are never expanded: the parser reads no
// file and no entity grows the text; the reference is kept as written.
TEST(RemoteValues, EntitiesDeclaredInTheListAreNeverExpanded) {
    RemoteRoad road;
    ASSERT_TRUE(road.server.ok());
    road.serveList(
        "<!DOCTYPE Ads [<!ENTITY file SYSTEM \"file:///etc/passwd\"><!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
        "<Ads><NativeX>&file;</NativeX><StartApp>&c;</StartApp><url>https://example.org/&file;</url></Ads>");
    road.firstLaunch();
    EXPECT_EQ(eng::Settings::getString("Ad_Native_X"), "&file;");
    EXPECT_EQ(eng::Settings::getString("Ad_StartApp"), "&c;");
    EXPECT_EQ(eng::Settings::getString("Ad_Url"), "https://example.org/&file;");
}

}  // namespace
