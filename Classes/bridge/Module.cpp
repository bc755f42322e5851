#include "bridge/Module.h"

#include <initializer_list>
#include <optional>
#include <utility>

#include "engine/base/Log.h"
#include "engine/jni/Utf16.h"
#include "engine/platform/PlatformServices.h"
#if TC_HAVE_JNI
#include "engine/jni/JavaBridge.h"
#endif

namespace {

constexpr const char* kTag = "Module";

// JNI method descriptors: argument types in parentheses, then the result, with V for void and Z
// for boolean. They take part in the lookup, so a Java method whose arguments or result differ is
// not found even if its name matches.
constexpr const char* kSigVoid = "()V";
constexpr const char* kSigString1 = "(Ljava/lang/String;)V";
constexpr const char* kSigString2 = "(Ljava/lang/String;Ljava/lang/String;)V";
constexpr const char* kSigString3 = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
constexpr const char* kSigBoolResult = "()Z";
constexpr const char* kSigBoolArg = "(Z)V";

// One argument as the event line shows it: a quoted string (as Java will see it) or true/false.
std::string eventText(const std::string& s) { return eng::EventLog::quote(eng::jni::sanitizeUtf8(s)); }
// Pass a std::string, not a bare char pointer, to get the quoted form: C++ prefers the built-in
// conversion from pointer to bool, so a pointer would land in this overload and show as a truth
// value.
std::string eventText(bool b) { return eng::EventLog::boolText(b); }

// Joins class, method and arguments with single spaces, for example "module/AdmobModule
// setBannerVisible true". The call shapes run this before anything else, so the line records the
// request even when the call itself then fails.
void logJavaCall(const char* classPath, const char* method, std::initializer_list<std::string> args) {
    std::string line = std::string(classPath) + " " + method;
    for (const std::string& a : args) {
        line += ' ';
        line += a;
    }
    eng::EventLog::emit("java", line);
}

#if TC_HAVE_JNI
// Asked anew for each call instead of being remembered, so a VM registered later is noticed.
bool hasJavaVM() { return eng::jni::getJavaVM() != nullptr; }
#else
// Built without a JDK (the desktop game on its own): no Java VM can ever be there.
bool hasJavaVM() { return false; }
#endif

// Without a Java VM a call goes to the stand-in, if one is installed, and its answer (a query's
// result; false for any other call) is returned. Empty when the call is Java's to make.
std::optional<bool> callStandIn(const char* classPath, const char* method,
                                std::initializer_list<const std::string*> strings, const bool* flag, bool query) {
    if (hasJavaVM()) {
        return std::nullopt;
    }
    // A copy, so a stand-in that installs other services during its call stays alive until it returns.
    const auto standIn = eng::Platform::services().javaStandIn;
    if (!standIn) {
        return std::nullopt;
    }
    eng::JavaCall call;
    call.classPath = classPath;
    call.method = method;
    for (const std::string* s : strings) {
        call.strings.push_back(*s);
    }
    // hasFlag tells a call without a boolean argument apart from one whose argument is false; flag
    // is false in both cases.
    call.hasFlag = flag != nullptr;
    call.flag = flag != nullptr && *flag;
    call.query = query;
    return standIn(call) && query;
}

enum class Returns { Void, Boolean };

// The common body of every shape: look up, make the Java strings, call, release every local
// reference (the strings in argument order, then the class), clear any exception.
// Returns the Java boolean result (false for a void method, a failed lookup or a throw).
#if TC_HAVE_JNI
bool invokeStatic(const char* classPath, const char* method, const char* signature, Returns returns,
                  std::initializer_list<const std::string*> strings, const bool* flag) {
    eng::jni::StaticMethodInfo info;
    // A failed lookup ends the call before any Java string is made, so there is nothing to release
    // yet.
    if (!eng::jni::getStaticMethodInfo(info, classPath, method, signature)) {
        return false;
    }
    JNIEnv* env = info.env;
    // The guard takes over the class reference from the lookup, so the early return below releases
    // it as well. It has to outlive the call, which uses info.classRef.
    eng::jni::LocalRef<jclass> classRef(env, info.classRef);

    // Room for the longest shape, three strings. Strings and the flag share these slots, so a
    // shape with more arguments needs a larger value here.
    constexpr std::size_t kMaxArgs = 3;
    eng::jni::LocalRef<jstring> stringRefs[kMaxArgs];
    jvalue args[kMaxArgs] = {};
    std::size_t count = 0;
    for (const std::string* s : strings) {
        jstring js = eng::jni::newJavaString(env, *s);
        // A null string means the conversion failed. The whole call is given up, because Java
        // would otherwise receive null in place of an argument.
        if (js == nullptr) {
            ENG_LOGW(kTag, "%s.%s not called: an argument could not be made a Java string", classPath, method);
            return false;  // the guards release what was made so far
        }
        // The guard owns the reference and args holds just the bare handle, so the guards must
        // stay untouched until the call has returned.
        stringRefs[count] = eng::jni::LocalRef<jstring>(env, js);
        args[count].l = js;
        ++count;
    }
    // The flag takes the slot after the strings, so a signature that mixes them must list the
    // boolean last. In the one shape that uses it there are no strings and it lands in slot 0.
    if (flag != nullptr) {
        args[count].z = *flag ? JNI_TRUE : JNI_FALSE;
        ++count;
    }

    bool answer = false;
    if (returns == Returns::Boolean) {
        // The call function must match the return type in the signature, which is why `returns` is
        // passed along with it. The A variants read their arguments from the jvalue array, guided
        // by the method's signature.
        answer = env->CallStaticBooleanMethodA(info.classRef, info.methodID, args) != JNI_FALSE;
    } else {
        env->CallStaticVoidMethodA(info.classRef, info.methodID, args);
    }
    // Checked directly after the call, since JNI permits few functions while an exception is
    // pending and the value returned by a method that threw means nothing. The text names the
    // call, for example "module/Module.isInternetAvailable".
    if (eng::jni::clearPendingException(env, (std::string(classPath) + "." + method).c_str())) {
        answer = false;  // a query that threw has no answer
    }
    // Released by hand to fix the order. Left to the destructors, three strings would go last to
    // first, as C++ destroys array elements in reverse.
    for (auto& ref : stringRefs) {
        ref.reset();
    }
    classRef.reset();
    return answer;
}
#else
// Without a Java VM there is nothing to look up: no call is made and a query answers false.
bool invokeStatic(const char*, const char*, const char*, Returns, std::initializer_list<const std::string*>,
                  const bool*) {
    return false;
}
#endif

}  // namespace

