package module;

/** Test stand-in for the app's MobrandAd class: every static method the native side may call records
 * the call; the native methods report ad events to the native side. */
public final class MobrandAd {
    private MobrandAd() {}

    public static void init(String id) { Recorder.call("MobrandAd", "init", id); }
    public static void init(String id, String second) { Recorder.call("MobrandAd", "init", id, second); }
    public static void showOfferWall() { Recorder.call("MobrandAd", "showOfferWall"); }
    public static void showAwardedVideo() { Recorder.call("MobrandAd", "showAwardedVideo"); }
    public static void showInterstitial() { Recorder.call("MobrandAd", "showInterstitial"); }
    public static void loadInterstitial() { Recorder.call("MobrandAd", "loadInterstitial"); }
    public static void showVideo() { Recorder.call("MobrandAd", "showVideo"); }
    public static void loadVideo() { Recorder.call("MobrandAd", "loadVideo"); }
    public static void showBanner_Top() { Recorder.call("MobrandAd", "showBanner_Top"); }
    public static void showBanner_Bottom() { Recorder.call("MobrandAd", "showBanner_Bottom"); }
    public static void hideBanner() { Recorder.call("MobrandAd", "hideBanner"); }
    public static boolean isInterstitialAvailable() { return Recorder.query("MobrandAd", "isInterstitialAvailable"); }
    public static boolean isVideoAvailable() { return Recorder.query("MobrandAd", "isVideoAvailable"); }
}
