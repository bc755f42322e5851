// Ad dispatch (every network x every ad kind) and sharing, links and connectivity, against the
// Java stand-ins on a real VM.
#include <functional>
#include <string>
#include <vector>

#include "BridgeFixture.h"
#include "bridge/AdDispatch.h"
#include "bridge/Sharing.h"

namespace {

// What each network's Java class receives for each request ("" = the request is ignored).
struct Routes {
    int type;
    std::u16string bannerTop, bannerBottom, video, interstitial, offerWall, generate;
};

const std::u16string kNone;

std::vector<Routes> routes() {
    return {
        {AD_SUPERSONIC, kNone, kNone, u"SuperSonic showAwardedVideo", u"SuperSonic showInterstitial",
         u"SuperSonic showOfferWall", kNone},
        {AD_NATIVEX, kNone, kNone, u"NativeX showAwardedVideo", u"NativeX showInterstitial", u"NativeX showOfferWall",
         javaCall(u"NativeX init", {u"the-id"})},
        {AD_APPODEAL, u"AppodealAd showBanner_Top", u"AppodealAd showBanner_Bottom", u"AppodealAd showVideo",
         u"AppodealAd showInterstitial", kNone, kNone},
        {AD_TAPJOY, kNone, kNone, u"TapjoyAd showAwardedVideo", u"TapjoyAd showInterstitial", u"TapjoyAd showOfferWall",
         kNone},
        {AD_ADMOB, javaCall(u"AdmobModule setBannerVisible", {u"true"}), javaCall(u"AdmobModule setBannerVisible", {u"true"}),
         kNone, u"AdmobModule showInterstitial", kNone, kNone},
        {AD_STARTAPP, u"StartApp showBanner_Top", u"StartApp showBanner_Bottom", u"StartApp showVideo",
         u"StartApp showInterstitial", u"StartApp showOfferWall", javaCall(u"StartApp init", {u"the-id"})},
        {AD_TRIALPAY, kNone, kNone, kNone, kNone, u"TrialPayAd showOfferWall", javaCall(u"TrialPayAd init", {u"the-id"})},
        {AD_FYBER, u"FyberAd showBanner_Top", u"FyberAd showBanner_Bottom", u"FyberAd showAwardedVideo",
         u"FyberAd showInterstitial", u"FyberAd showOfferWall", javaCall(u"FyberAd init", {u"the-id", u"the-second"})},
        {AD_MOBRAND, u"MobrandAd showBanner_Top", u"MobrandAd showBanner_Bottom", u"MobrandAd showAwardedVideo",
         u"MobrandAd showInterstitial", u"MobrandAd showOfferWall", kNone},
        {AD_ADXMI, kNone, kNone, u"AdxmiAd showAwardedVideo", u"AdxmiAd showInterstitial", u"AdxmiAd showOfferWall",
         kNone},
        // Values outside the enumeration are ignored by every request.
        {-1, kNone, kNone, kNone, kNone, kNone, kNone},
        {10, kNone, kNone, kNone, kNone, kNone, kNone},
    };
}

std::vector<std::u16string> expect(const std::u16string& call) {
    return call.empty() ? std::vector<std::u16string>{} : std::vector<std::u16string>{call};
}

}  // namespace

TEST_F(BridgeTest, EveryRequestReachesTheNetworkThatServesItAndNoOther) {
    for (const Routes& r : routes()) {
        const auto type = static_cast<AD_TYPE>(r.type);
        const auto admobOnly = r.type == AD_ADMOB ? r.bannerTop : kNone;
        struct Request {
            const char* what;
            std::function<void()> call;
            std::u16string java;
        };
        const Request requests[] = {
            {"banner top", [&] { perform_Show_Banner(type, BANNER_TOP); }, r.bannerTop},
            {"banner bottom", [&] { perform_Show_Banner(type, BANNER_BOTTOM); }, r.bannerBottom},
            // Only AdMob, which has a single banner place, ignores the position.
            {"banner position 2", [&] { perform_Show_Banner(type, static_cast<BANNER_POSITION>(2)); }, admobOnly},
            {"banner position -1", [&] { perform_Show_Banner(type, static_cast<BANNER_POSITION>(-1)); }, admobOnly},
            {"rewarded video", [&] { perform_Show_AwardedVideo(type); }, r.video},
            {"interstitial", [&] { perform_Show_Interstitial(type); }, r.interstitial},
            {"offer wall", [&] { perform_Show_OfferWall(type); }, r.offerWall},
            {"generate", [&] { perform_Generate_Ad(type, "the-id", "the-second"); }, r.generate},
        };
        for (const Request& q : requests) {
            SCOPED_TRACE(std::string("type ") + std::to_string(r.type) + ", " + q.what);
            q.call();
            const auto recorded = calls();
            EXPECT_EQ(recorded, expect(q.java)) << ::testing::PrintToString(readable(recorded));
        }
    }
}

