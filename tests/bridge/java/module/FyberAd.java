package module;

/** Test stand-in for the app's FyberAd class: every static method the native side may call records
 * the call; the native methods report ad events to the native side. */
public final class FyberAd {
    private FyberAd() {}

    public static void init(String id) { Recorder.call("FyberAd", "init", id); }
    public static void init(String id, String second) { Recorder.call("FyberAd", "init", id, second); }
    public static void showOfferWall() { Recorder.call("FyberAd", "showOfferWall"); }
    public static void showAwardedVideo() { Recorder.call("FyberAd", "showAwardedVideo"); }
    public static void showInterstitial() { Recorder.call("FyberAd", "showInterstitial"); }
    public static void loadInterstitial() { Recorder.call("FyberAd", "loadInterstitial"); }
    public static void showVideo() { Recorder.call("FyberAd", "showVideo"); }
    public static void loadVideo() { Recorder.call("FyberAd", "loadVideo"); }
    public static void showBanner_Top() { Recorder.call("FyberAd", "showBanner_Top"); }
    public static void showBanner_Bottom() { Recorder.call("FyberAd", "showBanner_Bottom"); }
    public static void hideBanner() { Recorder.call("FyberAd", "hideBanner"); }
    public static boolean isInterstitialAvailable() { return Recorder.query("FyberAd", "isInterstitialAvailable"); }
    public static boolean isVideoAvailable() { return Recorder.query("FyberAd", "isVideoAvailable"); }

    public static native void JNIFyberOnOfferwallInitSuccess();
    public static native void JNIFyberOnVideoAvailabilityChanged(boolean available);
    public static native void JNIFyberOnRewardedVideoAdRewarded();
    public static native void JNIFyberOnInterstitialAvailability(boolean available);
    public static native void JNIFyberOnInterstitialAdClicked();
}
