package module;

/** Test stand-in for the app's SuperSonic class: every static method the native side may call records
 * the call; the native methods report ad events to the native side. */
public final class SuperSonic {
    private SuperSonic() {}

    public static void init(String id) { Recorder.call("SuperSonic", "init", id); }
    public static void init(String id, String second) { Recorder.call("SuperSonic", "init", id, second); }
    public static void showOfferWall() { Recorder.call("SuperSonic", "showOfferWall"); }
    public static void showAwardedVideo() { Recorder.call("SuperSonic", "showAwardedVideo"); }
    public static void showInterstitial() { Recorder.call("SuperSonic", "showInterstitial"); }
    public static void loadInterstitial() { Recorder.call("SuperSonic", "loadInterstitial"); }
    public static void showVideo() { Recorder.call("SuperSonic", "showVideo"); }
    public static void loadVideo() { Recorder.call("SuperSonic", "loadVideo"); }
    public static void showBanner_Top() { Recorder.call("SuperSonic", "showBanner_Top"); }
    public static void showBanner_Bottom() { Recorder.call("SuperSonic", "showBanner_Bottom"); }
    public static void hideBanner() { Recorder.call("SuperSonic", "hideBanner"); }
    public static boolean isInterstitialAvailable() { return Recorder.query("SuperSonic", "isInterstitialAvailable"); }
    public static boolean isVideoAvailable() { return Recorder.query("SuperSonic", "isVideoAvailable"); }

    public static native void JNISuperSonicOnOfferwallInitSuccess();
    public static native void JNISuperSonicOnOfferwallAdCredited(int credits, int ignored, boolean flag);
    public static native void JNISuperSonicOnVideoAvailabilityChanged(boolean available);
    public static native void JNISuperSonicOnRewardedVideoAdRewarded();
    public static native void JNISuperSonicOnInterstitialAvailability(boolean available);
    public static native void JNISuperSonicOnInterstitialAdClicked();
}