// ---- call shapes ------------------------------------------------------------------------------

void common_void_call(const char* classPath, const char* method) {
    logJavaCall(classPath, method, {});
    if (callStandIn(classPath, method, {}, nullptr, false)) return;
    invokeStatic(classPath, method, kSigVoid, Returns::Void, {}, nullptr);
}

void common_void_1_string_call(const char* classPath, const char* method, const std::string& a) {
    logJavaCall(classPath, method, {eventText(a)});
    if (callStandIn(classPath, method, {&a}, nullptr, false)) return;
    invokeStatic(classPath, method, kSigString1, Returns::Void, {&a}, nullptr);
}

void common_void_2_string_call(const char* classPath, const char* method, const std::string& a,
                               const std::string& b) {
    logJavaCall(classPath, method, {eventText(a), eventText(b)});
    if (callStandIn(classPath, method, {&a, &b}, nullptr, false)) return;
    // The signature has to agree with the number of strings in the list: nothing compares the two,
    // and the array is filled from the list alone.
    invokeStatic(classPath, method, kSigString2, Returns::Void, {&a, &b}, nullptr);
}

void common_void_3_string_call(const char* classPath, const char* method, const std::string& a,
                               const std::string& b, const std::string& c) {
    logJavaCall(classPath, method, {eventText(a), eventText(b), eventText(c)});
    if (callStandIn(classPath, method, {&a, &b, &c}, nullptr, false)) return;
    invokeStatic(classPath, method, kSigString3, Returns::Void, {&a, &b, &c}, nullptr);
}

bool common_bool_call(const char* classPath, const char* method) {
    logJavaCall(classPath, method, {});
    // An answer of false is still an answer and is returned as it is; only an empty optional leads
    // on to Java.
    if (const std::optional<bool> answer = callStandIn(classPath, method, {}, nullptr, true)) return *answer;
    return invokeStatic(classPath, method, kSigBoolResult, Returns::Boolean, {}, nullptr);
}

void common_void_1_bool_call(const char* classPath, const char* method, bool flag) {
    logJavaCall(classPath, method, {eventText(flag)});
    if (callStandIn(classPath, method, {}, &flag, false)) return;
    // The address of the parameter is enough, as it is read before this function returns.
    invokeStatic(classPath, method, kSigBoolArg, Returns::Void, {}, &flag);
}

// ---- Module ---------------------------------------------------------------------------------

