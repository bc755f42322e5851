package module;

/** Test driver: calls the ad-event natives from Java, on this thread or on a new one. */
public final class Events {
    private Events() {}

    /** The simple names of every native method, in declaration order. */
    public static final String[] NAMES = {
        "JNISuperSonicOnOfferwallInitSuccess",
        "JNISuperSonicOnOfferwallAdCredited",
        "JNISuperSonicOnVideoAvailabilityChanged",
        "JNISuperSonicOnRewardedVideoAdRewarded",
        "JNISuperSonicOnInterstitialAvailability",
        "JNISuperSonicOnInterstitialAdClicked",
        "JNINativeXOnOfferwallInitSuccess",
        "JNINativeXAdCredited",
        "JNINativeXOnVideoAvailabilityChanged",
        "JNIAppodealOnRewardedVideoAdRewarded",
        "JNIAppodealOnInterstitialAdRewarded",
        "JNITapjoyOnOfferwallInitSuccess",
        "JNITapjoyAdCredited",
        "JNIStartAppOnRewardedVideoAdRewarded",
        "JNIStartAppOnInterstitialAdRewarded",
        "JNITrialPayOnOfferwallInitSuccess",
        "JNITrialPayOnOfferwallAdCredited",
        "JNIFyberOnOfferwallInitSuccess",
        "JNIFyberOnVideoAvailabilityChanged",
        "JNIFyberOnRewardedVideoAdRewarded",
        "JNIFyberOnInterstitialAvailability",
        "JNIFyberOnInterstitialAdClicked",
        "JNIAdxmiOnOfferwallInitSuccess",
        "JNIAdxmiOnOfferwallAdCredited",
        "JNIAdxmiOnVideoAvailabilityChanged",
        "JNIAdxmiOnRewardedVideoAdRewarded",
        "JNIAdxmiOnInterstitialAvailability",
        "JNIAdxmiOnInterstitialAdClicked",
    };

    /** Calls the native `name` with the arguments it takes among (a, b, flag). */
    public static void fire(String name, int a, int b, boolean flag) {
        switch (name) {
            case "JNISuperSonicOnOfferwallInitSuccess": SuperSonic.JNISuperSonicOnOfferwallInitSuccess(); break;
            case "JNISuperSonicOnOfferwallAdCredited": SuperSonic.JNISuperSonicOnOfferwallAdCredited(a, b, flag); break;
            case "JNISuperSonicOnVideoAvailabilityChanged": SuperSonic.JNISuperSonicOnVideoAvailabilityChanged(flag); break;
            case "JNISuperSonicOnRewardedVideoAdRewarded": SuperSonic.JNISuperSonicOnRewardedVideoAdRewarded(); break;
            case "JNISuperSonicOnInterstitialAvailability": SuperSonic.JNISuperSonicOnInterstitialAvailability(flag); break;
            case "JNISuperSonicOnInterstitialAdClicked": SuperSonic.JNISuperSonicOnInterstitialAdClicked(); break;
            case "JNINativeXOnOfferwallInitSuccess": NativeX.JNINativeXOnOfferwallInitSuccess(); break;
            case "JNINativeXAdCredited": NativeX.JNINativeXAdCredited(a); break;
            case "JNINativeXOnVideoAvailabilityChanged": NativeX.JNINativeXOnVideoAvailabilityChanged(flag); break;
            case "JNIAppodealOnRewardedVideoAdRewarded": AppodealAd.JNIAppodealOnRewardedVideoAdRewarded(); break;
            case "JNIAppodealOnInterstitialAdRewarded": AppodealAd.JNIAppodealOnInterstitialAdRewarded(); break;
            case "JNITapjoyOnOfferwallInitSuccess": TapjoyAd.JNITapjoyOnOfferwallInitSuccess(); break;
            case "JNITapjoyAdCredited": TapjoyAd.JNITapjoyAdCredited(a); break;
            case "JNIStartAppOnRewardedVideoAdRewarded": StartApp.JNIStartAppOnRewardedVideoAdRewarded(); break;
            case "JNIStartAppOnInterstitialAdRewarded": StartApp.JNIStartAppOnInterstitialAdRewarded(); break;
            case "JNITrialPayOnOfferwallInitSuccess": TrialPayAd.JNITrialPayOnOfferwallInitSuccess(); break;
            case "JNITrialPayOnOfferwallAdCredited": TrialPayAd.JNITrialPayOnOfferwallAdCredited(a); break;
            case "JNIFyberOnOfferwallInitSuccess": FyberAd.JNIFyberOnOfferwallInitSuccess(); break;
            case "JNIFyberOnVideoAvailabilityChanged": FyberAd.JNIFyberOnVideoAvailabilityChanged(flag); break;
            case "JNIFyberOnRewardedVideoAdRewarded": FyberAd.JNIFyberOnRewardedVideoAdRewarded(); break;
            case "JNIFyberOnInterstitialAvailability": FyberAd.JNIFyberOnInterstitialAvailability(flag); break;
            case "JNIFyberOnInterstitialAdClicked": FyberAd.JNIFyberOnInterstitialAdClicked(); break;
            case "JNIAdxmiOnOfferwallInitSuccess": AdxmiAd.JNIAdxmiOnOfferwallInitSuccess(); break;
            case "JNIAdxmiOnOfferwallAdCredited": AdxmiAd.JNIAdxmiOnOfferwallAdCredited(a, b, flag); break;
            case "JNIAdxmiOnVideoAvailabilityChanged": AdxmiAd.JNIAdxmiOnVideoAvailabilityChanged(flag); break;
            case "JNIAdxmiOnRewardedVideoAdRewarded": AdxmiAd.JNIAdxmiOnRewardedVideoAdRewarded(); break;
            case "JNIAdxmiOnInterstitialAvailability": AdxmiAd.JNIAdxmiOnInterstitialAvailability(flag); break;
            case "JNIAdxmiOnInterstitialAdClicked": AdxmiAd.JNIAdxmiOnInterstitialAdClicked(); break;
            default: throw new IllegalArgumentException("no native " + name);
        }
    }

    /** Like fire, from a new Java thread; returns once that thread has finished. */
    public static void fireOnNewThread(String name, int a, int b, boolean flag) throws InterruptedException {
        Thread t = new Thread(() -> fire(name, a, b, flag), "ad-sdk-callback");
        t.start();
        t.join();
    }

    /** Registered by the test host only: makes `count` bridge calls inside one native frame. */
    public static native void bridgeCalls(int count);
}
