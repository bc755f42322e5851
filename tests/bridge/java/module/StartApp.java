package module;

/** Test stand-in for the app's StartApp class: every static method the native side may call records
 * the call; the native methods report ad events to the native side. */
public final class StartApp {
    private StartApp() {}

    public static void init(String id) { Recorder.call("StartApp", "init", id); }
    public static void init(String id, String second) { Recorder.call("StartApp", "init", id, second); }
    public static void showOfferWall() { Recorder.call("StartApp", "showOfferWall"); }
    public static void showAwardedVideo() { Recorder.call("StartApp", "showAwardedVideo"); }
    public static void showInterstitial() { Recorder.call("StartApp", "showInterstitial"); }
    public static void loadInterstitial() { Recorder.call("StartApp", "loadInterstitial"); }
    public static void showVideo() { Recorder.call("StartApp", "showVideo"); }
    public static void loadVideo() { Recorder.call("StartApp", "loadVideo"); }
    public static void showBanner_Top() { Recorder.call("StartApp", "showBanner_Top"); }
    public static void showBanner_Bottom() { Recorder.call("StartApp", "showBanner_Bottom"); }
    public static void hideBanner() { Recorder.call("StartApp", "hideBanner"); }
    public static boolean isInterstitialAvailable() { return Recorder.query("StartApp", "isInterstitialAvailable"); }
    public static boolean isVideoAvailable() { return Recorder.query("StartApp", "isVideoAvailable"); }

    public static native void JNIStartAppOnRewardedVideoAdRewarded();
    public static native void JNIStartAppOnInterstitialAdRewarded();
}