namespace {
constexpr const char* kModule = "module/Module";
constexpr const char* kAdmob = "module/AdmobModule";
constexpr const char* kSuperSonic = "module/SuperSonic";
constexpr const char* kNativeX = "module/NativeX";
constexpr const char* kAppodeal = "module/AppodealAd";
constexpr const char* kTapjoy = "module/TapjoyAd";
constexpr const char* kStartApp = "module/StartApp";
constexpr const char* kTrialPay = "module/TrialPayAd";
constexpr const char* kFyber = "module/FyberAd";
constexpr const char* kMobrand = "module/MobrandAd";
constexpr const char* kAdxmi = "module/AdxmiAd";
}  // namespace

bool Module::isInternetAvailable() {
    if (const auto ask = eng::Platform::services().isInternetAvailable; !hasJavaVM() && ask) {
        logJavaCall(kModule, "isInternetAvailable", {});
        return ask();
    }
    return common_bool_call(kModule, "isInternetAvailable");
}

void Module::FB_Share(const std::string& title, const std::string& text, const std::string& link) {
    // Same choice as in isInternetAvailable. The event line keeps the Java method's name, so a log
    // reads alike whether the service or Java did the sharing.
    if (const auto share = eng::Platform::services().shareLink; !hasJavaVM() && share) {
        logJavaCall(kModule, "shareFacebook_Link", {eventText(title), eventText(text), eventText(link)});
        share(title, text, link);
        return;
    }
    common_void_3_string_call(kModule, "shareFacebook_Link", title, text, link);
}

void Module::FB_Share_Photo(const std::string& a, const std::string& b, const std::string& c) {
    common_void_3_string_call(kModule, "shareFacebook_Photo", a, b, c);
}

void Module::admob_Cache_Ad_Banner(const std::string& id) { common_void_1_string_call(kAdmob, "initBanner", id); }
void Module::admob_Cache_Ad_Interstitial(const std::string& id) { common_void_1_string_call(kAdmob, "initInterstitial", id); }
// One Java method both shows and hides the banner; the Top/Bottom networks have a separate
// hideBanner instead.
void Module::admob_Show_Ad_Banner(bool visible) { common_void_1_bool_call(kAdmob, "setBannerVisible", visible); }
void Module::admob_Show_Ad_Interstitial() { common_void_call(kAdmob, "showInterstitial"); }

void Module::supersonic_Init(const std::string& key) { common_void_1_string_call(kSuperSonic, "init", key); }
void Module::supersonic_Show_OfferWall() { common_void_call(kSuperSonic, "showOfferWall"); }
void Module::supersonic_Show_AwardedVideo() { common_void_call(kSuperSonic, "showAwardedVideo"); }
void Module::supersonic_Show_Interstitial() { common_void_call(kSuperSonic, "showInterstitial"); }
bool Module::supersonic_Is_Interstitial_Available() { return false; }
void Module::supersonic_Load_Interstitial() {}

void Module::nativeX_Init(const std::string& id) { common_void_1_string_call(kNativeX, "init", id); }
void Module::nativeX_Show_OfferWall() { common_void_call(kNativeX, "showOfferWall"); }
void Module::nativeX_Show_AwardedVideo() { common_void_call(kNativeX, "showAwardedVideo"); }
void Module::nativeX_Show_Interstitial() { common_void_call(kNativeX, "showInterstitial"); }

void Module::Appodeal_Init(const std::string& key) { common_void_1_string_call(kAppodeal, "init", key); }
void Module::Appodeal_Show_Banner_Top() { common_void_call(kAppodeal, "showBanner_Top"); }
void Module::Appodeal_Show_Banner_Bottom() { common_void_call(kAppodeal, "showBanner_Bottom"); }
void Module::Appodeal_Hide_Banner() { common_void_call(kAppodeal, "hideBanner"); }
bool Module::Appodeal_Is_Interstitial_Available() { return common_bool_call(kAppodeal, "isInterstitialAvailable"); }
void Module::Appodeal_Load_Interstitial() { common_void_call(kAppodeal, "loadInterstitial"); }
void Module::Appodeal_Show_Interstitial() { common_void_call(kAppodeal, "showInterstitial"); }
bool Module::Appodeal_Is_Video_Available() { return common_bool_call(kAppodeal, "isVideoAvailable"); }
void Module::Appodeal_Load_Video() { common_void_call(kAppodeal, "loadVideo"); }
void Module::Appodeal_Show_Video() { common_void_call(kAppodeal, "showVideo"); }

void Module::tapjoy_Init(const std::string& key) { common_void_1_string_call(kTapjoy, "init", key); }
void Module::tapjoy_Show_OfferWall() { common_void_call(kTapjoy, "showOfferWall"); }
void Module::tapjoy_Show_AwardedVideo() { common_void_call(kTapjoy, "showAwardedVideo"); }
void Module::tapjoy_Show_Interstitial() { common_void_call(kTapjoy, "showInterstitial"); }

