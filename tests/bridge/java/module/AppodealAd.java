package module;

/** Test stand-in for the app's AppodealAd class: every static method the native side may call records
 * the call; the native methods report ad events to the native side. */
public final class AppodealAd {
    private AppodealAd() {}

    public static void init(String id) { Recorder.call("AppodealAd", "init", id); }
    public static void init(String id, String second) { Recorder.call("AppodealAd", "init", id, second); }
    public static void showOfferWall() { Recorder.call("AppodealAd", "showOfferWall"); }
    public static void showAwardedVideo() { Recorder.call("AppodealAd", "showAwardedVideo"); }
    public static void showInterstitial() { Recorder.call("AppodealAd", "showInterstitial"); }
    public static void loadInterstitial() { Recorder.call("AppodealAd", "loadInterstitial"); }
    public static void showVideo() { Recorder.call("AppodealAd", "showVideo"); }
    public static void loadVideo() { Recorder.call("AppodealAd", "loadVideo"); }
    public static void showBanner_Top() { Recorder.call("AppodealAd", "showBanner_Top"); }
    public static void showBanner_Bottom() { Recorder.call("AppodealAd", "showBanner_Bottom"); }
    public static void hideBanner() { Recorder.call("AppodealAd", "hideBanner"); }
    public static boolean isInterstitialAvailable() { return Recorder.query("AppodealAd", "isInterstitialAvailable"); }
    public static boolean isVideoAvailable() { return Recorder.query("AppodealAd", "isVideoAvailable"); }

    public static native void JNIAppodealOnRewardedVideoAdRewarded();
    public static native void JNIAppodealOnInterstitialAdRewarded();
}
