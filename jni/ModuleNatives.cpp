/*
 * Receives calls from the Java ad classes of the package named module and passes them on as plain
 * C++ calls. Nothing is stored here, and neither the JNIEnv nor the calling object is used. A call
 * runs on the Java thread that made it and returns to Java once the C++ function has returned.
 * Flags are compared with JNI_FALSE to make a bool; numbers go on as they came.
 */
#include "jni/ModuleNatives.h"

#include "bridge/JavaAdEvents.h"

// Each native hands its arguments, converted from JNI's types, to the function of the same name,
// which logs the name and delivers the event (bridge/JavaAdEvents.h).

extern "C" {

// The Java VM finds this by its exported name: Java_, the package, the class, then the method.
// Renaming any of these on one side alone makes the Java call fail with UnsatisfiedLinkError
// unless the native is registered by hand.
JNIEXPORT void JNICALL Java_module_SuperSonic_JNISuperSonicOnOfferwallInitSuccess(JNIEnv*, jobject) {
    JavaAdEvents::JNISuperSonicOnOfferwallInitSuccess();
}

// Two of the arguments are both jint, so the compiler would not notice if they were swapped; the
// order must stay that of the Java declaration.
JNIEXPORT void JNICALL Java_module_SuperSonic_JNISuperSonicOnOfferwallAdCredited(JNIEnv*, jobject, jint credits, jint ignored, jboolean flag) {
    JavaAdEvents::JNISuperSonicOnOfferwallAdCredited(credits, ignored, flag != JNI_FALSE);
}

// A jboolean is an unsigned byte, and comparing with JNI_FALSE makes any nonzero value true.
JNIEXPORT void JNICALL Java_module_SuperSonic_JNISuperSonicOnVideoAvailabilityChanged(JNIEnv*, jobject, jboolean available) {
    JavaAdEvents::JNISuperSonicOnVideoAvailabilityChanged(available != JNI_FALSE);
}

// Carries no amount, so the receiver learns only that a reward is due.
JNIEXPORT void JNICALL Java_module_SuperSonic_JNISuperSonicOnRewardedVideoAdRewarded(JNIEnv*, jobject) {
    JavaAdEvents::JNISuperSonicOnRewardedVideoAdRewarded();
}

// Called with false as well as true: the value is passed on either way, not just when an ad
// becomes available.
JNIEXPORT void JNICALL Java_module_SuperSonic_JNISuperSonicOnInterstitialAvailability(JNIEnv*, jobject, jboolean available) {
    JavaAdEvents::JNISuperSonicOnInterstitialAvailability(available != JNI_FALSE);
}

JNIEXPORT void JNICALL Java_module_SuperSonic_JNISuperSonicOnInterstitialAdClicked(JNIEnv*, jobject) {
    JavaAdEvents::JNISuperSonicOnInterstitialAdClicked();
}

JNIEXPORT void JNICALL Java_module_NativeX_JNINativeXOnOfferwallInitSuccess(JNIEnv*, jobject) {
    JavaAdEvents::JNINativeXOnOfferwallInitSuccess();
}

// Takes one number where the credit call above takes three arguments. The exported name does not
// encode argument types, so a mismatch with the Java declaration would still link and then read
// wrong values.
JNIEXPORT void JNICALL Java_module_NativeX_JNINativeXAdCredited(JNIEnv*, jobject, jint amount) {
    JavaAdEvents::JNINativeXAdCredited(amount);
}

JNIEXPORT void JNICALL Java_module_NativeX_JNINativeXOnVideoAvailabilityChanged(JNIEnv*, jobject, jboolean available) {
    JavaAdEvents::JNINativeXOnVideoAvailabilityChanged(available != JNI_FALSE);
}

JNIEXPORT void JNICALL Java_module_TapjoyAd_JNITapjoyOnOfferwallInitSuccess(JNIEnv*, jobject) {
    JavaAdEvents::JNITapjoyOnOfferwallInitSuccess();
}

// The amount is not checked here; zero or a negative number reaches the C++ function unchanged.
JNIEXPORT void JNICALL Java_module_TapjoyAd_JNITapjoyAdCredited(JNIEnv*, jobject, jint amount) {
    JavaAdEvents::JNITapjoyAdCredited(amount);
}

JNIEXPORT void JNICALL Java_module_AppodealAd_JNIAppodealOnRewardedVideoAdRewarded(JNIEnv*, jobject) {
    JavaAdEvents::JNIAppodealOnRewardedVideoAdRewarded();
}

// Kept apart from the rewarded video call, so the receiver can tell which kind of ad earned the
// reward.
JNIEXPORT void JNICALL Java_module_AppodealAd_JNIAppodealOnInterstitialAdRewarded(JNIEnv*, jobject) {
    JavaAdEvents::JNIAppodealOnInterstitialAdRewarded();
}

JNIEXPORT void JNICALL Java_module_StartApp_JNIStartAppOnRewardedVideoAdRewarded(JNIEnv*, jobject) {
    JavaAdEvents::JNIStartAppOnRewardedVideoAdRewarded();
}

JNIEXPORT void JNICALL Java_module_StartApp_JNIStartAppOnInterstitialAdRewarded(JNIEnv*, jobject) {
    JavaAdEvents::JNIStartAppOnInterstitialAdRewarded();
}

JNIEXPORT void JNICALL Java_module_TrialPayAd_JNITrialPayOnOfferwallInitSuccess(JNIEnv*, jobject) {
    JavaAdEvents::JNITrialPayOnOfferwallInitSuccess();
}

// A credit call with a single number, although the name matches the three-argument form used by
// other classes; the parameter list follows the class, not the method name.
JNIEXPORT void JNICALL Java_module_TrialPayAd_JNITrialPayOnOfferwallAdCredited(JNIEnv*, jobject, jint amount) {
    JavaAdEvents::JNITrialPayOnOfferwallAdCredited(amount);
}

JNIEXPORT void JNICALL Java_module_FyberAd_JNIFyberOnOfferwallInitSuccess(JNIEnv*, jobject) {
    JavaAdEvents::JNIFyberOnOfferwallInitSuccess();
}

// Repeated values are not filtered: two calls with true in a row are both passed on.
JNIEXPORT void JNICALL Java_module_FyberAd_JNIFyberOnVideoAvailabilityChanged(JNIEnv*, jobject, jboolean available) {
    JavaAdEvents::JNIFyberOnVideoAvailabilityChanged(available != JNI_FALSE);
}

JNIEXPORT void JNICALL Java_module_FyberAd_JNIFyberOnRewardedVideoAdRewarded(JNIEnv*, jobject) {
    JavaAdEvents::JNIFyberOnRewardedVideoAdRewarded();
}

// Separate from video availability, so one kind of ad can be ready while the other is not.
JNIEXPORT void JNICALL Java_module_FyberAd_JNIFyberOnInterstitialAvailability(JNIEnv*, jobject, jboolean available) {
    JavaAdEvents::JNIFyberOnInterstitialAvailability(available != JNI_FALSE);
}

JNIEXPORT void JNICALL Java_module_FyberAd_JNIFyberOnInterstitialAdClicked(JNIEnv*, jobject) {
    JavaAdEvents::JNIFyberOnInterstitialAdClicked();
}

JNIEXPORT void JNICALL Java_module_AdxmiAd_JNIAdxmiOnOfferwallInitSuccess(JNIEnv*, jobject) {
    JavaAdEvents::JNIAdxmiOnOfferwallInitSuccess();
}

// Same argument order as the first three-argument credit call: two numbers, then the flag, which
// alone is converted.
JNIEXPORT void JNICALL Java_module_AdxmiAd_JNIAdxmiOnOfferwallAdCredited(JNIEnv*, jobject, jint credits, jint ignored, jboolean flag) {
    JavaAdEvents::JNIAdxmiOnOfferwallAdCredited(credits, ignored, flag != JNI_FALSE);
}

JNIEXPORT void JNICALL Java_module_AdxmiAd_JNIAdxmiOnVideoAvailabilityChanged(JNIEnv*, jobject, jboolean available) {
    JavaAdEvents::JNIAdxmiOnVideoAvailabilityChanged(available != JNI_FALSE);
}

JNIEXPORT void JNICALL Java_module_AdxmiAd_JNIAdxmiOnRewardedVideoAdRewarded(JNIEnv*, jobject) {
    JavaAdEvents::JNIAdxmiOnRewardedVideoAdRewarded();
}

JNIEXPORT void JNICALL Java_module_AdxmiAd_JNIAdxmiOnInterstitialAvailability(JNIEnv*, jobject, jboolean available) {
    JavaAdEvents::JNIAdxmiOnInterstitialAvailability(available != JNI_FALSE);
}

// Reports only the click; no reward or amount comes with it.
JNIEXPORT void JNICALL Java_module_AdxmiAd_JNIAdxmiOnInterstitialAdClicked(JNIEnv*, jobject) {
    JavaAdEvents::JNIAdxmiOnInterstitialAdClicked();
}

}  // extern "C"