void Module::StartApp_Init(const std::string& id) { common_void_1_string_call(kStartApp, "init", id); }
// Asks Java at the moment of the call. The flags in AdFlags.h have no entry for StartApp, so this
// does not duplicate one of them.
bool Module::StartApp_Is_Interstitial_Available() { return common_bool_call(kStartApp, "isInterstitialAvailable"); }
void Module::StartApp_Load_Interstitial() { common_void_call(kStartApp, "loadInterstitial"); }
void Module::StartApp_Show_Interstitial() { common_void_call(kStartApp, "showInterstitial"); }
bool Module::StartApp_Is_Video_Available() { return common_bool_call(kStartApp, "isVideoAvailable"); }
void Module::StartApp_Load_Video() { common_void_call(kStartApp, "loadVideo"); }
void Module::StartApp_Show_Video() { common_void_call(kStartApp, "showVideo"); }
void Module::StartApp_Show_OfferWall() { common_void_call(kStartApp, "showOfferWall"); }
void Module::StartApp_Show_Banner_Top() { common_void_call(kStartApp, "showBanner_Top"); }
void Module::StartApp_Show_Banner_Bottom() { common_void_call(kStartApp, "showBanner_Bottom"); }
void Module::StartApp_Hide_Banner() { common_void_call(kStartApp, "hideBanner"); }

void Module::trialpay_Init(const std::string& id) { common_void_1_string_call(kTrialPay, "init", id); }
void Module::trialpay_Show_OfferWall() { common_void_call(kTrialPay, "showOfferWall"); }

void Module::Fyber_Init(const std::string& appId, const std::string& secondKey) {
    // Both arguments are plain strings, so swapping them would still compile and match the
    // signature; the order must be that of the Java method.
    common_void_2_string_call(kFyber, "init", appId, secondKey);
}
void Module::Fyber_Show_OfferWall() { common_void_call(kFyber, "showOfferWall"); }
void Module::Fyber_Show_AwardedVideo() { common_void_call(kFyber, "showAwardedVideo"); }
// Separate from Fyber's interstitial flag in AdFlags.h, which follows reported events; this query
// leaves that flag as it is.
bool Module::Fyber_Is_Interstitial_Available() { return common_bool_call(kFyber, "isInterstitialAvailable"); }
void Module::Fyber_Load_Interstitial() { common_void_call(kFyber, "loadInterstitial"); }
void Module::Fyber_Show_Interstitial() { common_void_call(kFyber, "showInterstitial"); }
void Module::Fyber_Show_Banner_Top() { common_void_call(kFyber, "showBanner_Top"); }
void Module::Fyber_Show_Banner_Bottom() { common_void_call(kFyber, "showBanner_Bottom"); }
void Module::Fyber_Hide_Banner() { common_void_call(kFyber, "hideBanner"); }

void Module::Mobrand_Init(const std::string& key) { common_void_1_string_call(kMobrand, "init", key); }
void Module::Mobrand_Show_OfferWall() { common_void_call(kMobrand, "showOfferWall"); }
void Module::Mobrand_Show_AwardedVideo() { common_void_call(kMobrand, "showAwardedVideo"); }
bool Module::Mobrand_Is_Interstitial_Available() { return common_bool_call(kMobrand, "isInterstitialAvailable"); }
void Module::Mobrand_Load_Interstitial() { common_void_call(kMobrand, "loadInterstitial"); }
void Module::Mobrand_Show_Interstitial() { common_void_call(kMobrand, "showInterstitial"); }
void Module::Mobrand_Show_Banner_Top() { common_void_call(kMobrand, "showBanner_Top"); }
void Module::Mobrand_Show_Banner_Bottom() { common_void_call(kMobrand, "showBanner_Bottom"); }
void Module::Mobrand_Hide_Banner() { common_void_call(kMobrand, "hideBanner"); }

void Module::Adxmi_Init(const std::string& key, const std::string& secondKey) {
    // Takes two strings like Fyber's init. perform_Generate_Ad has no case for Adxmi, so this
    // start is not reached through it.
    common_void_2_string_call(kAdxmi, "init", key, secondKey);
}
void Module::Adxmi_Show_OfferWall() { common_void_call(kAdxmi, "showOfferWall"); }
void Module::Adxmi_Show_AwardedVideo() { common_void_call(kAdxmi, "showAwardedVideo"); }
bool Module::Adxmi_Is_Interstitial_Available() { return common_bool_call(kAdxmi, "isInterstitialAvailable"); }
void Module::Adxmi_Show_Interstitial() { common_void_call(kAdxmi, "showInterstitial"); }
