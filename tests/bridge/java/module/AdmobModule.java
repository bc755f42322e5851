package module;

/** Test stand-in for the app's AdmobModule class. */
public final class AdmobModule {
    private AdmobModule() {}

    public static void initBanner(String id) { Recorder.call("AdmobModule", "initBanner", id); }
    public static void initInterstitial(String id) { Recorder.call("AdmobModule", "initInterstitial", id); }
    public static void setBannerVisible(boolean visible) { Recorder.call("AdmobModule", "setBannerVisible", visible); }
    public static void showInterstitial() { Recorder.call("AdmobModule", "showInterstitial"); }
    public static void init(String id) { Recorder.call("AdmobModule", "init", id); }
}
