#pragma once
// Calls into the Java side of the app: six call shapes that do all the JNI work, and Module, one
// static function per Java method of the app's "module/..." classes. Stateless.
//
// Every call writes a `java` event line (class path, method, then the arguments: strings quoted,
// booleans true/false), with or without a Java VM. Without a VM the call goes to the platform's
// services (connectivity, sharing, else the Java stand-in: engine/platform/PlatformServices.h),
// and a query that none answers is false. A missing class or
// method makes no call; an exception thrown by Java is cleared and logged, and a query that
// threw answers false. Strings are UTF-8; they reach Java intact (invalid bytes as U+FFFD).
// Game thread only.
#include <string>

// The call shapes: static method `method` of the Java class at `classPath`, with the JNI
// signature of each shape: "()V", "(Ljava/lang/String;)V", two and three strings, "()Z", "(Z)V".
void common_void_call(const char* classPath, const char* method);
void common_void_1_string_call(const char* classPath, const char* method, const std::string& a);
void common_void_2_string_call(const char* classPath, const char* method, const std::string& a,
                               const std::string& b);
void common_void_3_string_call(const char* classPath, const char* method, const std::string& a,
                               const std::string& b, const std::string& c);
bool common_bool_call(const char* classPath, const char* method);
void common_void_1_bool_call(const char* classPath, const char* method, bool flag);

class Module {
public:
    // "module/Module"
    static bool isInternetAvailable();
    static void FB_Share(const std::string& title, const std::string& text, const std::string& link);
    static void FB_Share_Photo(const std::string& a, const std::string& b, const std::string& c);

    // "module/AdmobModule"
    static void admob_Cache_Ad_Banner(const std::string& id);
    static void admob_Cache_Ad_Interstitial(const std::string& id);
    static void admob_Show_Ad_Banner(bool visible);
    static void admob_Show_Ad_Interstitial();

    // "module/SuperSonic"
    static void supersonic_Init(const std::string& key);
    static void supersonic_Show_OfferWall();
    static void supersonic_Show_AwardedVideo();
    static void supersonic_Show_Interstitial();
    static bool supersonic_Is_Interstitial_Available();  // false; makes no Java call
    static void supersonic_Load_Interstitial();          // makes no Java call

    // "module/NativeX"
    static void nativeX_Init(const std::string& id);
    static void nativeX_Show_OfferWall();
    static void nativeX_Show_AwardedVideo();
    static void nativeX_Show_Interstitial();

    // "module/AppodealAd"
    static void Appodeal_Init(const std::string& key);
    static void Appodeal_Show_Banner_Top();
    static void Appodeal_Show_Banner_Bottom();
    static void Appodeal_Hide_Banner();
    static bool Appodeal_Is_Interstitial_Available();
    static void Appodeal_Load_Interstitial();
    static void Appodeal_Show_Interstitial();
    static bool Appodeal_Is_Video_Available();
    static void Appodeal_Load_Video();
    static void Appodeal_Show_Video();

    // "module/TapjoyAd"
    static void tapjoy_Init(const std::string& key);
    static void tapjoy_Show_OfferWall();
    static void tapjoy_Show_AwardedVideo();
    static void tapjoy_Show_Interstitial();

    // "module/StartApp"
    static void StartApp_Init(const std::string& id);
    static bool StartApp_Is_Interstitial_Available();
    static void StartApp_Load_Interstitial();
    static void StartApp_Show_Interstitial();
    static bool StartApp_Is_Video_Available();
    static void StartApp_Load_Video();
    static void StartApp_Show_Video();
    static void StartApp_Show_OfferWall();
    static void StartApp_Show_Banner_Top();
    static void StartApp_Show_Banner_Bottom();
    static void StartApp_Hide_Banner();

    // "module/TrialPayAd"
    static void trialpay_Init(const std::string& id);
    static void trialpay_Show_OfferWall();

    // "module/FyberAd"
    static void Fyber_Init(const std::string& appId, const std::string& secondKey);
    static void Fyber_Show_OfferWall();
    static void Fyber_Show_AwardedVideo();
    static bool Fyber_Is_Interstitial_Available();
    static void Fyber_Load_Interstitial();
    static void Fyber_Show_Interstitial();
    static void Fyber_Show_Banner_Top();
    static void Fyber_Show_Banner_Bottom();
    static void Fyber_Hide_Banner();

    // "module/MobrandAd"
    static void Mobrand_Init(const std::string& key);
    static void Mobrand_Show_OfferWall();
    static void Mobrand_Show_AwardedVideo();
    static bool Mobrand_Is_Interstitial_Available();
    static void Mobrand_Load_Interstitial();
    static void Mobrand_Show_Interstitial();
    static void Mobrand_Show_Banner_Top();
    static void Mobrand_Show_Banner_Bottom();
    static void Mobrand_Hide_Banner();

    // "module/AdxmiAd"
    static void Adxmi_Init(const std::string& key, const std::string& secondKey);
    static void Adxmi_Show_OfferWall();
    static void Adxmi_Show_AwardedVideo();
    static bool Adxmi_Is_Interstitial_Available();
    static void Adxmi_Show_Interstitial();
};
