// Server faults the game meets on its real road (intro, menu, run) rather than at the downloader
// alone: a certificate no one trusts, redirects the downloader must refuse, and a server that
// holds its answer while the player goes on playing. Each failed file counts as done for the
// process and changes nothing stored; a slow one never holds up a frame. (Status codes, cut and
// oversized bodies are tried in tests/remote and tests/engine_net.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RemoteRoad.h"
#if TC_TEST_TLS
#include "LoopbackTlsServer.h"
#endif

namespace {

using tc_test::HttpReply;

const char* const kList = "<Ads><NativeX>nx-new</NativeX><url>https://example.org/new</url></Ads>";

#if TC_TEST_TLS
TEST(ServerFaults, AnUntrustedCertificateIsAFailedDownload) {
    for (bool listOverTls : {false, true}) {
        SCOPED_TRACE(listOverTls ? "ad list behind the certificate" : "ad configuration behind the certificate");
        RemoteRoad road;
        testnet::LoopbackTlsServer tls;
        ASSERT_TRUE(road.server.ok());
        ASSERT_TRUE(tls.start());
        eng::Settings::setString("Ad_Native_X", "nx-earlier");
        road.serveList(kList);
        if (listOverTls) {
            setRemoteEndpoints(road.server.url(RemoteRoad::kConfigurePath), tls.url(RemoteRoad::kListPath));
        } else {
            setRemoteEndpoints(tls.url("/Ad_Configure_Android.xml"), road.server.url(RemoteRoad::kListPath));
        }
        road.firstLaunch();
        EXPECT_TRUE(g_is_Ad_Configure_Checked);
        EXPECT_TRUE(g_is_Ad_Checked);
        EXPECT_GE(tls.connections(), 1);
        EXPECT_EQ(tls.requests(), 0) << "nothing may be asked over an unverified connection";
        // A failed configuration still leads to the list; a failed list changes nothing.
        EXPECT_EQ(eng::Settings::getString("Ad_Native_X"), listOverTls ? "nx-earlier" : "nx-new");
        EXPECT_EQ(road.flow.count(" fail"), 1);
        tls.stop();
    }
}
#endif

TEST(ServerFaults, RedirectsTheDownloaderRefusesCountAsFailedDownloads) {
    const std::vector<std::pair<const char*, HttpReply>> faults = {
        {"to javascript:", HttpReply::redirect("javascript:alert(1)")},
        {"to a local file", HttpReply::redirect("file:///etc/passwd")},
        {"to an intent:", HttpReply::redirect("intent://x#Intent;end")},
        {"in a loop", HttpReply::redirect(RemoteRoad::kConfigurePath)},
        {"without a location", [] { HttpReply r = HttpReply::error(302); return r; }()},
    };
    for (const auto& [what, reply] : faults) {
        SCOPED_TRACE(what);
        RemoteRoad road;
        ASSERT_TRUE(road.server.ok());
        road.server.setRoute(RemoteRoad::kConfigurePath, reply);
        road.serveList(kList);
        road.firstLaunch();
        EXPECT_EQ(road.flow.world.eventBodies("download"),
                  (std::vector<std::string>{"download " + road.server.url(RemoteRoad::kConfigurePath) + " fail",
                                            "download " + road.server.url(RemoteRoad::kListPath) + " ok"}));
        EXPECT_EQ(eng::Settings::getString("Ad_Native_X"), "nx-new");
        EXPECT_TRUE(road.flow.world.eventBodies("openurl").empty());
    }
}

// The server takes the request and answers only when the test lets it, long after: meanwhile the
// player goes from the intro to the menu, plays a run to its panel and goes home. Every frame
// runs, each scene change hands the check on, and the answer, once given, is applied on the menu.
TEST(ServerFaults, ASlowServerNeverHoldsUpTheGame) {
    RemoteRoad road;
    ASSERT_TRUE(road.server.ok());
    road.server.setRoute(RemoteRoad::kConfigurePath,
                         HttpReply::ok("<Games><Game_06>Yes</Game_06></Games>").hold());
    road.serveList(kList);
    GameFlow& f = road.flow;
    f.startIntro();
    ASSERT_TRUE(road.server.waitForRequests(RemoteRoad::kConfigurePath, 1, 5000));
    ASSERT_TRUE(f.stepUntilScene("Scene_MainMenu"));
    f.reachGame();
    f.endRunAtTheBottom();
    f.tap(GameFlow::homeButton());
    ASSERT_TRUE(f.stepUntilScene("Scene_MainMenu", 2));
    EXPECT_FALSE(g_is_Ad_Configure_Checked);
    // Each scene that entered asked again and dropped its request when it left; nothing arrived.
    EXPECT_TRUE(road.flow.world.eventBodies("download").empty());
    EXPECT_EQ(road.server.requestCount(RemoteRoad::kListPath), 0);

    road.server.release(RemoteRoad::kConfigurePath);
    ASSERT_TRUE(road.stepUntil([] { return g_is_Ad_Checked; }));
    EXPECT_EQ(eng::Settings::getString("Ad_Native_X"), "nx-new");
    EXPECT_EQ(road.server.requestCount(RemoteRoad::kListPath), 1);
    EXPECT_EQ(road.flow.world.eventBodies("download").size(), 2u) << "only the menu's downloads were delivered";
    // And the menu on screen still answers.
    f.tap(GameFlow::centre(Scene_MainMenu::instance->getMoreCandyLabel()));
    EXPECT_TRUE(Scene_MainMenu::instance->isHeroShown());
}

}  // namespace
