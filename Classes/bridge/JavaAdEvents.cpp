/*
 * Turns the reports of the ad networks into events for the game thread. Each entry point logs its
 * name, then wraps the matching update_* call in a lambda and passes it to deliverAdEvent, which
 * runs it at once or queues it. Nothing here touches a flag or a scene directly, which is what
 * lets the reports come in on another thread. Credited amounts pass through unchanged except for
 * SuperSonic and Adxmi, whose credits are first checked against a flag and multiplied by ten.
 */
#include "bridge/JavaAdEvents.h"

#include <cstdint>
#include <limits>

#include "bridge/AdEvents.h"
#include "engine/base/Log.h"

namespace {

constexpr const char* kTag = "AdEvents";

// Offer-wall credits of SuperSonic and Adxmi are worth ten candies each. The product is clamped
// to the int range instead of wrapping, so a huge credit never turns into a negative reward.
int creditsTimesTen(int credits) {
    // The product is formed in 64 bits because the int multiplication could overflow, which is
    // undefined in C++. 250 credits give 2500; 300,000,000 credits give 3,000,000,000, which is
    // above 2,147,483,647 and is cut to that limit.
    const std::int64_t product = static_cast<std::int64_t>(credits) * 10;
    if (product > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (product < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(product);
}

// Shared by the two networks that credit in tens. With the flag false the report ends here: it has
// been logged by the caller, but no event is made and no layer hears of it.
void offerWallCreditInTens(AD_TYPE type, int credits, bool flag) {
    if (!flag) {
        return;
    }
    const int amount = creditsTimesTen(credits);
    // Captured by value, since the event may run in a later frame, after this function has
    // returned.
    deliverAdEvent([type, amount] { update_OfferWall_Reward(type, amount); });
}

}  // namespace

void JavaAdEvents::JNISuperSonicOnOfferwallInitSuccess() {
    ENG_LOGI(kTag, "JNISuperSonicOnOfferwallInitSuccess");
    deliverAdEvent([] { update_OfferWall_Init_Success(AD_SUPERSONIC); });
}

void JavaAdEvents::JNISuperSonicOnOfferwallAdCredited(int credits, int ignored, bool flag) {
    ENG_LOGI(kTag, "JNISuperSonicOnOfferwallAdCredited");
    (void)ignored;
    // The middle argument has no effect on the reward; credits and flag alone decide it.
    offerWallCreditInTens(AD_SUPERSONIC, credits, flag);
}

void JavaAdEvents::JNISuperSonicOnVideoAvailabilityChanged(bool available) {
    ENG_LOGI(kTag, "JNISuperSonicOnVideoAvailabilityChanged");
    // Both values are delivered, so a later false takes back an earlier true in the network's
    // flag.
    deliverAdEvent([available] { update_AwardedVideo_Init_Status(AD_SUPERSONIC, available); });
}

void JavaAdEvents::JNISuperSonicOnRewardedVideoAdRewarded() {
    ENG_LOGI(kTag, "JNISuperSonicOnRewardedVideoAdRewarded");
    // The report carries no amount; update_AwardedVideo_Reward adds the fixed kAwardedVideoReward
    // when it calls the layer.
    deliverAdEvent([] { update_AwardedVideo_Reward(AD_SUPERSONIC); });
}

void JavaAdEvents::JNISuperSonicOnInterstitialAvailability(bool available) {
    ENG_LOGI(kTag, "JNISuperSonicOnInterstitialAvailability");
    deliverAdEvent([available] { update_Interstitial_Init_Status(AD_SUPERSONIC, available); });
}

void JavaAdEvents::JNISuperSonicOnInterstitialAdClicked() {
    ENG_LOGI(kTag, "JNISuperSonicOnInterstitialAdClicked");
    // For this network the click on the interstitial is what triggers the reward, not the showing
    // of it.
    deliverAdEvent([] { update_Interstitial_Reward(AD_SUPERSONIC); });
}

void JavaAdEvents::JNINativeXOnOfferwallInitSuccess() {
    ENG_LOGI(kTag, "JNINativeXOnOfferwallInitSuccess");
    deliverAdEvent([] { update_OfferWall_Init_Success(AD_NATIVEX); });
}

void JavaAdEvents::JNINativeXAdCredited(int amount) {
    ENG_LOGI(kTag, "JNINativeXAdCredited");
    // The amount is already in candies: 50 here pays 50, while 50 credits from SuperSonic pay 500.
    deliverAdEvent([amount] { update_OfferWall_Reward(AD_NATIVEX, amount); });
}

void JavaAdEvents::JNINativeXOnVideoAvailabilityChanged(bool available) {
    ENG_LOGI(kTag, "JNINativeXOnVideoAvailabilityChanged");
    deliverAdEvent([available] { update_AwardedVideo_Init_Status(AD_NATIVEX, available); });
}

void JavaAdEvents::JNITapjoyOnOfferwallInitSuccess() {
    ENG_LOGI(kTag, "JNITapjoyOnOfferwallInitSuccess");
    deliverAdEvent([] { update_OfferWall_Init_Success(AD_TAPJOY); });
}

void JavaAdEvents::JNITapjoyAdCredited(int amount) {
    ENG_LOGI(kTag, "JNITapjoyAdCredited");
    deliverAdEvent([amount] { update_OfferWall_Reward(AD_TAPJOY, amount); });
}

void JavaAdEvents::JNIAppodealOnRewardedVideoAdRewarded() {
    ENG_LOGI(kTag, "JNIAppodealOnRewardedVideoAdRewarded");
    // Appodeal has no availability flag in AdFlags.h, so its two reports are both rewards and go
    // straight to the layer on screen.
    deliverAdEvent([] { update_AwardedVideo_Reward(AD_APPODEAL); });
}

void JavaAdEvents::JNIAppodealOnInterstitialAdRewarded() {
    ENG_LOGI(kTag, "JNIAppodealOnInterstitialAdRewarded");
    deliverAdEvent([] { update_Interstitial_Reward(AD_APPODEAL); });
}

void JavaAdEvents::JNIStartAppOnRewardedVideoAdRewarded() {
    ENG_LOGI(kTag, "JNIStartAppOnRewardedVideoAdRewarded");
    // StartApp follows the Appodeal pattern: rewards without availability reports.
    deliverAdEvent([] { update_AwardedVideo_Reward(AD_STARTAPP); });
}

void JavaAdEvents::JNIStartAppOnInterstitialAdRewarded() {
    ENG_LOGI(kTag, "JNIStartAppOnInterstitialAdRewarded");
    deliverAdEvent([] { update_Interstitial_Reward(AD_STARTAPP); });
}

void JavaAdEvents::JNITrialPayOnOfferwallInitSuccess() {
    ENG_LOGI(kTag, "JNITrialPayOnOfferwallInitSuccess");
    deliverAdEvent([] { update_OfferWall_Init_Success(AD_TRIALPAY); });
}

void JavaAdEvents::JNITrialPayOnOfferwallAdCredited(int amount) {
    ENG_LOGI(kTag, "JNITrialPayOnOfferwallAdCredited");
    // Passed on unscaled and without a flag to check, as for NativeX and Tapjoy.
    deliverAdEvent([amount] { update_OfferWall_Reward(AD_TRIALPAY, amount); });
}

void JavaAdEvents::JNIFyberOnOfferwallInitSuccess() {
    ENG_LOGI(kTag, "JNIFyberOnOfferwallInitSuccess");
    deliverAdEvent([] { update_OfferWall_Init_Success(AD_FYBER); });
}

void JavaAdEvents::JNIFyberOnVideoAvailabilityChanged(bool available) {
    ENG_LOGI(kTag, "JNIFyberOnVideoAvailabilityChanged");
    // Fyber reports availability for videos and interstitials separately, and each report changes
    // its own flag.
    deliverAdEvent([available] { update_AwardedVideo_Init_Status(AD_FYBER, available); });
}

void JavaAdEvents::JNIFyberOnRewardedVideoAdRewarded() {
    ENG_LOGI(kTag, "JNIFyberOnRewardedVideoAdRewarded");
    deliverAdEvent([] { update_AwardedVideo_Reward(AD_FYBER); });
}

void JavaAdEvents::JNIFyberOnInterstitialAvailability(bool available) {
    ENG_LOGI(kTag, "JNIFyberOnInterstitialAvailability");
    deliverAdEvent([available] { update_Interstitial_Init_Status(AD_FYBER, available); });
}

void JavaAdEvents::JNIFyberOnInterstitialAdClicked() {
    ENG_LOGI(kTag, "JNIFyberOnInterstitialAdClicked");
    // A click pays here too, as with SuperSonic and Adxmi.
    deliverAdEvent([] { update_Interstitial_Reward(AD_FYBER); });
}

void JavaAdEvents::JNIAdxmiOnOfferwallInitSuccess() {
    ENG_LOGI(kTag, "JNIAdxmiOnOfferwallInitSuccess");
    deliverAdEvent([] { update_OfferWall_Init_Success(AD_ADXMI); });
}

void JavaAdEvents::JNIAdxmiOnOfferwallAdCredited(int credits, int ignored, bool flag) {
    ENG_LOGI(kTag, "JNIAdxmiOnOfferwallAdCredited");
    (void)ignored;
    // Same rule as SuperSonic: 7 credits with the flag true pay 70 candies, and with it false
    // nothing.
    offerWallCreditInTens(AD_ADXMI, credits, flag);
}

void JavaAdEvents::JNIAdxmiOnVideoAvailabilityChanged(bool available) {
    ENG_LOGI(kTag, "JNIAdxmiOnVideoAvailabilityChanged");
    deliverAdEvent([available] { update_AwardedVideo_Init_Status(AD_ADXMI, available); });
}

void JavaAdEvents::JNIAdxmiOnRewardedVideoAdRewarded() {
    ENG_LOGI(kTag, "JNIAdxmiOnRewardedVideoAdRewarded");
    deliverAdEvent([] { update_AwardedVideo_Reward(AD_ADXMI); });
}

void JavaAdEvents::JNIAdxmiOnInterstitialAvailability(bool available) {
    ENG_LOGI(kTag, "JNIAdxmiOnInterstitialAvailability");
    // Writes the interstitial flag only; the video flag of the same network keeps its value.
    deliverAdEvent([available] { update_Interstitial_Init_Status(AD_ADXMI, available); });
}

void JavaAdEvents::JNIAdxmiOnInterstitialAdClicked() {
    ENG_LOGI(kTag, "JNIAdxmiOnInterstitialAdClicked");
    deliverAdEvent([] { update_Interstitial_Reward(AD_ADXMI); });
}
