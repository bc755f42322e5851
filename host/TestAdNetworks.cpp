#include "host/TestAdNetworks.h"

#include <cstring>
#include <functional>
#include <utility>

#include "bridge/AdEvents.h"
#include "engine/platform/PlatformServices.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace host {

namespace {

constexpr const char* kTag = "TestAds";

// One network as its Java side reports to the game: the native method of each event it has
// (null where it has none), named as the Java side calls them.
struct Network {
    AD_TYPE type;
    const char* classPath;
    const char* name;  // as the card shows it
    const char* offerWallReady;            // -> update_OfferWall_Init_Success(type)
    const char* videoAvailability;         // -> update_AwardedVideo_Init_Status(type, true)
    const char* interstitialAvailability;  // -> update_Interstitial_Init_Status(type, true)
    const char* credit;                    // -> update_OfferWall_Reward(type, amount)
    bool creditsInTens;                    // its credit event takes (credits, _, flag): credits x 10
    const char* videoRewarded;             // -> update_AwardedVideo_Reward(type)
    bool videoPaysByCredit;                // no rewarded event: a watched video credits instead
    const char* interstitialTapped;        // -> update_Interstitial_Reward(type)
};

// clang-format off
const Network kNetworks[] = {
    {AD_SUPERSONIC, "module/SuperSonic", "SuperSonic",
     "JNISuperSonicOnOfferwallInitSuccess", "JNISuperSonicOnVideoAvailabilityChanged",
     "JNISuperSonicOnInterstitialAvailability", "JNISuperSonicOnOfferwallAdCredited", true,
     "JNISuperSonicOnRewardedVideoAdRewarded", false, "JNISuperSonicOnInterstitialAdClicked"},
    {AD_NATIVEX, "module/NativeX", "NativeX",
     "JNINativeXOnOfferwallInitSuccess", "JNINativeXOnVideoAvailabilityChanged", nullptr,
     "JNINativeXAdCredited", false, nullptr, true, nullptr},
    {AD_APPODEAL, "module/AppodealAd", "Appodeal",
     nullptr, nullptr, nullptr, nullptr, false,
     "JNIAppodealOnRewardedVideoAdRewarded", false, "JNIAppodealOnInterstitialAdRewarded"},
    {AD_TAPJOY, "module/TapjoyAd", "Tapjoy",
     "JNITapjoyOnOfferwallInitSuccess", nullptr, nullptr, "JNITapjoyAdCredited", false, nullptr, true, nullptr},
    {AD_ADMOB, "module/AdmobModule", "AdMob",
     nullptr, nullptr, nullptr, nullptr, false, nullptr, false, nullptr},
    {AD_STARTAPP, "module/StartApp", "StartApp",
     nullptr, nullptr, nullptr, nullptr, false,
     "JNIStartAppOnRewardedVideoAdRewarded", false, "JNIStartAppOnInterstitialAdRewarded"},
    {AD_TRIALPAY, "module/TrialPayAd", "TrialPay",
     "JNITrialPayOnOfferwallInitSuccess", nullptr, nullptr, "JNITrialPayOnOfferwallAdCredited", false,
     nullptr, false, nullptr},
    {AD_FYBER, "module/FyberAd", "Fyber",
     "JNIFyberOnOfferwallInitSuccess", "JNIFyberOnVideoAvailabilityChanged", "JNIFyberOnInterstitialAvailability",
     nullptr, false, "JNIFyberOnRewardedVideoAdRewarded", false, "JNIFyberOnInterstitialAdClicked"},
    {AD_MOBRAND, "module/MobrandAd", "Mobrand",
     nullptr, nullptr, nullptr, nullptr, false, nullptr, false, nullptr},
    {AD_ADXMI, "module/AdxmiAd", "Adxmi",
     "JNIAdxmiOnOfferwallInitSuccess", "JNIAdxmiOnVideoAvailabilityChanged", "JNIAdxmiOnInterstitialAvailability",
     "JNIAdxmiOnOfferwallAdCredited", true, "JNIAdxmiOnRewardedVideoAdRewarded", false,
     "JNIAdxmiOnInterstitialAdClicked"},
};
// clang-format on
constexpr int kNetworkCount = int(sizeof(kNetworks) / sizeof(kNetworks[0]));

int networkOf(const char* classPath) {
    for (int i = 0; i < kNetworkCount; ++i) {
        if (std::strcmp(kNetworks[i].classPath, classPath) == 0) return i;
    }
    return -1;
}

bool is(const char* method, const char* name) { return std::strcmp(method, name) == 0; }

// An event as the Java side raises it: the native method writes its name to the log, and the
// event reaches the game at the start of the next frame, on the game thread.
void post(const std::string& native, std::function<void()> event) {
    ENG_LOGI(kTag, "%s", native.c_str());
    eng::Director::getInstance()->runOnGameThread(std::move(event));
}

// The credit of kTestCredit through the network's own credit event.
void postCredit(const Network& n) {
    const AD_TYPE type = n.type;
    if (n.creditsInTens) {
        constexpr int credits = TestAdNetworks::kTestCredit / 10;  // worth ten each, with the flag true
        post(std::string(n.credit) + "(" + std::to_string(credits) + ", 0, true)",
             [type] { update_OfferWall_Reward(type, credits * 10); });
    } else {
        constexpr int amount = TestAdNetworks::kTestCredit;
        post(std::string(n.credit) + "(" + std::to_string(amount) + ")",
             [type] { update_OfferWall_Reward(type, amount); });
    }
}

}  // namespace

