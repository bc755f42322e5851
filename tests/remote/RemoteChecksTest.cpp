// The remote checks end to end inside one process: real layers run as scenes, the real downloader
// against a loopback HTTP server, frames stepped with a virtual dt while the transfers run on the
// downloader's thread.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge/AdFlags.h"
#include "engine/net/Downloader.h"
#include "framework/LayerAll.h"
#include "remote/RemoteEndpoints.h"
#include "remote/RemoteFlags.h"
#include "support/GameWorld.h"
#include "support/LoopbackHttpServer.h"

namespace {

using tc_test::HttpReply;
using tc_test::LoopbackHttpServer;

const char* const kConfigurePath = "/config/main/Ad_Configure_Android.xml";
const char* const kListPath = "/OT_MorbeloCandy_Ad_Android.xml";

const char* const kConfigureOn = "<Games><Game_01>No</Game_01><Game_06>Yes</Game_06></Games>";
const char* const kConfigureOff = "<Games><Game_06>No</Game_06></Games>";
const char* const kList =
    "<Ads><NativeX>nx-1</NativeX><FyberST>fy-key</FyberST><Fyber>fy-app</Fyber>"
    "<url>https://tavrilo-studio.example/more</url><enable>yes</enable></Ads>";

// The smallest scene: one LayerAll that counts its entries.
class ProbeLayer : public LayerAll {
public:
    ProbeLayer() = default;
    static eng::Scene* createScene(ProbeLayer** layerOut = nullptr) {
        eng::Scene* scene = eng::Scene::create();
        ProbeLayer* layer = eng::createAutoreleased<ProbeLayer>();
        scene->addChild(layer);
        if (layerOut) *layerOut = layer;
        return scene;
    }
    void BackButtonClick() override {}
    void customTransitionDidFinish() override { ++entries; }
    int entries = 0;
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// One fresh process state per scenario: world (director, store, writable dir, event log), server,
// endpoints on the server and the process-wide flags as at start.
class Scenario {
public:
    Scenario() {
        g_is_Ad_Configure_Checked = false;
        g_is_Ad_Checked = false;
        g_is_ad_enable = true;
        setRemoteEndpoints(server.url(kConfigurePath), server.url(kListPath));
    }
    ~Scenario() {
        eng::Director::reset();  // destroys the layers and with them their downloaders
        setRemoteEndpoints(kDefault_URL_Ad_Configure, kDefault_URL_Ad);
    }

    // Runs a new probe scene: the first one directly, later ones through the layer on screen with
    // a 0.5 s fade, as the game's scenes change.
    ProbeLayer* enterScene() {
        ProbeLayer* layer = nullptr;
        eng::Scene* scene = ProbeLayer::createScene(&layer);
        if (!current) {
            world.director()->runWithScene(scene);
        } else {
            current->replaceScene_Fade(scene, eng::Color3B::WHITE, 0.5f);
        }
        current = layer;
        return layer;
    }
    ProbeLayer* enterSceneAndWait() {
        ProbeLayer* layer = enterScene();
        EXPECT_TRUE(stepUntil([&] { return layer->entries == 1; }));
        return layer;
    }

    // Steps frames until done() holds or wallSeconds of real time have gone by.
    template <typename Pred>
    bool stepUntil(Pred done, double wallSeconds = 10) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            world.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool stepUntilIdle() {
        return stepUntil([] { return eng::Downloader::activeTransferCount() == 0; });
    }

    std::string file(const char* name) const { return world.dataDir().file(name); }
    std::vector<std::string> downloads() const { return world.eventBodies("download"); }
    std::vector<std::string> sets() const { return world.eventBodies("set"); }
    std::string configureUrl() const { return server.url(kConfigurePath); }
    std::string listUrl() const { return server.url(kListPath); }

