package module;

/** Test stand-in for the app's TrialPayAd class: every static method the native side may call records
 * the call; the native methods report ad events to the native side. */
public final class TrialPayAd {
    private TrialPayAd() {}

    public static void init(String id) { Recorder.call("TrialPayAd", "init", id); }
    public static void init(String id, String second) { Recorder.call("TrialPayAd", "init", id, second); }
    public static void showOfferWall() { Recorder.call("TrialPayAd", "showOfferWall"); }
    public static void showAwardedVideo() { Recorder.call("TrialPayAd", "showAwardedVideo"); }
    public static void showInterstitial() { Recorder.call("TrialPayAd", "showInterstitial"); }
    public static void loadInterstitial() { Recorder.call("TrialPayAd", "loadInterstitial"); }
    public static void showVideo() { Recorder.call("TrialPayAd", "showVideo"); }
    public static void loadVideo() { Recorder.call("TrialPayAd", "loadVideo"); }
    public static void showBanner_Top() { Recorder.call("TrialPayAd", "showBanner_Top"); }
    public static void showBanner_Bottom() { Recorder.call("TrialPayAd", "showBanner_Bottom"); }
    public static void hideBanner() { Recorder.call("TrialPayAd", "hideBanner"); }
    public static boolean isInterstitialAvailable() { return Recorder.query("TrialPayAd", "isInterstitialAvailable"); }
    public static boolean isVideoAvailable() { return Recorder.query("TrialPayAd", "isVideoAvailable"); }

    public static native void JNITrialPayOnOfferwallInitSuccess();
    public static native void JNITrialPayOnOfferwallAdCredited(int amount);
}
