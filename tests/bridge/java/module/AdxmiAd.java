package module;

/** Test stand-in for the app's AdxmiAd class: every static method the native side may call records
 * the call; the native methods report ad events to the native side. */
public final class AdxmiAd {
    private AdxmiAd() {}

    public static void init(String id) { Recorder.call("AdxmiAd", "init", id); }
    public static void init(String id, String second) { Recorder.call("AdxmiAd", "init", id, second); }
    public static void showOfferWall() { Recorder.call("AdxmiAd", "showOfferWall"); }
    public static void showAwardedVideo() { Recorder.call("AdxmiAd", "showAwardedVideo"); }
    public static void showInterstitial() { Recorder.call("AdxmiAd", "showInterstitial"); }
    public static void loadInterstitial() { Recorder.call("AdxmiAd", "loadInterstitial"); }
    public static void showVideo() { Recorder.call("AdxmiAd", "showVideo"); }
    public static void loadVideo() { Recorder.call("AdxmiAd", "loadVideo"); }
    public static void showBanner_Top() { Recorder.call("AdxmiAd", "showBanner_Top"); }
    public static void showBanner_Bottom() { Recorder.call("AdxmiAd", "showBanner_Bottom"); }
    public static void hideBanner() { Recorder.call("AdxmiAd", "hideBanner"); }
    public static boolean isInterstitialAvailable() { return Recorder.query("AdxmiAd", "isInterstitialAvailable"); }
    public static boolean isVideoAvailable() { return Recorder.query("AdxmiAd", "isVideoAvailable"); }

    public static native void JNIAdxmiOnOfferwallInitSuccess();
    public static native void JNIAdxmiOnOfferwallAdCredited(int credits, int ignored, boolean flag);
    public static native void JNIAdxmiOnVideoAvailabilityChanged(boolean available);
    public static native void JNIAdxmiOnRewardedVideoAdRewarded();
    public static native void JNIAdxmiOnInterstitialAvailability(boolean available);
    public static native void JNIAdxmiOnInterstitialAdClicked();
}
