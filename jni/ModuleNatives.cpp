#include "jni/ModuleNatives.h"

#include <cstdint>
#include <limits>

#include "bridge/AdEvents.h"
#include "engine/base/Log.h"

namespace {

constexpr const char* kTag = "AdEvents";

// Offer-wall credits of SuperSonic and Adxmi are worth ten candies each. The product is clamped
// to the int range instead of wrapping, so a huge credit never turns into a negative reward.
int creditsTimesTen(jint credits) {
    const std::int64_t product = static_cast<std::int64_t>(credits) * 10;
    if (product > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (product < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(product);
}

void offerWallCredit(AD_TYPE type, jint credits, jboolean flag) {
    if (flag == JNI_FALSE) {
        return;
    }
    const int amount = creditsTimesTen(credits);
    deliverAdEvent([type, amount] { update_OfferWall_Reward(type, amount); });
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_module_SuperSonic_JNISuperSonicOnOfferwallInitSuccess(JNIEnv*, jobject) {
    ENG_LOGI(kTag, "JNISuperSonicOnOfferwallInitSuccess");
    deliverAdEvent([] { update_OfferWall_Init_Success(AD_SUPERSONIC); });
}

JNIEXPORT void JNICALL Java_module_SuperSonic_JNISuperSonicOnOfferwallAdCredited(JNIEnv*, jobject, jint credits, jint, jboolean flag) {
    ENG_LOGI(kTag, "JNISuperSonicOnOfferwallAdCredited");
    offerWallCredit(AD_SUPERSONIC, credits, flag);
}

JNIEXPORT void JNICALL Java_module_SuperSonic_JNISuperSonicOnVideoAvailabilityChanged(JNIEnv*, jobject, jboolean available) {
    ENG_LOGI(kTag, "JNISuperSonicOnVideoAvailabilityChanged");
    const bool isAvailable = available != JNI_FALSE;
    deliverAdEvent([isAvailable] { update_AwardedVideo_Init_Status(AD_SUPERSONIC, isAvailable); });
}

JNIEXPORT void JNICALL Java_module_SuperSonic_JNISuperSonicOnRewardedVideoAdRewarded(JNIEnv*, jobject) {
    ENG_LOGI(kTag, "JNISuperSonicOnRewardedVideoAdRewarded");
    deliverAdEvent([] { update_AwardedVideo_Reward(AD_SUPERSONIC); });
}

JNIEXPORT void JNICALL Java_module_SuperSonic_JNISuperSonicOnInterstitialAvailability(JNIEnv*, jobject, jboolean available) {
    ENG_LOGI(kTag, "JNISuperSonicOnInterstitialAvailability");
    const bool isAvailable = available != JNI_FALSE;
    deliverAdEvent([isAvailable] { update_Interstitial_Init_Status(AD_SUPERSONIC, isAvailable); });
}

JNIEXPORT void JNICALL Java_module_SuperSonic_JNISuperSonicOnInterstitialAdClicked(JNIEnv*, jobject) {
    ENG_LOGI(kTag, "JNISuperSonicOnInterstitialAdClicked");
    deliverAdEvent([] { update_Interstitial_Reward(AD_SUPERSONIC); });
}

JNIEXPORT void JNICALL Java_module_NativeX_JNINativeXOnOfferwallInitSuccess(JNIEnv*, jobject) {
    ENG_LOGI(kTag, "JNINativeXOnOfferwallInitSuccess");
    deliverAdEvent([] { update_OfferWall_Init_Success(AD_NATIVEX); });
}

JNIEXPORT void JNICALL Java_module_NativeX_JNINativeXAdCredited(JNIEnv*, jobject, jint amount) {
    ENG_LOGI(kTag, "JNINativeXAdCredited");
    const int value = amount;
    deliverAdEvent([value] { update_OfferWall_Reward(AD_NATIVEX, value); });
}

JNIEXPORT void JNICALL Java_module_NativeX_JNINativeXOnVideoAvailabilityChanged(JNIEnv*, jobject, jboolean available) {
    ENG_LOGI(kTag, "JNINativeXOnVideoAvailabilityChanged");
    const bool isAvailable = available != JNI_FALSE;
    deliverAdEvent([isAvailable] { update_AwardedVideo_Init_Status(AD_NATIVEX, isAvailable); });
}

JNIEXPORT void JNICALL Java_module_TapjoyAd_JNITapjoyOnOfferwallInitSuccess(JNIEnv*, jobject) {
    ENG_LOGI(kTag, "JNITapjoyOnOfferwallInitSuccess");
    deliverAdEvent([] { update_OfferWall_Init_Success(AD_TAPJOY); });
}

JNIEXPORT void JNICALL Java_module_TapjoyAd_JNITapjoyAdCredited(JNIEnv*, jobject, jint amount) {
    ENG_LOGI(kTag, "JNITapjoyAdCredited");
    const int value = amount;
    deliverAdEvent([value] { update_OfferWall_Reward(AD_TAPJOY, value); });
}

JNIEXPORT void JNICALL Java_module_AppodealAd_JNIAppodealOnRewardedVideoAdRewarded(JNIEnv*, jobject) {
    ENG_LOGI(kTag, "JNIAppodealOnRewardedVideoAdRewarded");
    deliverAdEvent([] { update_AwardedVideo_Reward(AD_APPODEAL); });
}

JNIEXPORT void JNICALL Java_module_AppodealAd_JNIAppodealOnInterstitialAdRewarded(JNIEnv*, jobject) {
    ENG_LOGI(kTag, "JNIAppodealOnInterstitialAdRewarded");
    deliverAdEvent([] { update_Interstitial_Reward(AD_APPODEAL); });
}

JNIEXPORT void JNICALL Java_module_StartApp_JNIStartAppOnRewardedVideoAdRewarded(JNIEnv*, jobject) {
    ENG_LOGI(kTag, "JNIStartAppOnRewardedVideoAdRewarded");
    deliverAdEvent([] { update_AwardedVideo_Reward(AD_STARTAPP); });
}

JNIEXPORT void JNICALL Java_module_StartApp_JNIStartAppOnInterstitialAdRewarded(JNIEnv*, jobject) {
    ENG_LOGI(kTag, "JNIStartAppOnInterstitialAdRewarded");
    deliverAdEvent([] { update_Interstitial_Reward(AD_STARTAPP); });
}

JNIEXPORT void JNICALL Java_module_TrialPayAd_JNITrialPayOnOfferwallInitSuccess(JNIEnv*, jobject) {
    ENG_LOGI(kTag, "JNITrialPayOnOfferwallInitSuccess");
    deliverAdEvent([] { update_OfferWall_Init_Success(AD_TRIALPAY); });
}

JNIEXPORT void JNICALL Java_module_TrialPayAd_JNITrialPayOnOfferwallAdCredited(JNIEnv*, jobject, jint amount) {
    ENG_LOGI(kTag, "JNITrialPayOnOfferwallAdCredited");
    const int value = amount;
    deliverAdEvent([value] { update_OfferWall_Reward(AD_TRIALPAY, value); });
}

JNIEXPORT void JNICALL Java_module_FyberAd_JNIFyberOnOfferwallInitSuccess(JNIEnv*, jobject) {
    ENG_LOGI(kTag, "JNIFyberOnOfferwallInitSuccess");
    deliverAdEvent([] { update_OfferWall_Init_Success(AD_FYBER); });
}

JNIEXPORT void JNICALL Java_module_FyberAd_JNIFyberOnVideoAvailabilityChanged(JNIEnv*, jobject, jboolean available) {
    ENG_LOGI(kTag, "JNIFyberOnVideoAvailabilityChanged");
    const bool isAvailable = available != JNI_FALSE;
    deliverAdEvent([isAvailable] { update_AwardedVideo_Init_Status(AD_FYBER, isAvailable); });
}

JNIEXPORT void JNICALL Java_module_FyberAd_JNIFyberOnRewardedVideoAdRewarded(JNIEnv*, jobject) {
    ENG_LOGI(kTag, "JNIFyberOnRewardedVideoAdRewarded");
    deliverAdEvent([] { update_AwardedVideo_Reward(AD_FYBER); });
}

JNIEXPORT void JNICALL Java_module_FyberAd_JNIFyberOnInterstitialAvailability(JNIEnv*, jobject, jboolean available) {
    ENG_LOGI(kTag, "JNIFyberOnInterstitialAvailability");
    const bool isAvailable = available != JNI_FALSE;
    deliverAdEvent([isAvailable] { update_Interstitial_Init_Status(AD_FYBER, isAvailable); });
}

JNIEXPORT void JNICALL Java_module_FyberAd_JNIFyberOnInterstitialAdClicked(JNIEnv*, jobject) {
    ENG_LOGI(kTag, "JNIFyberOnInterstitialAdClicked");
    deliverAdEvent([] { update_Interstitial_Reward(AD_FYBER); });
}

JNIEXPORT void JNICALL Java_module_AdxmiAd_JNIAdxmiOnOfferwallInitSuccess(JNIEnv*, jobject) {
    ENG_LOGI(kTag, "JNIAdxmiOnOfferwallInitSuccess");
    deliverAdEvent([] { update_OfferWall_Init_Success(AD_ADXMI); });
}

JNIEXPORT void JNICALL Java_module_AdxmiAd_JNIAdxmiOnOfferwallAdCredited(JNIEnv*, jobject, jint credits, jint, jboolean flag) {
    ENG_LOGI(kTag, "JNIAdxmiOnOfferwallAdCredited");
    offerWallCredit(AD_ADXMI, credits, flag);
}

JNIEXPORT void JNICALL Java_module_AdxmiAd_JNIAdxmiOnVideoAvailabilityChanged(JNIEnv*, jobject, jboolean available) {
    ENG_LOGI(kTag, "JNIAdxmiOnVideoAvailabilityChanged");
    const bool isAvailable = available != JNI_FALSE;
    deliverAdEvent([isAvailable] { update_AwardedVideo_Init_Status(AD_ADXMI, isAvailable); });
}

JNIEXPORT void JNICALL Java_module_AdxmiAd_JNIAdxmiOnRewardedVideoAdRewarded(JNIEnv*, jobject) {
    ENG_LOGI(kTag, "JNIAdxmiOnRewardedVideoAdRewarded");
    deliverAdEvent([] { update_AwardedVideo_Reward(AD_ADXMI); });
}

JNIEXPORT void JNICALL Java_module_AdxmiAd_JNIAdxmiOnInterstitialAvailability(JNIEnv*, jobject, jboolean available) {
    ENG_LOGI(kTag, "JNIAdxmiOnInterstitialAvailability");
    const bool isAvailable = available != JNI_FALSE;
    deliverAdEvent([isAvailable] { update_Interstitial_Init_Status(AD_ADXMI, isAvailable); });
}

JNIEXPORT void JNICALL Java_module_AdxmiAd_JNIAdxmiOnInterstitialAdClicked(JNIEnv*, jobject) {
    ENG_LOGI(kTag, "JNIAdxmiOnInterstitialAdClicked");
    deliverAdEvent([] { update_Interstitial_Reward(AD_ADXMI); });
}

}  // extern "C"
