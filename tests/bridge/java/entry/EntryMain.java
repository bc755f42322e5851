package entry;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * The game's Android entry on a real VM, threaded as on a phone: this thread loads the library
 * (JNI_OnLoad, as the activity's UI thread), a thread named SDLThread runs SDL_main with SDL's
 * dummy drivers, and a third thread delivers ad-network callbacks. Prints one line per check and
 * DONE when every check passed; exits 1 otherwise.
 *
 * Usage: EntryMain MEDIA_DIR DATA_DIR
 */
public final class EntryMain {
    private EntryMain() {}

    /** How long anything may take before the game counts as broken (a bound, never a pace). */
    private static final int BOUND_MS = 60000;
    private static final String LIBRARY = "libtavrilocandy.so";
    private static final int SDLK_AC_BACK = (1 << 30) | 270;  // SDL_SCANCODE_TO_KEYCODE(AC_BACK)
    private static final float G = 9.80665f;

    private static int failures;

    private static void check(boolean ok, String what) {
        System.out.println((ok ? "ok   " : "FAIL ") + what);
        if (!ok) failures++;
    }

    /** A probe's "key=value" words. */
    private static Map<String, String> parse(String probe) {
        Map<String, String> out = new HashMap<>();
        if (probe == null) return out;
        for (String word : probe.split(" ")) {
            int eq = word.indexOf('=');
            if (eq > 0) out.put(word.substring(0, eq), word.substring(eq + 1));
        }
        return out;
    }

    private static Map<String, String> probe() {
        long id = SdlHalf.postProbe();
        return parse(id == 0 ? null : SdlHalf.awaitProbe(id, BOUND_MS));
    }

    /**
     * Two probes one after the other: the second runs in a frame whose read of SDL's queue came
     * after everything queued before this call.
     */
    private static Map<String, String> settle() {
        probe();
        return probe();
    }

    private static int intOf(Map<String, String> p, String key) {
        String v = p.get(key);
        return v == null ? Integer.MIN_VALUE : Integer.parseInt(v);
    }

    private static float[] floatsOf(Map<String, String> p, String key) {
        String v = p.get(key);
        if (v == null || v.equals("none")) return null;
        String[] parts = v.split("[,/x]");
        float[] out = new float[parts.length];
        for (int i = 0; i < parts.length; i++) out[i] = Float.parseFloat(parts[i]);
        return out;
    }

    private static int runEntry(String[] arguments) {
        final int[] status = {Integer.MIN_VALUE};
        Thread sdl = new Thread(() -> status[0] = SdlHalf.runMain(LIBRARY, arguments), "SDLThread");
        sdl.start();
        try {
            sdl.join(BOUND_MS);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        return status[0];
    }

    /** The Gun counts of the "set Gun N" lines from line `from` on, and whether the SDL thread wrote each. */
    private static List<String> gunLines(int from) {
        List<String> out = new ArrayList<>();
        for (int i = from; i < SdlHalf.lineCount(); i++) {
            String line = SdlHalf.line(i);
            if (line != null && line.contains(" set Gun ")) out.add(line);
        }
        return out;
    }

    private static int gunOf(String line) {
        return Integer.parseInt(line.substring(line.lastIndexOf(' ') + 1));
    }

    private static void tap(long finger, float x, float y) {
        check(SdlHalf.pushFinger(0, finger, x, y) && SdlHalf.pushFinger(2, finger, x, y),
              "finger " + finger + " queued at " + x + "," + y);
    }

    public static void main(String[] args) throws Exception {
        String media = args[0];
        String data = args[1];
        System.loadLibrary("tavrilocandy");
        System.loadLibrary("tavrilo_sdl_half");
        SdlHalf.prepare();
        check(SdlHalf.applicationMadeAtLoad(), "JNI_OnLoad made the application object");

        // Arguments a phone cannot honour, or bad ones: refused with a line naming the flag,
        // status 2, nothing started. (The wrapper finds each EXPECT-LOG text in the output.)
        String[][] refused = {
            {"unknown option --no-such-flag", "--no-such-flag"},
            {"--headless is not used in the phone app (only in headless runs, a replay)", "--headless"},
            {"--window is not used in the phone app", "--window", "300x500"},
            {"--script is not used in the phone app", "--script", "x.txt"},
            {"--replay is not used in the phone app", "--replay", "r.txt"},
            {"--record is not used in the phone app", "--record", "r.txt"},
            {"--fps is not used in the phone app", "--fps", "30"},
            {"--online is not used in the phone app", "--online"},
            {"--help is not used in the phone app", "--help"},
            {"--seed takes a non-negative whole number", "--seed", "-1"},
        };
        for (String[] r : refused) {
            String[] words = java.util.Arrays.copyOfRange(r, 1, r.length);
            System.out.println("EXPECT-LOG " + r[0]);
            check(runEntry(words) == 2, "SDL_main " + String.join(" ", words) + " returns 2");
        }
        check(SdlHalf.lineCount() == 0, "no refused start wrote an event");

        // Downloads go to a closed loopback port: the game's own endpoints are never asked.
        String[] gameArgs = {"--media-dir", media, "--data-dir", data, "--ad-config-url", "http://127.0.0.1:9/config.xml",
                             "--ad-list-url", "http://127.0.0.1:9/list.xml"};
        final int[] status = {Integer.MIN_VALUE};
        Thread sdl = new Thread(() -> status[0] = SdlHalf.runMain(LIBRARY, gameArgs), "SDLThread");
        sdl.start();

        int menuLine = SdlHalf.awaitLine("scene Scene_MainMenu", 0, BOUND_MS);
        check(menuLine >= 0, "the intro gives way to the menu");
        if (menuLine < 0) {
            quit(sdl, status);
            finish();
        }
        Map<String, String> p = probe();
        check("1".equals(p.get("onSdlThread")), "the game thread is SDLThread");
        check("1".equals(p.get("sameApp")), "the game runs the application object JNI_OnLoad made, and no other");
        check(intOf(p, "frames") > 0, "frames are stepped (" + p.get("frames") + ")");
        // The dummy display is landscape: the portrait game sits centred between bars.
        float[] area = floatsOf(p, "area");  // x, y, w, h / surface w x h
        check(area != null && area.length == 6, "the view knows its place on the surface: " + p.get("area"));
        if (area != null && area.length == 6) {
            float left = area[0], right = area[4] - area[0] - area[2];
            check(area[2] < area[3] && left > 0 && Math.abs(left - right) <= 1,
                  "portrait game centred on the " + (int) area[4] + "x" + (int) area[5] + " screen");
        }

        // Ad callbacks from a thread that is neither the UI thread nor SDLThread, while frames run.
        int gunBefore = intOf(p, "gun");
        int from = SdlHalf.lineCount();
        int[] credits = {1, 2, 4, 8, 16};
        Thread ads = new Thread(() -> {
            for (int c : credits) module.SuperSonic.JNISuperSonicOnOfferwallAdCredited(c, 0, true);
        }, "AdCallbacks");
        ads.start();
        ads.join();
        int last = SdlHalf.awaitLine("set Gun " + (gunBefore + 10 * 31), from, BOUND_MS);
        List<String> guns = gunLines(from);
        StringBuilder seen = new StringBuilder();
        boolean inOrder = guns.size() == credits.length, onSdl = true;
        int expected = gunBefore;
        for (int i = 0; i < guns.size(); i++) {
            seen.append(guns.get(i)).append("; ");
            onSdl &= guns.get(i).startsWith("sdl ");
            if (i < credits.length) {
                expected += 10 * credits[i];
                inOrder &= gunOf(guns.get(i)) == expected;
            }
        }
        check(last >= 0 && inOrder, "the credits arrive whole and in the order sent: " + seen);
        check(onSdl, "every credit ran on SDLThread");

        // A finger on the bar beside the game does nothing; one on the play button starts a run.
        float[] play = floatsOf(p, "action");
        check(play != null, "the menu has a play button: " + p.get("action"));
        if (play == null) {
            quit(sdl, status);
            finish();
        }
        from = SdlHalf.lineCount();
        tap(11, 0.02f, play[1]);
        settle();
        check(SdlHalf.awaitLine("scene ", from, 0) < 0 && floatsOf(probe(), "action") != null,
              "a finger on the bar leaves the menu as it was");
        from = SdlHalf.lineCount();
        tap(12, play[0], play[1]);
        check(SdlHalf.awaitLine("scene Scene_MainGame", from, BOUND_MS) >= 0, "a finger on the play button starts a run");

        // The accelerometer in m/s², face up, right edge raised: the game reads it in g.
        check(SdlHalf.pushAccelerometer(-0.5f * G, 0.2f * G, G), "accelerometer reading queued");
        Map<String, String> tilted = settle();
        float[] a = floatsOf(tilted, "accel");
        check(a != null && Math.abs(a[0] - 0.5f) < 1e-3 && Math.abs(a[1] + 0.2f) < 1e-3 && Math.abs(a[2] + 1f) < 1e-3,
              "the game's tilt follows the device: " + tilted.get("accel"));

        // The activity pauses: no frame runs until it resumes; a callback meanwhile waits for it.
        Map<String, String> away = parse(SdlHalf.pushBackgroundFromAFrame(BOUND_MS));
        check(!away.isEmpty(), "the background queued from a frame");
        int framesAway = intOf(away, "frames");
        int gunAway = intOf(away, "gun");
        long waiting = SdlHalf.postProbe();
        from = SdlHalf.lineCount();
        Thread late = new Thread(() -> module.SuperSonic.JNISuperSonicOnOfferwallAdCredited(3, 0, true), "AdCallbacks");
        late.start();
        late.join();
        // A window in which nothing may happen (the check cannot fail on a slow machine).
        check(SdlHalf.awaitProbe(waiting, 300) == null, "no frame runs in the background");
        check(gunLines(from).isEmpty(), "a credit in the background waits");
        check(SdlHalf.pushForeground(), "foreground queued");
        Map<String, String> back = parse(SdlHalf.awaitProbe(waiting, BOUND_MS));
        check(intOf(back, "frames") == framesAway + 1,
              "frames resume with the next one (" + framesAway + " then " + back.get("frames") + ")");
        check(SdlHalf.awaitLine("set Gun", from, BOUND_MS) >= 0 && intOf(probe(), "gun") > gunAway,
              "the waiting credit arrives after the return");
        List<String> lateGuns = gunLines(from);
        check(!lateGuns.isEmpty() && lateGuns.get(0).startsWith("sdl "), "on SDLThread");

        // The back key is the game's (a run has no use for it): the app goes on, as does the run.
        from = SdlHalf.lineCount();
        int framesBefore = intOf(probe(), "frames");
        check(SdlHalf.pushKey(SDLK_AC_BACK, true) && SdlHalf.pushKey(SDLK_AC_BACK, false), "back key queued");
        Map<String, String> after = settle();
        check(sdl.isAlive() && intOf(after, "frames") > framesBefore && SdlHalf.awaitLine("scene ", from, 0) < 0,
              "the back key neither ends the app nor the run");
        check("1".equals(after.get("sameApp")), "still the one application object");

        int gunAtQuit = intOf(after, "gun");
        if (!quit(sdl, status)) finish();

        // The activity made again in the same process: SDL_main runs anew on a new SDLThread, with
        // the same application object and the settings the first run committed.
        from = SdlHalf.lineCount();
        status[0] = Integer.MIN_VALUE;
        Thread again = new Thread(() -> status[0] = SdlHalf.runMain(LIBRARY, gameArgs), "SDLThread");
        again.start();
        int intro = SdlHalf.awaitLine("scene Scene_Intro", from, BOUND_MS);
        check(intro >= 0 && SdlHalf.line(intro).contains(" t=0.000 ")
                  && SdlHalf.awaitLine("scene Scene_MainMenu", from, BOUND_MS) >= 0,
              "a second SDL_main in the process starts afresh, from the intro at game time 0 to the menu");
        Map<String, String> second = probe();
        check("1".equals(second.get("onSdlThread")) && "1".equals(second.get("sameApp")),
              "on the new SDLThread, with JNI_OnLoad's application object");
        check(intOf(second, "gun") == gunAtQuit, "the first run's settings are there (gun " + second.get("gun") + ")");
        // The first run quit with its game reading the accelerometer; a menu reads none.
        check("none".equals(settle().get("accel")), "the second launch's menu hears no accelerometer");
        quit(again, status);
        finish();
    }

    /** The activity goes: SDL_main must return 0. */
    private static boolean quit(Thread sdl, int[] status) throws InterruptedException {
        check(SdlHalf.pushQuit(), "quit queued");
        sdl.join(BOUND_MS);
        boolean ok = !sdl.isAlive() && status[0] == 0;
        check(ok, "SDL_main returns 0 when told to quit (" + status[0] + ")");
        check(SdlHalf.applicationMadeAtLoad(), "the application object outlives the game's quit");
        return ok;
    }

    /** Every event was the game thread's; DONE when every check passed. */
    private static void finish() {
        int other = 0;
        for (int i = 0; i < SdlHalf.lineCount(); i++) {
            if (!SdlHalf.line(i).startsWith("sdl ")) other++;
        }
        check(other == 0, other + " event lines written off SDLThread");
        System.out.println(failures == 0 ? "DONE" : "FAILED " + failures);
        System.exit(failures == 0 ? 0 : 1);
    }
}
