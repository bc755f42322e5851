#pragma once
// The ad events the Java side reports: one function per native method that the Java classes of
// the package "module" declare, under that method's name, with the method's arguments in C++
// types. Each writes its own name to the log under the tag "AdEvents", then makes its event with
// the rules of the native methods (SuperSonic's and Adxmi's offer-wall credits are worth ten
// candies each and count only with the flag true) and hands it to the game thread
// (deliverAdEvent, AdEvents.h), where the update_* function writes its flag and calls the hook of
// the scene on screen.
//
// This is the one way in for the Java side's reports: the exported JNI natives
// (jni/ModuleNatives.cpp) only convert their JNI arguments (a Java boolean is true when
// non-zero) and call these, and a host with no Java side whose stand-in reports like it does
// (the test-mode ad networks) calls them as the Java side would. Any thread.
class JavaAdEvents {
public:
    // module/SuperSonic
    static void JNISuperSonicOnOfferwallInitSuccess();
    static void JNISuperSonicOnOfferwallAdCredited(int credits, int ignored, bool flag);
    static void JNISuperSonicOnVideoAvailabilityChanged(bool available);
    static void JNISuperSonicOnRewardedVideoAdRewarded();
    static void JNISuperSonicOnInterstitialAvailability(bool available);
    static void JNISuperSonicOnInterstitialAdClicked();
    // module/NativeX
    static void JNINativeXOnOfferwallInitSuccess();
    static void JNINativeXAdCredited(int amount);
    static void JNINativeXOnVideoAvailabilityChanged(bool available);
    // module/TapjoyAd
    static void JNITapjoyOnOfferwallInitSuccess();
    static void JNITapjoyAdCredited(int amount);
    // module/AppodealAd
    static void JNIAppodealOnRewardedVideoAdRewarded();
    static void JNIAppodealOnInterstitialAdRewarded();
    // module/StartApp
    static void JNIStartAppOnRewardedVideoAdRewarded();
    static void JNIStartAppOnInterstitialAdRewarded();
    // module/TrialPayAd
    static void JNITrialPayOnOfferwallInitSuccess();
    static void JNITrialPayOnOfferwallAdCredited(int amount);
    // module/FyberAd
    static void JNIFyberOnOfferwallInitSuccess();
    static void JNIFyberOnVideoAvailabilityChanged(bool available);
    static void JNIFyberOnRewardedVideoAdRewarded();
    static void JNIFyberOnInterstitialAvailability(bool available);
    static void JNIFyberOnInterstitialAdClicked();
    // module/AdxmiAd
    static void JNIAdxmiOnOfferwallInitSuccess();
    static void JNIAdxmiOnOfferwallAdCredited(int credits, int ignored, bool flag);
    static void JNIAdxmiOnVideoAvailabilityChanged(bool available);
    static void JNIAdxmiOnRewardedVideoAdRewarded();
    static void JNIAdxmiOnInterstitialAvailability(bool available);
    static void JNIAdxmiOnInterstitialAdClicked();
};