    GameWorld world;
    LoopbackHttpServer server;
    ProbeLayer* current = nullptr;
};

TEST(RemoteChecks, BothFilesArriveWhileOneLayerStays) {
    Scenario s;
    ASSERT_TRUE(s.server.ok());
    s.server.setRoute(kConfigurePath, HttpReply::ok(kConfigureOn));
    s.server.setRoute(kListPath, HttpReply::ok(kList));
    g_is_ad_enable = false;

    ProbeLayer* layer = s.enterScene();
    // Frame by frame: the list must be under way right after the frame in which the
    // configuration's handler ran, with no other scene entry in between.
    bool sawHandlerFrame = false;
    ASSERT_TRUE(s.stepUntil([&] {
        if (g_is_Ad_Configure_Checked && !sawHandlerFrame) {
            sawHandlerFrame = true;
            EXPECT_FALSE(g_is_Ad_Checked);
            EXPECT_EQ(eng::Downloader::activeTransferCount(), 1u);
        }
        return g_is_Ad_Checked;
    }));
    EXPECT_EQ(layer->entries, 1);
    EXPECT_EQ(s.world.director()->getRunningScene(), layer->getParent());
    EXPECT_EQ(s.downloads(), (std::vector<std::string>{"download " + s.configureUrl() + " ok",
                                                       "download " + s.listUrl() + " ok"}));
    EXPECT_EQ(s.server.requestLog(), (std::vector<std::string>{kConfigurePath, kListPath}));
    EXPECT_EQ(readAll(s.file("Game_Ad_Configure.xml")), kConfigureOn);
    EXPECT_EQ(readAll(s.file("Game_Ad.xml")), kList);

    // The list was applied: ids stored, the new networks started through the bridge.
    EXPECT_EQ(eng::Settings::getString("Ad_Native_X"), "nx-1");
    EXPECT_EQ(eng::Settings::getString("Ad_Fyber"), "fy-app");
    EXPECT_EQ(eng::Settings::getString("Ad_Fyber_ST"), "fy-key");
    EXPECT_EQ(eng::Settings::getString("Ad_Url"), "https://tavrilo-studio.example/more");
    EXPECT_TRUE(g_is_ad_enable);
    int nativeXInits = 0, fyberInits = 0;
    for (const std::string& line : s.world.eventBodies("java")) {
        if (line.find("module/NativeX") != std::string::npos && line.find("\"nx-1\"") != std::string::npos) ++nativeXInits;
        if (line.find("module/FyberAd") != std::string::npos &&
            line.find("\"fy-app\" \"fy-key\"") != std::string::npos) ++fyberInits;
    }
    EXPECT_EQ(nativeXInits, 1);
    EXPECT_EQ(fyberInits, 1);

    // Done for this process: later scene entries fetch nothing.
    s.enterSceneAndWait();
    s.world.seconds(0.5);
    EXPECT_EQ(eng::Downloader::activeTransferCount(), 0u);
    EXPECT_EQ(s.server.requestLog().size(), 2u);
}

TEST(RemoteChecks, ConfigurationSwitchingAdsOffFetchesNoList) {
    Scenario s;
    ASSERT_TRUE(s.server.ok());
    s.server.setRoute(kConfigurePath, HttpReply::ok(kConfigureOff));
    s.server.setRoute(kListPath, HttpReply::ok(kList));
    eng::Settings::setString("Ad_Native_X", "nx-old");

    s.enterScene();
    ASSERT_TRUE(s.stepUntil([] { return g_is_Ad_Configure_Checked; }));
    EXPECT_TRUE(g_is_Ad_Checked);
    EXPECT_EQ(eng::Downloader::activeTransferCount(), 0u);
    EXPECT_EQ(eng::Settings::getString("Ad_Native_X"), "");

    s.enterSceneAndWait();
    s.world.seconds(0.5);
    EXPECT_EQ(s.server.requestLog(), (std::vector<std::string>{kConfigurePath}));
}

TEST(RemoteChecks, LayerLeavingBeforeTheConfigurationArrivesHandsTheCheckToTheNextScene) {
    Scenario s;
    ASSERT_TRUE(s.server.ok());
    s.server.setRoute(kConfigurePath, HttpReply::ok(kConfigureOn).hold());
    s.server.setRoute(kListPath, HttpReply::ok(kList));

    s.enterSceneAndWait();
    ASSERT_TRUE(s.server.waitForRequests(kConfigurePath, 1, 5000));

    // Leave while the configuration is still on its way, then let the server answer it.
    ProbeLayer* next = s.enterScene();
    s.server.release(kConfigurePath);
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        s.world.frame();
    }
    EXPECT_EQ(next->entries, 0);  // still in the fade
    EXPECT_FALSE(g_is_Ad_Configure_Checked) << "the dropped download's handler ran";

