package module;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * Records every call the stand-ins receive, as "Class method" followed by each argument after a
 * U+001F separator (strings as received, null as "<null>", booleans as true/false). Answers of the
 * boolean queries and methods that throw are set by the test, keyed "Class.method".
 */
public final class Recorder {
    private Recorder() {}

    private static final List<String> calls = new ArrayList<>();
    private static final Map<String, Boolean> answers = new HashMap<>();
    private static final Set<String> throwing = new HashSet<>();

    static synchronized void call(String cls, String method, Object... args) {
        StringBuilder line = new StringBuilder(cls).append(' ').append(method);
        for (Object a : args) {
            line.append('\u001f').append(a == null ? "<null>" : a.toString());
        }
        calls.add(line.toString());
        if (throwing.contains(cls + "." + method)) {
            throw new IllegalStateException("stand-in " + cls + "." + method + " throws");
        }
    }

    static synchronized boolean query(String cls, String method) {
        call(cls, method);
        Boolean answer = answers.get(cls + "." + method);
        return answer != null && answer;
    }

    /** The calls recorded since the last drain, oldest first. */
    public static synchronized String[] drain() {
        String[] out = calls.toArray(new String[0]);
        calls.clear();
        return out;
    }

    public static synchronized int count() { return calls.size(); }

    public static synchronized void reset() {
        calls.clear();
        answers.clear();
        throwing.clear();
    }

    public static synchronized void setAnswer(String key, boolean answer) { answers.put(key, answer); }

    public static synchronized void setThrowing(String key, boolean on) {
        if (on) {
            throwing.add(key);
        } else {
            throwing.remove(key);
        }
    }
}
