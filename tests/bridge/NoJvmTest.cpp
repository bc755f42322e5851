// The bridge as the desktop and headless game see it: no Java VM in the process. Every call is a
// `java` event and goes to the platform's services: connectivity and sharing where the host has
// them, else the Java stand-in; without one a query answers false.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HookLayer.h"
#include "bridge/AdDispatch.h"
#include "bridge/Module.h"
#include "bridge/Sharing.h"
#include "desktop/DesktopServices.h"
#include "engine/os/RouteTables.h"
#include "engine/jni/JavaBridge.h"
#include "engine/jni/Utf16.h"
#include "remote/RemoteFlags.h"
#include "host/SharerLink.h"
#include "support/GameWorld.h"
#include "support/ScopedServices.h"

namespace {

// Each test runs against a set of platform services held in services_. install swaps that set, and
// the tests then compare what was recorded (box titles, opened links) with the "java" events the
// world collected.
class NoJvmTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs its calls
        // against a real VM.
        ASSERT_EQ(eng::jni::getJavaVM(), nullptr);
        g_is_Ad_Checked = true;  // the test scenes fetch no remote files
        install(eng::PlatformServices());
    }
    // The installed callbacks hold this fixture's address, so they are taken down while the
    // vectors they write to still exist.
    void TearDown() override { services_.reset(); }
    // These services, with message boxes (their titles) and links recorded.
    void install(eng::PlatformServices services) {
        // Replaced even when the caller brought its own message box, and only the title is kept,
        // so tests compare titles and not texts.
        services.showMessageBox = [this](const std::string& title, const std::string&) { messageBoxes.push_back(title); };
        // Unlike the message box, a link opener the caller brought stays in place. A caller that
        // wants the recording one must leave openLink empty or clear it.
        if (!services.openLink) {
            services.openLink = [this](const std::string& url) {
                openedUrls.push_back(url);
                return true;
            };
        }
        // The old set has to go first. Assigning the new pointer directly would build the new
        // ScopedServices before destroying the old one, and the old one's teardown would then run
        // on top of the new set.
        services_.reset();
        services_ = std::make_unique<ScopedServices>(std::move(services));
    }
    // HookLayer::scene fills in the layer pointer. One frame is run before it is returned, so that
    // a test starts its shares with a scene that has already been through a frame.
    HookLayer* showHookScene() {
        HookLayer* layer = nullptr;
        world.director()->runWithScene(HookLayer::scene(&layer));
        world.frame();
        return layer;
    }

    // Members are destroyed in reverse order, so services_ must stay last: its callbacks write to
    // the two vectors above it.
    GameWorld world;
    std::vector<std::string> messageBoxes;
    std::vector<std::string> openedUrls;
    std::unique_ptr<ScopedServices> services_;
};

}  // namespace

TEST_F(NoJvmTest, CallsAreLoggedAsJavaEventsAndQueriesAnswerFalse) {
    perform_Show_AwardedVideo(AD_FYBER);
    perform_Show_Banner(AD_ADMOB, BANNER_TOP);
    // Strings are logged in quotes with inner quotes escaped: app "1" becomes "app \"1\"". The
    // empty last argument is not dropped here but logged as "".
    perform_Generate_Ad(AD_FYBER, "app \"1\"", "");
    // With nobody to answer, a query falls back to false, yet it still leaves its event line,
    // after those of the calls before it.
    EXPECT_FALSE(Module::Appodeal_Is_Video_Available());
    EXPECT_FALSE(Module::isInternetAvailable());
    EXPECT_EQ(world.eventBodies("java"), (std::vector<std::string>{
                                             "java module/FyberAd showAwardedVideo",
                                             "java module/AdmobModule setBannerVisible true",
                                             "java module/FyberAd init \"app \\\"1\\\"\" \"\"",
                                             "java module/AppodealAd isVideoAvailable",
                                             "java module/Module isInternetAvailable",
                                         }));
}

TEST_F(NoJvmTest, WithoutAConnectivityStandInEveryShareIsRefusedWithTheWarning) {
    HookLayer* layer = showHookScene();
    // The share asks for connectivity first. The default services have no answer, so it gets false
    // and stops there: one message box, no hook on the layer, and no share event after the
    // connectivity one.
    perform_ShareFB("", "text", "");
    EXPECT_EQ(messageBoxes, std::vector<std::string>{"Error"});
    EXPECT_TRUE(layer->hooks.empty());
    EXPECT_EQ(world.eventBodies("java"), std::vector<std::string>{"java module/Module isInternetAvailable"});
}

