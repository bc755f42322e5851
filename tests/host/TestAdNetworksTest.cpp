// The test-mode ad networks, in process: a hook scene records what reaches the game, frames are
// stepped as the host core steps them (the networks' clock, then the director's frame), and the
// requests come through the game's own bridge calls to the Java stand-in, as the host core
// installs it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge/AdDispatch.h"
#include "bridge/AdFlags.h"
#include "bridge/HookLayer.h"
#include "bridge/Module.h"
#include "engine/input/Events.h"
#include "host/TestAdNetworks.h"
#include "remote/RemoteFlags.h"
#include "support/GameWorld.h"
#include "support/ScopedServices.h"

namespace {

using Phase = eng::EventDispatcher::TouchPhase;
constexpr double kFrame = 1.0 / 60;
constexpr int kReadyFrames = 60;   // 1 s
constexpr int kCardFrames = 180;   // 3 s

class TestAds : public ::testing::Test {
protected:
    void SetUp() override {
        g_is_Ad_Checked = true;  // the hook scene fetches no remote files
        world.director()->runWithScene(HookLayer::scene(&layer));
        world.frame();
        ads = std::make_unique<host::TestAdNetworks>();
        eng::PlatformServices services;
        services.javaStandIn = [this](const eng::JavaCall& call) { return ads->onJavaCall(call); };
        services_ = std::make_unique<ScopedServices>(std::move(services));
    }
    void TearDown() override {
        services_.reset();
        ads.reset();
    }

