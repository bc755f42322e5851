package module;

/**
 * Loads the real native library by name, as the app's activity does, and calls every ad-event
 * native once before any frame has run (no director exists yet: each event is logged and waits
 * for a first frame, which never comes here). Prints "LOADED" after loading and "CALLED name"
 * after each call, so a wrapper can check that every native resolved by its JNI name.
 */
public final class LoadMain {
    private LoadMain() {}

    public static void main(String[] args) throws Exception {
        System.loadLibrary("tavrilocandy");
        System.out.println("LOADED");
        for (String name : Events.NAMES) {
            Events.fire(name, 7, 3, true);
            System.out.println("CALLED " + name);
        }
        // From another thread too: it waits as well, and no director is made on that thread.
        Events.fireOnNewThread("JNIFyberOnRewardedVideoAdRewarded", 0, 0, false);
        System.out.println("DONE");
    }
}
