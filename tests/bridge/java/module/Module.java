package module;

/** Test stand-in for the app's Module class (sharing and connectivity). */
public final class Module {
    private Module() {}

    public static boolean isInternetAvailable() { return Recorder.query("Module", "isInternetAvailable"); }
    public static void shareFacebook_Link(String title, String text, String link) {
        Recorder.call("Module", "shareFacebook_Link", title, text, link);
    }
    public static void shareFacebook_Photo(String a, String b, String c) {
        Recorder.call("Module", "shareFacebook_Photo", a, b, c);
    }
    // Decoys with neighbouring signatures: a call that lands here has the wrong signature.
    public static void shareFacebook_Link(String title, String text) {
        Recorder.call("Module", "shareFacebook_Link", title, text);
    }
}
