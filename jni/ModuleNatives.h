#pragma once
// The native methods the Java side calls to report ad events, one per Java "native" declaration
// of the classes in the package "module" (static or instance: the second argument is the class
// or the object). Each calls the function of the same name in bridge/JavaAdEvents.h, which writes
// the name to the log and delivers the event on the game thread (at once when called there, else
// at the start of the next frame).
#include <jni.h>

extern "C" {

JNIEXPORT void JNICALL Java_module_SuperSonic_JNISuperSonicOnOfferwallInitSuccess(JNIEnv* env, jobject caller);
JNIEXPORT void JNICALL Java_module_SuperSonic_JNISuperSonicOnOfferwallAdCredited(JNIEnv* env, jobject caller, jint credits, jint ignored, jboolean flag);
JNIEXPORT void JNICALL Java_module_SuperSonic_JNISuperSonicOnVideoAvailabilityChanged(JNIEnv* env, jobject caller, jboolean available);
JNIEXPORT void JNICALL Java_module_SuperSonic_JNISuperSonicOnRewardedVideoAdRewarded(JNIEnv* env, jobject caller);
JNIEXPORT void JNICALL Java_module_SuperSonic_JNISuperSonicOnInterstitialAvailability(JNIEnv* env, jobject caller, jboolean available);
JNIEXPORT void JNICALL Java_module_SuperSonic_JNISuperSonicOnInterstitialAdClicked(JNIEnv* env, jobject caller);
JNIEXPORT void JNICALL Java_module_NativeX_JNINativeXOnOfferwallInitSuccess(JNIEnv* env, jobject caller);
JNIEXPORT void JNICALL Java_module_NativeX_JNINativeXAdCredited(JNIEnv* env, jobject caller, jint amount);
JNIEXPORT void JNICALL Java_module_NativeX_JNINativeXOnVideoAvailabilityChanged(JNIEnv* env, jobject caller, jboolean available);
JNIEXPORT void JNICALL Java_module_TapjoyAd_JNITapjoyOnOfferwallInitSuccess(JNIEnv* env, jobject caller);
JNIEXPORT void JNICALL Java_module_TapjoyAd_JNITapjoyAdCredited(JNIEnv* env, jobject caller, jint amount);
JNIEXPORT void JNICALL Java_module_AppodealAd_JNIAppodealOnRewardedVideoAdRewarded(JNIEnv* env, jobject caller);
JNIEXPORT void JNICALL Java_module_AppodealAd_JNIAppodealOnInterstitialAdRewarded(JNIEnv* env, jobject caller);
JNIEXPORT void JNICALL Java_module_StartApp_JNIStartAppOnRewardedVideoAdRewarded(JNIEnv* env, jobject caller);
JNIEXPORT void JNICALL Java_module_StartApp_JNIStartAppOnInterstitialAdRewarded(JNIEnv* env, jobject caller);
JNIEXPORT void JNICALL Java_module_TrialPayAd_JNITrialPayOnOfferwallInitSuccess(JNIEnv* env, jobject caller);
JNIEXPORT void JNICALL Java_module_TrialPayAd_JNITrialPayOnOfferwallAdCredited(JNIEnv* env, jobject caller, jint amount);
JNIEXPORT void JNICALL Java_module_FyberAd_JNIFyberOnOfferwallInitSuccess(JNIEnv* env, jobject caller);
JNIEXPORT void JNICALL Java_module_FyberAd_JNIFyberOnVideoAvailabilityChanged(JNIEnv* env, jobject caller, jboolean available);
JNIEXPORT void JNICALL Java_module_FyberAd_JNIFyberOnRewardedVideoAdRewarded(JNIEnv* env, jobject caller);
JNIEXPORT void JNICALL Java_module_FyberAd_JNIFyberOnInterstitialAvailability(JNIEnv* env, jobject caller, jboolean available);
JNIEXPORT void JNICALL Java_module_FyberAd_JNIFyberOnInterstitialAdClicked(JNIEnv* env, jobject caller);
JNIEXPORT void JNICALL Java_module_AdxmiAd_JNIAdxmiOnOfferwallInitSuccess(JNIEnv* env, jobject caller);
JNIEXPORT void JNICALL Java_module_AdxmiAd_JNIAdxmiOnOfferwallAdCredited(JNIEnv* env, jobject caller, jint credits, jint ignored, jboolean flag);
JNIEXPORT void JNICALL Java_module_AdxmiAd_JNIAdxmiOnVideoAvailabilityChanged(JNIEnv* env, jobject caller, jboolean available);
JNIEXPORT void JNICALL Java_module_AdxmiAd_JNIAdxmiOnRewardedVideoAdRewarded(JNIEnv* env, jobject caller);
JNIEXPORT void JNICALL Java_module_AdxmiAd_JNIAdxmiOnInterstitialAvailability(JNIEnv* env, jobject caller, jboolean available);
JNIEXPORT void JNICALL Java_module_AdxmiAd_JNIAdxmiOnInterstitialAdClicked(JNIEnv* env, jobject caller);

}  // extern "C"
