#include "host/TestAdNetworks.h"

#include <cstring>
#include <functional>
#include <utility>

#include "bridge/JavaAdEvents.h"
#include "engine/platform/PlatformServices.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace host {

namespace {

constexpr const char* kTag = "TestAds";

// One network as its Java side reports to the game: the native method of each event it has
// (null where it has none), called as the Java side calls them.
struct Network {
    AD_TYPE type;
    const char* classPath;
    const char* name;  // as the card shows it
    void (*offerWallReady)();
    void (*videoAvailability)(bool available);
    void (*interstitialAvailability)(bool available);
    void (*credit)(int amount);                                  // an amount as it is
    void (*creditInTens)(int credits, int ignored, bool flag);  // credits, each worth ten
    void (*videoRewarded)();
    bool videoPaysByCredit;  // no rewarded event: a watched video credits instead
    void (*interstitialClicked)();
};

using J = JavaAdEvents;
// clang-format off
const Network kNetworks[] = {
    {AD_SUPERSONIC, "module/SuperSonic", "SuperSonic",
     J::JNISuperSonicOnOfferwallInitSuccess, J::JNISuperSonicOnVideoAvailabilityChanged,
     J::JNISuperSonicOnInterstitialAvailability, nullptr, J::JNISuperSonicOnOfferwallAdCredited,
     J::JNISuperSonicOnRewardedVideoAdRewarded, false, J::JNISuperSonicOnInterstitialAdClicked},
    {AD_NATIVEX, "module/NativeX", "NativeX",
     J::JNINativeXOnOfferwallInitSuccess, J::JNINativeXOnVideoAvailabilityChanged, nullptr,
     J::JNINativeXAdCredited, nullptr, nullptr, true, nullptr},
    {AD_APPODEAL, "module/AppodealAd", "Appodeal",
     nullptr, nullptr, nullptr, nullptr, nullptr,
     J::JNIAppodealOnRewardedVideoAdRewarded, false, J::JNIAppodealOnInterstitialAdRewarded},
    {AD_TAPJOY, "module/TapjoyAd", "Tapjoy",
     J::JNITapjoyOnOfferwallInitSuccess, nullptr, nullptr, J::JNITapjoyAdCredited, nullptr, nullptr, true, nullptr},
    {AD_ADMOB, "module/AdmobModule", "AdMob",
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false, nullptr},
    {AD_STARTAPP, "module/StartApp", "StartApp",
     nullptr, nullptr, nullptr, nullptr, nullptr,
     J::JNIStartAppOnRewardedVideoAdRewarded, false, J::JNIStartAppOnInterstitialAdRewarded},
    {AD_TRIALPAY, "module/TrialPayAd", "TrialPay",
     J::JNITrialPayOnOfferwallInitSuccess, nullptr, nullptr, J::JNITrialPayOnOfferwallAdCredited, nullptr,
     nullptr, false, nullptr},
    {AD_FYBER, "module/FyberAd", "Fyber",
     J::JNIFyberOnOfferwallInitSuccess, J::JNIFyberOnVideoAvailabilityChanged, J::JNIFyberOnInterstitialAvailability,
     nullptr, nullptr, J::JNIFyberOnRewardedVideoAdRewarded, false, J::JNIFyberOnInterstitialAdClicked},
    {AD_MOBRAND, "module/MobrandAd", "Mobrand",
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false, nullptr},
    {AD_ADXMI, "module/AdxmiAd", "Adxmi",
     J::JNIAdxmiOnOfferwallInitSuccess, J::JNIAdxmiOnVideoAvailabilityChanged, J::JNIAdxmiOnInterstitialAvailability,
     nullptr, J::JNIAdxmiOnOfferwallAdCredited, J::JNIAdxmiOnRewardedVideoAdRewarded, false,
     J::JNIAdxmiOnInterstitialAdClicked},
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

// A report as the Java side makes one: its SDK's callback is queued onto the game thread, which
// calls the native method at the start of the next frame.
void report(std::function<void()> callNative) { eng::Director::runOnGameThread(std::move(callNative)); }

bool hasCredit(const Network& n) { return n.credit || n.creditInTens; }

// The test credit through the network's own credit event: an amount of kTestCredit, or, where
// credits are worth ten each, a tenth as many credits with the flag true.
void reportCredit(const Network& n) {
    if (n.creditInTens) {
        auto native = n.creditInTens;
        report([native] { native(TestAdNetworks::kTestCredit / 10, 0, true); });
    } else if (n.credit) {
        auto native = n.credit;
        report([native] { native(TestAdNetworks::kTestCredit); });
    }
}

// The card's lines for what the network will report when the card closes, in the network's own
// terms, and plainly not a number of candies: what the game pays for a report is the game's rule
// and depends on the scene on screen when it arrives (an offer-wall credit of 100 is 100 candies
// on the free-candy panel, 500 on the game-over panel, none during a change of scene), so a
// number of candies on the card would be false somewhere.
std::string willReport(const Network& n, const std::string& what) {
    return "When it closes, " + std::string(n.name) + " reports\n" + what + "\nThe candies it pays depend on the screen";
}

std::string creditText(const Network& n) {
    if (n.creditInTens) return willReport(n, std::to_string(TestAdNetworks::kTestCredit / 10) + " offer-wall credits");
    return willReport(n, "an offer-wall credit of " + std::to_string(TestAdNetworks::kTestCredit));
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
    if (auto native = n.offerWallReady) report([native] { native(); });
    if (auto native = n.videoAvailability) report([native] { native(true); });
    if (auto native = n.interstitialAvailability) report([native] { native(true); });
}

void TestAdNetworks::show(int network, TestAdCard::Kind kind) {
    const Network& n = kNetworks[network];
    if (!ready_[network]) {
        // As an SDK that has not finished loading: the request is dropped.
        ENG_LOGI(kTag, "%s is not ready (no init, or less than %.0f s since it): no ad shown", n.name, kReadySeconds);
        return;
    }
    const std::string name = n.name;
    const std::string nothing = "No reward: " + name + " reports none to the game";

    TestAdCard::Ad ad;
    ad.network = n.name;
    ad.kind = kind;
    TestAdCard::OnClose onClose;
    switch (kind) {
        case TestAdCard::Kind::Video:
            if (auto native = n.videoRewarded) {
                ad.outcome = willReport(n, "a video watched to the end");
                onClose = [native](bool) { report([native] { native(); }); };
            } else if (n.videoPaysByCredit && hasCredit(n)) {
                ad.outcome = creditText(n);
                onClose = [&n](bool) { reportCredit(n); };
            } else {
                ad.outcome = nothing;
            }
            break;
        case TestAdCard::Kind::OfferWall:
            if (hasCredit(n)) {
                ad.outcome = creditText(n);
                onClose = [&n](bool) { reportCredit(n); };
            } else {
                ad.outcome = nothing;
            }
            break;
        case TestAdCard::Kind::Interstitial:
            if (auto native = n.interstitialClicked) {
                ad.outcome = "Tap the card to click the ad";
                ad.tappedOutcome = willReport(n, "a click on the ad");
                onClose = [native](bool tapped) {
                    if (tapped) report([native] { native(); });
                };
            } else {
                ad.outcome = "No click: " + name + " reports none to the game";
            }
            break;
    }
    if (!card_.open(std::move(ad), std::move(onClose))) {
        ENG_LOGI(kTag, "%s: another test ad is on show; this one is dropped", n.name);
    }
}

}  // namespace host