    // The next scene's entry starts the configuration again, and then the list.
    ASSERT_TRUE(s.stepUntil([] { return g_is_Ad_Checked; }));
    EXPECT_EQ(next->entries, 1);
    EXPECT_EQ(s.server.requestLog(), (std::vector<std::string>{kConfigurePath, kConfigurePath, kListPath}));
    EXPECT_EQ(s.downloads(), (std::vector<std::string>{"download " + s.configureUrl() + " ok",
                                                       "download " + s.listUrl() + " ok"}));
    EXPECT_EQ(eng::Settings::getString("Ad_Native_X"), "nx-1");
}

TEST(RemoteChecks, LayerLeavingBeforeTheListArrivesHandsTheListToTheNextScene) {
    Scenario s;
    ASSERT_TRUE(s.server.ok());
    s.server.setRoute(kConfigurePath, HttpReply::ok(kConfigureOn));
    s.server.setRoute(kListPath, HttpReply::ok(kList).hold());

    s.enterSceneAndWait();
    ASSERT_TRUE(s.stepUntil([] { return g_is_Ad_Configure_Checked; }));
    ASSERT_TRUE(s.server.waitForRequests(kListPath, 1, 5000));

    ProbeLayer* next = s.enterScene();
    s.server.release(kListPath);
    ASSERT_TRUE(s.stepUntil([] { return g_is_Ad_Checked; }));
    EXPECT_EQ(next->entries, 1);
    // The configuration is not fetched again; only the list is.
    EXPECT_EQ(s.server.requestLog(), (std::vector<std::string>{kConfigurePath, kListPath, kListPath}));
    EXPECT_EQ(eng::Settings::getString("Ad_Native_X"), "nx-1");
}

// Every way a download can fail on the server's side. Each is a failed download: the file left
// by an earlier run stays as it was.
struct Fault {
    const char* name;
    HttpReply reply;
};

std::vector<Fault> serverFaults() {
    return {
        {"404", HttpReply::error(404)},
        {"500", HttpReply::error(500)},
        {"cut", HttpReply::cut(std::string(4000, 'c'))},
        {"closed", [] { HttpReply r; r.fault = HttpReply::Fault::CloseAtOnce; return r; }()},
        {"oversize", HttpReply::large(1024 * 1024 + 1)},
        {"redirect to ftp", HttpReply::redirect("ftp://127.0.0.1/Ad_Configure_Android.xml")},
        {"redirect to file", HttpReply::redirect("file:///etc/passwd")},
    };
}

const char* const kEarlierConfigure = "<Games><Game_06>Yes</Game_06><!-- earlier run --></Games>";
const char* const kEarlierList = "<Ads><NativeX>nx-earlier</NativeX></Ads>";

TEST(RemoteChecks, FailedConfigurationDownloadStillFetchesTheList) {
    for (const Fault& fault : serverFaults()) {
        SCOPED_TRACE(fault.name);
        Scenario s;
        ASSERT_TRUE(s.server.ok());
        s.server.setRoute(kConfigurePath, fault.reply);
        s.server.setRoute(kListPath, HttpReply::ok(kList));
        std::ofstream(s.file("Game_Ad_Configure.xml"), std::ios::binary) << kEarlierConfigure;

        s.enterScene();
        ASSERT_TRUE(s.stepUntil([] { return g_is_Ad_Checked; }));
        EXPECT_TRUE(g_is_Ad_Configure_Checked);
        EXPECT_EQ(s.downloads(), (std::vector<std::string>{"download " + s.configureUrl() + " fail",
                                                           "download " + s.listUrl() + " ok"}));
        EXPECT_EQ(readAll(s.file("Game_Ad_Configure.xml")), kEarlierConfigure);
        EXPECT_EQ(eng::Settings::getString("Ad_Native_X"), "nx-1");
        EXPECT_EQ(s.server.requestCount(kConfigurePath), 1);
        ASSERT_TRUE(s.stepUntilIdle());
    }
}

TEST(RemoteChecks, FailedListDownloadLeavesEarlierSettingsAndIsNotRetried) {
    for (const Fault& fault : serverFaults()) {
        SCOPED_TRACE(fault.name);
        Scenario s;
        ASSERT_TRUE(s.server.ok());
        s.server.setRoute(kConfigurePath, HttpReply::ok(kConfigureOn));
        s.server.setRoute(kListPath, fault.reply);
        std::ofstream(s.file("Game_Ad.xml"), std::ios::binary) << kEarlierList;
        eng::Settings::setString("Ad_Native_X", "nx-earlier");
        eng::Settings::setString("Ad_Url", "https://earlier.example/");
        s.world.clearEvents();

        s.enterScene();
        ASSERT_TRUE(s.stepUntil([] { return g_is_Ad_Checked; }));
        EXPECT_EQ(s.downloads(), (std::vector<std::string>{"download " + s.configureUrl() + " ok",
                                                           "download " + s.listUrl() + " fail"}));
        EXPECT_EQ(readAll(s.file("Game_Ad.xml")), kEarlierList);
        EXPECT_TRUE(s.sets().empty());
        EXPECT_EQ(eng::Settings::getString("Ad_Native_X"), "nx-earlier");
        EXPECT_EQ(eng::Settings::getString("Ad_Url"), "https://earlier.example/");
        EXPECT_TRUE(g_is_ad_enable);

        s.enterSceneAndWait();
        s.world.seconds(0.2);
        EXPECT_EQ(s.server.requestCount(kListPath), 1);
        ASSERT_TRUE(s.stepUntilIdle());
    }
}

TEST(RemoteChecks, DownloadedFilesThatDoNotParse) {
    Scenario s;
    ASSERT_TRUE(s.server.ok());
    // A configuration that does not parse leaves ads on, so the list is fetched; a list that does
    // not parse changes nothing.
    s.server.setRoute(kConfigurePath, HttpReply::ok("<Games><Game_06>No</Game_06>"));
    s.server.setRoute(kListPath, HttpReply::ok("<Ads><NativeX>nx-1</NativeX><enable>no"));
    eng::Settings::setString("Ad_Native_X", "nx-earlier");
    s.world.clearEvents();

    s.enterScene();
    ASSERT_TRUE(s.stepUntil([] { return g_is_Ad_Checked; }));
    EXPECT_EQ(s.server.requestLog(), (std::vector<std::string>{kConfigurePath, kListPath}));
    EXPECT_TRUE(s.sets().empty());
    EXPECT_EQ(eng::Settings::getString("Ad_Native_X"), "nx-earlier");
    EXPECT_TRUE(g_is_ad_enable);
}

TEST(RemoteEndpoints, OverridesKeepDefaultsForEmptyArgumentsAndRefuseOneUrlForBoth) {
    EXPECT_EQ(std::string(kDefault_URL_Ad_Configure).rfind("https://", 0), 0u);
    EXPECT_EQ(std::string(kDefault_URL_Ad).rfind("https://", 0), 0u);

    setRemoteEndpoints("", "");
    EXPECT_EQ(URL_Ad_Configure(), kDefault_URL_Ad_Configure);
    EXPECT_EQ(URL_Ad(), kDefault_URL_Ad);

    setRemoteEndpoints("http://127.0.0.1:1/c.xml", "");
    EXPECT_EQ(URL_Ad_Configure(), "http://127.0.0.1:1/c.xml");
    EXPECT_EQ(URL_Ad(), kDefault_URL_Ad);

    setRemoteEndpoints("", "http://127.0.0.1:1/c.xml");  // would equal the configuration: refused
    EXPECT_EQ(URL_Ad(), kDefault_URL_Ad);
    setRemoteEndpoints("http://127.0.0.1:1/same.xml", "http://127.0.0.1:1/same.xml");
    EXPECT_EQ(URL_Ad_Configure(), "http://127.0.0.1:1/c.xml");

    setRemoteEndpoints(kDefault_URL_Ad_Configure, kDefault_URL_Ad);
    EXPECT_EQ(URL_Ad_Configure(), kDefault_URL_Ad_Configure);
}

}  // namespace