TEST_F(NoJvmTest, TheStandInsAnswerConnectivityAndReceiveTheShareWithItsDefaults) {
    HookLayer* layer = showHookScene();
    std::vector<std::string> shared;
    eng::PlatformServices services;
    services.isInternetAvailable = [] { return true; };
    services.shareLink = [&shared](const std::string& title, const std::string& text, const std::string& link) {
        shared = {title, text, link};
    };
    // The scene was shown under the default services. Swapping the set afterwards leaves the layer
    // running, so its hooks can still be read below.
    install(services);

    // Only the empty arguments are filled in. The empty title and link get the game's defaults,
    // while the text goes through as given.
    perform_ShareFB("", "I have just scored 3 points", "");
    EXPECT_EQ(shared, (std::vector<std::string>{"Tavrilo Candy", "I have just scored 3 points",
                                                "https://play.google.com/store/apps/details?id=com.Ostrevant.TavriloCandy"}));
    EXPECT_EQ(layer->hooks, std::vector<std::string>{"FB"});
    EXPECT_TRUE(messageBoxes.empty());
    // A call that one of the services handles is logged all the same, with the defaults already
    // filled in, so the event lines do not depend on who answered.
    EXPECT_EQ(world.eventBodies("java"),
              (std::vector<std::string>{"java module/Module isInternetAvailable",
                                        "java module/Module shareFacebook_Link \"Tavrilo Candy\" \"I have just scored 3 "
                                        "points\" \"https://play.google.com/store/apps/details?id=com.Ostrevant.TavriloCandy\""}));
    // These services brought no openLink, so install put the recording one in.
    perform_Open_URL("https://example.org/");
    EXPECT_EQ(openedUrls, std::vector<std::string>{"https://example.org/"});
}

TEST_F(NoJvmTest, AJavaCallStandInReceivesEveryCallWithItsArgumentsAndAnswersQueries) {
    std::vector<std::string> seen;
    eng::PlatformServices services;
    // Writes each call as one line: class path and method, every string in brackets, the flag if
    // there is one, and a final "?" for a query. A banner call thus reads "module/AdmobModule
    // setBannerVisible flag=false".
    services.javaStandIn = [&seen](const eng::JavaCall& call) {
        std::string line = std::string(call.classPath) + " " + call.method;
        for (const std::string& s : call.strings) line += " [" + s + "]";
        // hasFlag tells a call that carries false from one that carries no flag at all.
        if (call.hasFlag) line += call.flag ? " flag=true" : " flag=false";
        if (call.query) line += " ?";
        seen.push_back(line);
        return true;  // also for void calls, where the answer means nothing
    };
    install(services);

    perform_Generate_Ad(AD_FYBER, "app", "");
    perform_Generate_Ad(AD_NATIVEX, "\xff", "");
    Module::admob_Show_Ad_Banner(false);
    EXPECT_TRUE(Module::Fyber_Is_Interstitial_Available());
    EXPECT_FALSE(Module::supersonic_Is_Interstitial_Available()) << "answers false without any Java call";
    EXPECT_TRUE(Module::isInternetAvailable()) << "with no connectivity stand-in the query is the stand-in's";
    Module::FB_Share_Photo("a", "b", "c");
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "module/FyberAd init [app] []",
                        "module/NativeX init [\xff]",
                        "module/AdmobModule setBannerVisible flag=false",
                        "module/FyberAd isInterstitialAvailable ?",
                        "module/Module isInternetAvailable ?",
                        "module/Module shareFacebook_Photo [a] [b] [c]",
                    }));
    // The event lines are those of a bridge without a stand-in.
    EXPECT_EQ(world.eventBodies("java"), (std::vector<std::string>{
                                             "java module/FyberAd init \"app\" \"\"",
                                             "java module/NativeX init \"\xef\xbf\xbd\"",
                                             "java module/AdmobModule setBannerVisible false",
                                             "java module/FyberAd isInterstitialAvailable",
                                             "java module/Module isInternetAvailable",
                                             "java module/Module shareFacebook_Photo \"a\" \"b\" \"c\"",
                                         }));

    // The connectivity and share stand-ins come first; the call stand-in sees neither.
    seen.clear();
    services.isInternetAvailable = [] { return false; };
    services.shareLink = [](const std::string&, const std::string&, const std::string&) {};
    install(services);
    EXPECT_FALSE(Module::isInternetAvailable());
    Module::FB_Share("t", "x", "l");
    EXPECT_TRUE(seen.empty());
}

TEST_F(NoJvmTest, DesktopSharesThroughTheWebSharerWithTheLinkEncoded) {
    // Starts from the real desktop set so that its own shareLink is under test. The assertions
    // come before two of its members are replaced, because afterwards they would say nothing about
    // the desktop.
    eng::PlatformServices services = desktop::desktopServices();
    // The desktop's own connectivity answer depends on the machine; give it a connection, and keep
    // the links here.
    ASSERT_TRUE(services.isInternetAvailable);
    ASSERT_TRUE(services.shareLink);
    ASSERT_TRUE(services.openLink);
    services.isInternetAvailable = [] { return true; };
    // Clearing it makes install supply the recorder. The test then passes only if the desktop's
    // shareLink opens its address through the installed services.
    services.openLink = nullptr;
    install(services);
    perform_ShareFB("", "text", "");
    // The empty link becomes the store address, which travels as one query value: ":" turns into
    // %3A, "/" into %2F, "?" into %3F and "=" into %3D, while dots stay. The share text is not
    // part of the address.
    EXPECT_EQ(openedUrls, std::vector<std::string>{
                              "https://www.facebook.com/sharer/sharer.php?u=https%3A%2F%2Fplay.google.com%2Fstore%2Fapps%"
                              "2Fdetails%3Fid%3Dcom.Ostrevant.TavriloCandy"});
}

