package entry;

/**
 * The natives of libtavrilo_sdl_half.so (tests/bridge/SdlJavaHalf.cpp): what SDL's Java half does
 * for the game on a phone (starting SDL_main, queueing touches, sensor readings and the lifecycle
 * as SDL events), and the test's view of the game (event-log lines, probes run on the game thread).
 */
final class SdlHalf {
    private SdlHalf() {}

    static native void prepare();
    static native boolean applicationMadeAtLoad();
    static native int runMain(String library, String[] arguments);

    static native boolean pushFinger(int action, long finger, float x, float y);
    static native boolean pushAccelerometer(float x, float y, float z);
    static native boolean pushKey(int keycode, boolean down);
    static native boolean pushForeground();
    static native String pushBackgroundFromAFrame(int timeoutMs);
    static native boolean pushQuit();

    static native int awaitLine(String text, int from, int timeoutMs);
    static native int lineCount();
    static native String line(int index);
    static native long postProbe();
    static native String awaitProbe(long id, int timeoutMs);
}
