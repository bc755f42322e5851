package module;

/** Test stand-in for the app's NativeX class: every static method the native side may call records
 * the call; the native methods report ad events to the native side. */
public final class NativeX {
    private NativeX() {}

    public static void init(String id) { Recorder.call("NativeX", "init", id); }
    public static void init(String id, String second) { Recorder.call("NativeX", "init", id, second); }
    public static void showOfferWall() { Recorder.call("NativeX", "showOfferWall"); }
    public static void showAwardedVideo() { Recorder.call("NativeX", "showAwardedVideo"); }
    public static void showInterstitial() { Recorder.call("NativeX", "showInterstitial"); }
    public static void loadInterstitial() { Recorder.call("NativeX", "loadInterstitial"); }
    public static void showVideo() { Recorder.call("NativeX", "showVideo"); }
    public static void loadVideo() { Recorder.call("NativeX", "loadVideo"); }
    public static void showBanner_Top() { Recorder.call("NativeX", "showBanner_Top"); }
    public static void showBanner_Bottom() { Recorder.call("NativeX", "showBanner_Bottom"); }
    public static void hideBanner() { Recorder.call("NativeX", "hideBanner"); }
    public static boolean isInterstitialAvailable() { return Recorder.query("NativeX", "isInterstitialAvailable"); }
    public static boolean isVideoAvailable() { return Recorder.query("NativeX", "isVideoAvailable"); }

    public static native void JNINativeXOnOfferwallInitSuccess();
    public static native void JNINativeXAdCredited(int amount);
    public static native void JNINativeXOnVideoAvailabilityChanged(boolean available);
}