TEST_F(NoJvmTest, DesktopConnectivityCheckAnswersFromTheKernelTables) {
    install(desktop::desktopServices());
    // Whatever this machine's network is, the bridge's answer is the desktop check's answer.
    EXPECT_EQ(isInternetAvailable(), desktop::hasNetworkConnection());
}

TEST(DesktopServices, DefaultRouteInterfacesFromTheRouteTables) {
    // The IPv4 table starts with this heading line, which must not be taken for a route. The IPv6
    // table has none.
    const std::string ipv4Header =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    // An all-zero destination on lo looks like a default route but leads nowhere. It is used alone
    // and after a real route, and must add nothing in either place.
    const std::string v6Unreachable =
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200 lo\n";
    struct Case {
        const char* what;
        std::string ipv4, ipv6;
        std::vector<std::string> expected;
    };
    // In the IPv4 rows a default route has both Destination and Mask zero; the flags then decide.
    // 0003 counts, 0002 is a route that is down, and 0201 is one that rejects. An interface found
    // in both tables is listed once, and malformed or empty text gives an empty list.
    const Case cases[] = {
        {"ipv4 default route", ipv4Header + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n" +
                                   "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
         "", {"eth0"}},
        {"only a local subnet", ipv4Header + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", "", {}},
        {"default route that is down", ipv4Header + "wlan0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", "",
         {}},
        {"rejecting default route", ipv4Header + "eth0\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n", "", {}},
        {"loopback only", ipv4Header + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", v6Unreachable, {}},
        {"ipv6 default route",
         ipv4Header,
         "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
         "fe800000000000000000000000000001 00000400 00000002 00000000 00450003 wlp2s0\n" +
             v6Unreachable,
         {"wlp2s0"}},
        {"both families, one interface", ipv4Header + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
         "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
         "fe800000000000000000000000000001 00000400 00000002 00000000 00000003 eth0\n",
         {"eth0"}},
        {"garbage", "not a table\n\n\t\t\n", "zz\n", {}},
        {"empty", "", "", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eng::os::defaultRouteInterfaces(c.ipv4, c.ipv6), c.expected) << c.what;
    }
}

TEST(DesktopServices, UrlEncodingKeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(host::urlEncode(""), "");
    EXPECT_EQ(host::urlEncode("AZaz09-._~"), "AZaz09-._~");
    // A space becomes %20 and not "+", so a real plus has to be encoded as well, as %2B. The
    // percent sign itself becomes %25.
    EXPECT_EQ(host::urlEncode("a b&c=d/e?f#g+h%"), "a%20b%26c%3Dd%2Fe%3Ff%23g%2Bh%25");
    // Encoding works byte by byte: a two-byte UTF-8 letter gives two escapes, and a newline keeps
    // its leading zero as %0A.
    EXPECT_EQ(host::urlEncode("\xc3\xa9\n"), "%C3%A9%0A");
}

TEST(Utf16, ValidTextRoundTripsAndLoneSurrogatesBecomeReplacementCharacters) {
    // The samples cover UTF-8 sequences of one to four bytes; the four-byte ones need surrogate
    // pairs in UTF-16. The string with a NUL is built with its length, 6, because a plain literal
    // would end at the NUL. The last sample holds U+FFFF and U+10FFFF, on either side of the range
    // that needs pairs.
    const std::string samples[] = {"", "plain", "Caf\xc3\xa9", "\xe7\xb3\x96\xe6\x9e\x9c",
                                   "\xf0\x9f\x8d\xac\xf0\x9f\x8d\xad", std::string("nul\0in", 6),
                                   "\xef\xbf\xbf\xf4\x8f\xbf\xbf"};
    for (const std::string& s : samples) {
        EXPECT_EQ(eng::jni::utf16ToUtf8(eng::jni::utf8ToUtf16(s)), s);
    }
    EXPECT_EQ(eng::jni::utf8ToUtf16("\xf4\x8f\xbf\xbf"), std::u16string(u"\U0010FFFF"));
    EXPECT_EQ(eng::jni::utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");
    // Only the unpaired low surrogate is replaced and the letter after it survives. The expected
    // literal is in two pieces because an "a" directly after \xbd would be read as another hex
    // digit.
    EXPECT_EQ(eng::jni::utf16ToUtf8(std::u16string{char16_t(0xDC00), u'a'}), "\xef\xbf\xbd" "a");
}