    // One frame as the host core steps it.
    void frame() {
        ads->advance(kFrame);
        world.frame(float(kFrame));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    void tapCard() {
        const eng::Rect r = ads->card().cardRect();
        const eng::Vec2 centre(r.getMidX(), r.getMidY());
        ads->card().touch(Phase::Began, 1, centre);
        ads->card().touch(Phase::Ended, 1, centre);
    }

    GameWorld world;
    HookLayer* layer = nullptr;
    std::unique_ptr<host::TestAdNetworks> ads;
    std::unique_ptr<ScopedServices> services_;
};

TEST_F(TestAds, NetworksTheGameStartsReportReadyOneSecondLaterThroughTheGameThreadQueue) {
    // As the intro starts them.
    perform_Generate_Ad(AD_NATIVEX, "", "");
    perform_Generate_Ad(AD_STARTAPP, "", "");
    perform_Generate_Ad(AD_TRIALPAY, "", "");
    perform_Generate_Ad(AD_FYBER, "", "");
    frames(kReadyFrames - 1);
    EXPECT_TRUE(layer->hooks.empty());
    EXPECT_FALSE(Module::Fyber_Is_Interstitial_Available());
    EXPECT_FALSE(Module::StartApp_Is_Video_Available());

    ads->advance(kFrame);
    EXPECT_TRUE(layer->hooks.empty()) << "queued for the frame, never delivered from inside the networks' clock";
    EXPECT_TRUE(ads->isReady(AD_FYBER));
    world.frame(float(kFrame));
    EXPECT_EQ(layer->hooks, (std::vector<std::string>{
                                "OfferWallInit 1", "VideoStatus 1 true",                           // NativeX
                                "OfferWallInit 6",                                                 // TrialPay
                                "OfferWallInit 7", "VideoStatus 7 true", "InterstitialStatus 7 true",  // Fyber
                            }));
    // The flags the menu's free-candy rows read.
    EXPECT_TRUE(g_is_offer_wall_NativeX_init_success);
    EXPECT_TRUE(g_is_awarded_video_NativeX_init_success);
    EXPECT_TRUE(g_is_offer_wall_Fyber_init_success);
    EXPECT_TRUE(g_is_awarded_video_Fyber_init_success);
    EXPECT_TRUE(g_is_offer_wall_TrialPay_init_success);
    // Queries answer as a test-mode SDK does once ready; a network never started is not.
    EXPECT_TRUE(Module::Fyber_Is_Interstitial_Available());
    EXPECT_TRUE(Module::StartApp_Is_Interstitial_Available());
    EXPECT_TRUE(Module::StartApp_Is_Video_Available());
    EXPECT_FALSE(Module::Appodeal_Is_Video_Available());
    EXPECT_FALSE(Module::Mobrand_Is_Interstitial_Available());
    frames(600);
    EXPECT_EQ(layer->hooks.size(), 6u) << "each init is answered once";
}

// Each report goes through the native method the Java side calls (which logs its own name), and
// the card says beforehand what the network will report, in the network's own terms.
TEST_F(TestAds, EachAdReportsWhatItsNetworksJavaSideWouldWhenItsCardCloses) {
    enum class Touch { None, Card };
    struct Case {
        const char* what;
        std::function<void()> init, show;
        Touch touch;
        const char* card;    // the card's outcome line (the tapped one after a tap)
        const char* native;  // the native method that reports, "" for none
        std::vector<std::string> hooks;
    };
    const Case cases[] = {
        {"Fyber video: its rewarded event", [] { Module::Fyber_Init("", ""); }, [] { perform_Show_AwardedVideo(AD_FYBER); },
         Touch::None, "When it closes, Fyber reports\na video watched to the end\nThe candies it pays depend on the screen", "JNIFyberOnRewardedVideoAdRewarded",
         {"VideoReward 7 100"}},
        {"NativeX video: no rewarded event, its credit event pays", [] { Module::nativeX_Init(""); },
         [] { perform_Show_AwardedVideo(AD_NATIVEX); }, Touch::None, "When it closes, NativeX reports\nan offer-wall credit of 100\nThe candies it pays depend on the screen",
         "JNINativeXAdCredited", {"OfferWallReward 1 100"}},
        {"SuperSonic video", [] { Module::supersonic_Init(""); }, [] { perform_Show_AwardedVideo(AD_SUPERSONIC); },
         Touch::None, "When it closes, SuperSonic reports\na video watched to the end\nThe candies it pays depend on the screen", "JNISuperSonicOnRewardedVideoAdRewarded",
         {"VideoReward 0 100"}},
        {"Appodeal video", [] { Module::Appodeal_Init(""); }, [] { perform_Show_AwardedVideo(AD_APPODEAL); },
         Touch::None, "When it closes, Appodeal reports\na video watched to the end\nThe candies it pays depend on the screen", "JNIAppodealOnRewardedVideoAdRewarded",
         {"VideoReward 2 100"}},
        {"Tapjoy video", [] { Module::tapjoy_Init(""); }, [] { perform_Show_AwardedVideo(AD_TAPJOY); }, Touch::None,
         "When it closes, Tapjoy reports\nan offer-wall credit of 100\nThe candies it pays depend on the screen", "JNITapjoyAdCredited", {"OfferWallReward 3 100"}},
        {"StartApp video", [] { Module::StartApp_Init(""); }, [] { perform_Show_AwardedVideo(AD_STARTAPP); },
         Touch::None, "When it closes, StartApp reports\na video watched to the end\nThe candies it pays depend on the screen", "JNIStartAppOnRewardedVideoAdRewarded",
         {"VideoReward 5 100"}},
        {"Mobrand video: no event at all", [] { Module::Mobrand_Init(""); },
         [] { perform_Show_AwardedVideo(AD_MOBRAND); }, Touch::None, "No reward: Mobrand reports none to the game", "",
         {}},
        {"Adxmi video", [] { Module::Adxmi_Init("", ""); }, [] { perform_Show_AwardedVideo(AD_ADXMI); }, Touch::None,
         "When it closes, Adxmi reports\na video watched to the end\nThe candies it pays depend on the screen", "JNIAdxmiOnRewardedVideoAdRewarded", {"VideoReward 9 100"}},
        {"NativeX offer wall: an amount of 100", [] { Module::nativeX_Init(""); },
         [] { perform_Show_OfferWall(AD_NATIVEX); }, Touch::None, "When it closes, NativeX reports\nan offer-wall credit of 100\nThe candies it pays depend on the screen",
         "JNINativeXAdCredited", {"OfferWallReward 1 100"}},
        {"TrialPay offer wall", [] { Module::trialpay_Init(""); }, [] { perform_Show_OfferWall(AD_TRIALPAY); },
         Touch::None, "When it closes, TrialPay reports\nan offer-wall credit of 100\nThe candies it pays depend on the screen", "JNITrialPayOnOfferwallAdCredited",
         {"OfferWallReward 6 100"}},
        {"Tapjoy offer wall", [] { Module::tapjoy_Init(""); }, [] { perform_Show_OfferWall(AD_TAPJOY); }, Touch::None,
         "When it closes, Tapjoy reports\nan offer-wall credit of 100\nThe candies it pays depend on the screen", "JNITapjoyAdCredited", {"OfferWallReward 3 100"}},
        {"SuperSonic offer wall: 10 credits, flag true, worth ten each in the native", [] { Module::supersonic_Init(""); },
         [] { perform_Show_OfferWall(AD_SUPERSONIC); }, Touch::None, "When it closes, SuperSonic reports\n10 offer-wall credits\nThe candies it pays depend on the screen",
         "JNISuperSonicOnOfferwallAdCredited", {"OfferWallReward 0 100"}},
        {"Adxmi offer wall: the same", [] { Module::Adxmi_Init("", ""); }, [] { perform_Show_OfferWall(AD_ADXMI); },
         Touch::None, "When it closes, Adxmi reports\n10 offer-wall credits\nThe candies it pays depend on the screen", "JNIAdxmiOnOfferwallAdCredited",
         {"OfferWallReward 9 100"}},
        {"Fyber offer wall: Fyber has no credit event", [] { Module::Fyber_Init("", ""); },
         [] { perform_Show_OfferWall(AD_FYBER); }, Touch::None, "No reward: Fyber reports none to the game", "", {}},
        {"StartApp offer wall: no credit event", [] { Module::StartApp_Init(""); },
         [] { perform_Show_OfferWall(AD_STARTAPP); }, Touch::None, "No reward: StartApp reports none to the game", "",
         {}},
        {"Fyber interstitial, tapped: its click", [] { Module::Fyber_Init("", ""); },
         [] { perform_Show_Interstitial(AD_FYBER); }, Touch::Card, "When it closes, Fyber reports\na click on the ad\nThe candies it pays depend on the screen",
         "JNIFyberOnInterstitialAdClicked", {"InterstitialReward 7"}},
        {"Fyber interstitial, not tapped: nothing", [] { Module::Fyber_Init("", ""); },
         [] { perform_Show_Interstitial(AD_FYBER); }, Touch::None, "Tap the card to click the ad", "", {}},
        {"StartApp interstitial, tapped", [] { Module::StartApp_Init(""); },
         [] { perform_Show_Interstitial(AD_STARTAPP); }, Touch::Card,
         "When it closes, StartApp reports\na click on the ad\nThe candies it pays depend on the screen", "JNIStartAppOnInterstitialAdRewarded",
         {"InterstitialReward 5"}},
        {"Appodeal interstitial, tapped", [] { Module::Appodeal_Init(""); },
         [] { perform_Show_Interstitial(AD_APPODEAL); }, Touch::Card,
         "When it closes, Appodeal reports\na click on the ad\nThe candies it pays depend on the screen", "JNIAppodealOnInterstitialAdRewarded",
         {"InterstitialReward 2"}},
        {"SuperSonic interstitial, tapped", [] { Module::supersonic_Init(""); },
         [] { perform_Show_Interstitial(AD_SUPERSONIC); }, Touch::Card,
         "When it closes, SuperSonic reports\na click on the ad\nThe candies it pays depend on the screen", "JNISuperSonicOnInterstitialAdClicked",
         {"InterstitialReward 0"}},
        {"NativeX interstitial, tapped: NativeX reports no clicks", [] { Module::nativeX_Init(""); },
         [] { perform_Show_Interstitial(AD_NATIVEX); }, Touch::Card, "No click: NativeX reports none to the game", "",
         {}},
        {"AdMob interstitial, tapped: AdMob reports nothing", [] { Module::admob_Cache_Ad_Interstitial(""); },
         [] { perform_Show_Interstitial(AD_ADMOB); }, Touch::Card, "No click: AdMob reports none to the game", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ads = std::make_unique<host::TestAdNetworks>();
        c.init();
        frames(kReadyFrames);
        layer->hooks.clear();
        c.show();
        ASSERT_TRUE(ads->card().isOpen());
        if (c.touch == Touch::Card) tapCard();
        const host::TestAdCard::Ad& shown = ads->card().ad();
        EXPECT_EQ(c.touch == Touch::Card && !shown.tappedOutcome.empty() ? shown.tappedOutcome : shown.outcome, c.card);
        frames(kCardFrames - 1);
        EXPECT_TRUE(ads->card().isOpen());
        EXPECT_TRUE(layer->hooks.empty()) << "nothing before the card closes";
        ads->advance(kFrame);
        EXPECT_FALSE(ads->card().isOpen());
        EXPECT_TRUE(layer->hooks.empty()) << "through the game-thread queue";
        testing::internal::CaptureStderr();
        world.frame(float(kFrame));
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_EQ(layer->hooks, c.hooks);
        if (*c.native) {
            EXPECT_NE(logged.find(std::string("AdEvents: ") + c.native + "\n"), std::string::npos)
                << "not reported through the Java side's native method; logged:\n" << logged;
        } else {
            EXPECT_EQ(logged.find("AdEvents: "), std::string::npos) << logged;
        }
        frames(10);
        EXPECT_EQ(layer->hooks, c.hooks) << "reported once";
    }
}

TEST_F(TestAds, NoAdBeforeItsNetworkIsReadyAndOneAdAtATime) {
    perform_Show_AwardedVideo(AD_FYBER);
    EXPECT_FALSE(ads->card().isOpen()) << "never started";
    perform_Generate_Ad(AD_FYBER, "", "");
    frames(kReadyFrames - 1);
    perform_Show_AwardedVideo(AD_FYBER);
    EXPECT_FALSE(ads->card().isOpen()) << "still loading";
    frame();
    layer->hooks.clear();

    perform_Show_AwardedVideo(AD_FYBER);
    ASSERT_TRUE(ads->card().isOpen());
    perform_Show_Interstitial(AD_FYBER);
    EXPECT_EQ(host::TestAdCard::Kind::Video, ads->card().ad().kind) << "the second request is dropped";
    perform_Show_Banner(AD_FYBER, BANNER_BOTTOM);  // banners are logged only
    frames(kCardFrames);
    EXPECT_EQ(layer->hooks, std::vector<std::string>{"VideoReward 7 100"});
    // The same ad can be watched again.
    perform_Show_AwardedVideo(AD_FYBER);
    EXPECT_TRUE(ads->card().isOpen());
}

}  // namespace