TEST_F(BridgeTest, GenerateAdPassesEmptyIdsAsEmptyJavaStrings) {
    perform_Generate_Ad(AD_NATIVEX, "", "");
    perform_Generate_Ad(AD_FYBER, "", "");
    EXPECT_EQ(calls(), (std::vector<std::u16string>{javaCall(u"NativeX init", {u""}), javaCall(u"FyberAd init", {u"", u""})}));
}

TEST_F(BridgeTest, ShareFillsInTheDefaultTitleAndStoreLinkThenTellsTheScene) {
    HookLayer* layer = showHookScene();
    jvm->setAnswer("Module.isInternetAvailable", true);
    const std::u16string storeLink = u"https://play.google.com/store/apps/details?id=com.Ostrevant.TavriloCandy";
    struct ShareCase {
        const char* title;
        const char* text;
        const char* link;
        std::vector<std::u16string> shared;
    };
    const ShareCase cases[] = {
        {"", "I have just scored 12 points", "", {u"Tavrilo Candy", u"I have just scored 12 points", storeLink}},
        {"My title", "", "https://example.org/x", {u"My title", u"", u"https://example.org/x"}},
        {"", "", "", {u"Tavrilo Candy", u"", storeLink}},
    };
    for (const ShareCase& c : cases) {
        SCOPED_TRACE(std::string(c.title) + "|" + c.text + "|" + c.link);
        layer->hooks.clear();
        perform_ShareFB(c.title, c.text, c.link);
        EXPECT_EQ(calls(), (std::vector<std::u16string>{u"Module isInternetAvailable",
                                                        javaCall(u"Module shareFacebook_Link", c.shared)}));
        EXPECT_EQ(layer->hooks, std::vector<std::string>{"FB"});
    }
    EXPECT_TRUE(messageBoxes.empty());
}

TEST_F(BridgeTest, WithoutConnectivityShareAndLinksShowTheWarningEachTimeAndDoNothingElse) {
    HookLayer* layer = showHookScene();
    jvm->setAnswer("Module.isInternetAvailable", false);
    const std::string warning = "Error|No Internet access!\nPlease check your network connection and try again.";

    perform_ShareFB("", "text", "");
    EXPECT_EQ(calls(), std::vector<std::u16string>{u"Module isInternetAvailable"});
    EXPECT_TRUE(layer->hooks.empty());
    EXPECT_EQ(messageBoxes, std::vector<std::string>{warning});

    EXPECT_FALSE(check_Internet_Access());
    EXPECT_FALSE(check_Internet_Access());
    EXPECT_EQ(messageBoxes.size(), 3u);

    perform_Open_URL("https://example.org/");
    EXPECT_TRUE(openedUrls.empty());
    EXPECT_EQ(messageBoxes.size(), 4u);

    jvm->setAnswer("Module.isInternetAvailable", true);
    EXPECT_TRUE(check_Internet_Access());
    EXPECT_EQ(messageBoxes.size(), 4u);
}

TEST_F(BridgeTest, OnlyHttpAndHttpsLinksAreHandedToTheSystem) {
    jvm->setAnswer("Module.isInternetAvailable", true);
    struct LinkCase {
        std::string url;
        bool opened;
    };
    const LinkCase cases[] = {
        {"https://example.org/offer?id=1", true},
        {"http://example.org", true},
        {"HTTPS://EXAMPLE.ORG/A", true},
        {"hTtP://example.org:8080/", true},
        {"", false},
        {"example.org", false},
        {"ftp://example.org/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"market://details?id=com.Ostrevant.TavriloCandy", false},
        {"https:example.org", false},
        {"https://", false},
        {"http:///path", false},
        {" https://example.org", false},
        {"httpsx://example.org", false},
        {"https://example.org/\nsecond line", false},
        {std::string("https://example.org/") + '\0' + "x", false},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.url);
        openedUrls.clear();
        perform_Open_URL(c.url);
        if (c.opened) {
            EXPECT_EQ(openedUrls, std::vector<std::string>{c.url});
            EXPECT_EQ(calls(), std::vector<std::u16string>{u"Module isInternetAvailable"});
        } else {
            EXPECT_TRUE(openedUrls.empty());
            EXPECT_TRUE(calls().empty()) << "a refused link needs no connectivity check";
        }
    }
    EXPECT_TRUE(messageBoxes.empty());
}

TEST_F(BridgeTest, PurchaseFbWithNoSceneLayerDoesNothing) {
    purchase_FB();  // no scene at all
    eng::Scene* plain = eng::Scene::create();
    world.director()->runWithScene(plain);
    world.frame();
    purchase_FB();
    HookLayer* layer = showHookScene();
    purchase_FB();
    EXPECT_EQ(layer->hooks, std::vector<std::string>{"FB"});
}
