package module;

/** Test stand-in for the app's TapjoyAd class: every static method the native side may call records
 * the call; the native methods report ad events to the native side. */
public final class TapjoyAd {
    private TapjoyAd() {}

    public static void init(String id) { Recorder.call("TapjoyAd", "init", id); }
    public static void init(String id, String second) { Recorder.call("TapjoyAd", "init", id, second); }
    public static void showOfferWall() { Recorder.call("TapjoyAd", "showOfferWall"); }
    public static void showAwardedVideo() { Recorder.call("TapjoyAd", "showAwardedVideo"); }
    public static void showInterstitial() { Recorder.call("TapjoyAd", "showInterstitial"); }
    public static void loadInterstitial() { Recorder.call("TapjoyAd", "loadInterstitial"); }
    public static void showVideo() { Recorder.call("TapjoyAd", "showVideo"); }
    public static void loadVideo() { Recorder.call("TapjoyAd", "loadVideo"); }
    public static void showBanner_Top() { Recorder.call("TapjoyAd", "showBanner_Top"); }
    public static void showBanner_Bottom() { Recorder.call("TapjoyAd", "showBanner_Bottom"); }
    public static void hideBanner() { Recorder.call("TapjoyAd", "hideBanner"); }
    public static boolean isInterstitialAvailable() { return Recorder.query("TapjoyAd", "isInterstitialAvailable"); }
    public static boolean isVideoAvailable() { return Recorder.query("TapjoyAd", "isVideoAvailable"); }

    public static native void JNITapjoyOnOfferwallInitSuccess();
    public static native void JNITapjoyAdCredited(int amount);
}