TestAdNetworks::TestAdNetworks() : ready_(kNetworkCount, false) {}

bool TestAdNetworks::isReady(AD_TYPE type) const {
    for (int i = 0; i < kNetworkCount; ++i) {
        if (kNetworks[i].type == type) return ready_[i];
    }
    return false;
}

bool TestAdNetworks::onJavaCall(const eng::JavaCall& call) {
    const int network = networkOf(call.classPath);
    if (network < 0) return false;  // not an ad network (sharing, connectivity)
    const char* method = call.method;
    if (is(method, "init") || is(method, "initBanner") || is(method, "initInterstitial")) {
        startInit(network);
    } else if (is(method, "showAwardedVideo") || is(method, "showVideo")) {
        show(network, TestAdCard::Kind::Video);
    } else if (is(method, "showOfferWall")) {
        show(network, TestAdCard::Kind::OfferWall);
    } else if (is(method, "showInterstitial")) {
        show(network, TestAdCard::Kind::Interstitial);
    } else if (call.query) {
        return ready_[network];  // isInterstitialAvailable, isVideoAvailable
    } else {
        // Banners (shown, hidden, made visible) and loads: a test network draws no banner, and
        // its ads are loaded once it is ready.
        ENG_LOGI(kTag, "%s %s: nothing to show in test mode", kNetworks[network].name, method);
    }
    return false;
}

void TestAdNetworks::advance(double seconds) {
    if (!(seconds > 0)) return;
    now_ += seconds;
    // Reported in the order the inits were made; a report may not start another init.
    std::vector<Pending> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->due <= now_ + 1e-9) {
            due.push_back(*it);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (const Pending& p : due) reportReady(p.network);
    card_.advance(seconds);
}

void TestAdNetworks::startInit(int network) {
    // Every init is answered, also a second one with new ids; the network stays ready meanwhile.
    pending_.push_back({now_ + kReadySeconds, network});
}

void TestAdNetworks::reportReady(int network) {
    const Network& n = kNetworks[network];
    ready_[network] = true;
    ENG_LOGI(kTag, "%s is ready (test mode)", n.name);
    const AD_TYPE type = n.type;
    if (n.offerWallReady) post(n.offerWallReady, [type] { update_OfferWall_Init_Success(type); });
    if (n.videoAvailability) {
        post(std::string(n.videoAvailability) + "(true)", [type] { update_AwardedVideo_Init_Status(type, true); });
    }
    if (n.interstitialAvailability) {
        post(std::string(n.interstitialAvailability) + "(true)",
             [type] { update_Interstitial_Init_Status(type, true); });
    }
}

void TestAdNetworks::show(int network, TestAdCard::Kind kind) {
    const Network& n = kNetworks[network];
    if (!ready_[network]) {
        // As an SDK that has not finished loading: the request is dropped.
        ENG_LOGI(kTag, "%s is not ready (no init, or less than %.0f s since it): no ad shown", n.name, kReadySeconds);
        return;
    }
    const std::string reward = "When it closes: a reward of " + std::to_string(kTestCredit);
    const std::string credit = "When it closes: a credit of " + std::to_string(kTestCredit);
    const std::string nothing = std::string("No reward: ") + n.name + " reports none to the game";

    TestAdCard::Ad ad;
    ad.network = n.name;
    ad.kind = kind;
    TestAdCard::OnClose onClose;
    switch (kind) {
        case TestAdCard::Kind::Video:
            if (n.videoRewarded) {
                ad.outcome = reward;
                onClose = [&n](bool) {
                    const AD_TYPE type = n.type;
                    post(n.videoRewarded, [type] { update_AwardedVideo_Reward(type); });
                };
            } else if (n.videoPaysByCredit && n.credit) {
                ad.outcome = credit;
                onClose = [&n](bool) { postCredit(n); };
            } else {
                ad.outcome = nothing;
            }
            break;
        case TestAdCard::Kind::OfferWall:
            if (n.credit) {
                ad.outcome = credit;
                onClose = [&n](bool) { postCredit(n); };
            } else {
                ad.outcome = nothing;
            }
            break;
        case TestAdCard::Kind::Interstitial:
            if (n.interstitialTapped) {
                ad.outcome = "Tap the card to click the ad";
                ad.tappedOutcome = "Clicked: reported when it closes";
                onClose = [&n](bool tapped) {
                    if (!tapped) return;
                    const AD_TYPE type = n.type;
                    post(n.interstitialTapped, [type] { update_Interstitial_Reward(type); });
                };
            } else {
                ad.outcome = std::string("No click: ") + n.name + " reports none to the game";
            }
            break;
    }
    if (!card_.open(std::move(ad), std::move(onClose))) {
        ENG_LOGI(kTag, "%s: another test ad is on show; this one is dropped", n.name);
    }
}

}  // namespace host
