#pragma once
// The road of a value from the remote ad list to where the game uses it, as it happens on a
// phone: the first launch shows the intro, whose entrance fetches the ad configuration and then
// the ad list from a loopback HTTP server (real downloader, real appliers, real settings store);
// the menu then offers the stored link in its gun panel; the next launch (same store, a fresh
// process state) has the intro start the ad networks with the stored ids.
// Test thread = game thread; the downloads run on the downloader's worker.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "GameFlow.h"
#include "bridge/AdFlags.h"
#include "engine/net/Downloader.h"
#include "engine/storage/Settings.h"
#include "remote/RemoteEndpoints.h"
#include "remote/RemoteFlags.h"
#include "support/LoopbackHttpServer.h"

class RemoteRoad {
public:
    static constexpr const char* kConfigurePath = "/config/main/Ad_Configure_Android.xml";
    static constexpr const char* kListPath = "/OT_MorbeloCandy_Ad_Android.xml";

    RemoteRoad() {
        g_is_Ad_Configure_Checked = false;
        g_is_Ad_Checked = false;
        g_is_ad_enable = true;
        setRemoteEndpoints(server.url(kConfigurePath), server.url(kListPath));
        server.setRoute(kConfigurePath, tc_test::HttpReply::ok("<Games><Game_06>Yes</Game_06></Games>"));
    }
    ~RemoteRoad() {
        eng::Director::reset();  // layers and their downloaders go before the server
        setRemoteEndpoints(kDefault_URL_Ad_Configure, kDefault_URL_Ad);
        g_is_Ad_Checked = true;
        g_is_ad_enable = true;
    }

    void serveList(const std::string& xml) { server.setRoute(kListPath, tc_test::HttpReply::ok(xml)); }

    // Steps frames (1 ms of wall time apart, so the worker gets to run) until done() holds or
    // wallSeconds have gone by.
    template <typename Pred>
    bool stepUntil(Pred done, double wallSeconds = 15) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            flow.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // The intro, both downloads, the menu's entrance.
    Scene_MainMenu* firstLaunch() {
        flow.startIntro();
        EXPECT_TRUE(stepUntil([&] { return g_is_Ad_Checked && flow.scenes("Scene_MainMenu") > 0; }))
            << "the remote checks or the menu never finished";
        EXPECT_TRUE(stepUntil([] { return eng::Downloader::activeTransferCount() == 0; }));
        return Scene_MainMenu::instance;
    }

    // On the bare menu: MORE CANDY, the free-candy row of the hero panel, then the last row of the
    // gun panel (the link of the ad list).
    void tapLinkRow() {
        Scene_MainMenu* menu = Scene_MainMenu::instance;
        ASSERT_NE(menu, nullptr);
        flow.tap(GameFlow::centre(menu->getMoreCandyLabel()));
        ASSERT_TRUE(menu->isHeroShown());
        flow.tap(GameFlow::centre(menu->getHeroRows().at(Scene_MainMenu::HERO_COUNT)));
        ASSERT_TRUE(menu->isGunShown());
        flow.tap(GameFlow::centre(menu->getGunRows().at(Scene_MainMenu::GUN_ROW_COUNT - 1)));
    }

    // A new start of the app on the same store: fresh director and flags, the store reopened, the
    // intro run until it has made its network calls. The event log starts empty. Nothing is fetched.
    void nextLaunch() {
        eng::Director::reset();
        eng::Settings::close();
        ASSERT_TRUE(eng::Settings::open(flow.world.dataDir().path()));
        g_is_Ad_Configure_Checked = true;
        g_is_Ad_Checked = true;
        g_is_ad_enable = true;
        flow.world.clearEvents();
        flow.world.loadSheets();
        flow.startIntro();
        flow.seconds(1.0);
    }

    GameFlow flow;
    tc_test::LoopbackHttpServer server;
};
