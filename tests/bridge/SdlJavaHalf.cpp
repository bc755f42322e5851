// libtavrilo_sdl_half.so: what SDL's Java half does for the game on a phone, for the Android entry
// test on the desktop JVM (java/entry/). On a phone SDL's own natives start SDL_main on the
// "SDLThread" (nativeRunMain: the main library looked up by name, SDL_main found in it) and queue
// the activity's touches, sensor readings and lifecycle as SDL events from the UI thread. Here the
// test's Java threads call these natives instead, and the events are queued with SDL_PushEvent,
// SDL's thread-safe way in: SDL's Android natives are not part of a desktop SDL, and the entry
// reads its events from SDL's queue whoever put them there.
//
// It also watches the game as a test must, without touching it from a foreign thread: the event
// log's lines (with the thread that wrote them and the frame count then), and probes run on the
// game thread through the director's game-thread queue.
//
// Linked against libtavrilocandy.so itself (never the game's static libraries), so every engine
// call here reaches the one game the Java side loaded.
#include <SDL.h>
#include <dlfcn.h>
#include <jni.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "engine/input/Events.h"
#include "engine/platform/Application.h"
#include "engine/scene/Director.h"
#include "engine/storage/Settings.h"
#include "host/ScreenActions.h"

namespace {

struct Line {
    std::string text;
    bool onSdlThread;
    unsigned frame;
};

std::mutex g_mutex;
std::condition_variable g_changed;
std::vector<Line> g_lines;
std::map<long, std::string> g_probeResults;
long g_nextProbe = 1;
std::thread::id g_sdlThread;
eng::Application* g_appAtLoad = nullptr;
// Game thread only: the probes' accelerometer listener and the last reading it heard.
eng::EventListenerAcceleration* g_accelListener = nullptr;
std::optional<eng::Acceleration> g_lastAccel;

std::string javaString(JNIEnv* env, jstring s) {
    if (!s) return {};
    const char* chars = env->GetStringUTFChars(s, nullptr);
    std::string out = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(s, chars);
    return out;
}

// On the game thread: what the test reads back, as "key=value" words.
std::string probeNow() {
    eng::Director* director = eng::Director::getInstance();
    if (!g_accelListener) {
        g_accelListener = eng::EventListenerAcceleration::create([](eng::Acceleration* a, eng::Event*) { g_lastAccel = *a; });
        director->getEventDispatcher()->addEventListenerWithFixedPriority(g_accelListener, -1000);
    }
    char text[512];
    std::string action = "none";
    if (const auto point = host::mainActionPoint()) {
        if (eng::View* view = director->getView()) {
            // The finger's place as SDL reports it: 0..1 of the window's pixels.
            const eng::Vec2 pixel = view->canvasToSurface().apply(*point);
            const eng::Size surface = view->getSurfaceSize();
            std::snprintf(text, sizeof text, "%.5f,%.5f", pixel.x / surface.width, pixel.y / surface.height);
            action = text;
        }
    }
    std::string accel = "none";
    if (g_lastAccel) {
        std::snprintf(text, sizeof text, "%.4f,%.4f,%.4f", g_lastAccel->x, g_lastAccel->y, g_lastAccel->z);
        accel = text;
    }
    std::string area = "none";
    if (eng::View* view = director->getView()) {
        const eng::Rect r = view->getViewportOnSurface();
        const eng::Size s = view->getSurfaceSize();
        std::snprintf(text, sizeof text, "%.0f,%.0f,%.0f,%.0f/%.0fx%.0f", r.origin.x, r.origin.y, r.size.width,
                      r.size.height, s.width, s.height);
        area = text;
    }
    std::snprintf(text, sizeof text, "frames=%u time=%.3f onSdlThread=%d sameApp=%d gun=%d action=%s accel=%s area=%s",
                  director->getFrameCount(), director->getTotalTime(), std::this_thread::get_id() == g_sdlThread,
                  g_appAtLoad != nullptr && eng::Application::getInstance() == g_appAtLoad,
                  eng::Settings::getInt("Gun"), action.c_str(), accel.c_str(), area.c_str());
    return text;
}

long postProbe(std::function<void()> before = {}) {
    long id;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        id = g_nextProbe++;
    }
    const bool posted = eng::Director::runOnGameThread([id, before] {
        if (before) before();
        std::string result = probeNow();
        std::lock_guard<std::mutex> lock(g_mutex);
        g_probeResults[id] = std::move(result);
        g_changed.notify_all();
    });
    return posted ? id : 0;
}

// Empty when it has not run within timeoutMs (a bound for a broken game, not a pace).
std::optional<std::string> awaitProbe(long id, int timeoutMs) {
    std::unique_lock<std::mutex> lock(g_mutex);
    const bool ran = g_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [id] { return g_probeResults.count(id) > 0; });
    if (!ran) return std::nullopt;
    return g_probeResults[id];
}

jstring toJava(JNIEnv* env, const std::optional<std::string>& s) { return s ? env->NewStringUTF(s->c_str()) : nullptr; }

bool push(SDL_Event& e) {
    e.common.timestamp = SDL_GetTicks();
    return SDL_PushEvent(&e) == 1;
}

}  // namespace

extern "C" {

// Before the SDLThread starts: the event log's sink and the application object JNI_OnLoad made.
JNIEXPORT void JNICALL Java_entry_SdlHalf_prepare(JNIEnv*, jclass) {
    g_appAtLoad = eng::Application::getInstance();
    eng::EventLog::setSink([](const std::string& line) {
        const bool onSdl = std::this_thread::get_id() == g_sdlThread;
        // The director is the game thread's: asked only there.
        const unsigned frame = onSdl ? eng::Director::getInstance()->getFrameCount() : 0;
        std::lock_guard<std::mutex> lock(g_mutex);
        g_lines.push_back(Line{line, onSdl, frame});
        g_changed.notify_all();
    });
}

JNIEXPORT jboolean JNICALL Java_entry_SdlHalf_applicationMadeAtLoad(JNIEnv*, jclass) {
    return g_appAtLoad != nullptr && eng::Application::getInstance() == g_appAtLoad;
}

// SDL's nativeRunMain: the main library (already loaded by the VM) by name, SDL_main in it, the
// arguments after SDL's "app_process". Returns SDL_main's status (-1: no such library or entry).
JNIEXPORT jint JNICALL Java_entry_SdlHalf_runMain(JNIEnv* env, jclass, jstring library, jobjectArray arguments) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_sdlThread = std::this_thread::get_id();
    }
    const std::string name = javaString(env, library);
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) {
        std::fprintf(stderr, "SdlHalf: %s is not loaded: %s\n", name.c_str(), dlerror());
        return -1;
    }
    using Main = int (*)(int, char**);
    auto entry = reinterpret_cast<Main>(dlsym(handle, "SDL_main"));
    if (!entry) {
        std::fprintf(stderr, "SdlHalf: no SDL_main in %s\n", name.c_str());
        dlclose(handle);
        return -1;
    }
    std::vector<std::string> words{"app_process"};
    const jsize count = arguments ? env->GetArrayLength(arguments) : 0;
    for (jsize i = 0; i < count; ++i) {
        auto s = static_cast<jstring>(env->GetObjectArrayElement(arguments, i));
        words.push_back(javaString(env, s));
        env->DeleteLocalRef(s);
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    SDL_SetMainReady();
    const int status = entry(int(words.size()), argv.data());
    // The director (and the listener with it) went with the game's quit.
    g_accelListener = nullptr;
    g_lastAccel.reset();
    dlclose(handle);
    return status;
}

// ---- what the activity queues --------------------------------------------------------------------

// action: 0 down, 1 motion, 2 up; x, y: 0..1 of the window, as SDL's Android touch events.
JNIEXPORT jboolean JNICALL Java_entry_SdlHalf_pushFinger(JNIEnv*, jclass, jint action, jlong finger, jfloat x, jfloat y) {
    SDL_Event e{};
    e.type = action == 0 ? SDL_FINGERDOWN : action == 1 ? SDL_FINGERMOTION : SDL_FINGERUP;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.pressure = action == 2 ? 0.0f : 1.0f;
    return push(e);
}

// A reading of the phone's accelerometer in m/s², as SDL's Android sensor reports it.
JNIEXPORT jboolean JNICALL Java_entry_SdlHalf_pushAccelerometer(JNIEnv*, jclass, jfloat x, jfloat y, jfloat z) {
    SDL_Event e{};
    e.type = SDL_SENSORUPDATE;
    e.sensor.which = -1;  // no sensor SDL has open: the platform's own reading
    e.sensor.data[0] = x;
    e.sensor.data[1] = y;
    e.sensor.data[2] = z;
    return push(e);
}

JNIEXPORT jboolean JNICALL Java_entry_SdlHalf_pushKey(JNIEnv*, jclass, jint keycode, jboolean down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = keycode;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(keycode);
    return push(e);
}

// The activity paused or resumed: the pair SDL sends for each (onPause: will, then did enter the
// background; onResume: will, then did enter the foreground).
bool pushLifecycle(bool foreground) {
    SDL_Event will{}, did{};
    will.type = foreground ? SDL_APP_WILLENTERFOREGROUND : SDL_APP_WILLENTERBACKGROUND;
    did.type = foreground ? SDL_APP_DIDENTERFOREGROUND : SDL_APP_DIDENTERBACKGROUND;
    return push(will) && push(did);
}

JNIEXPORT jboolean JNICALL Java_entry_SdlHalf_pushForeground(JNIEnv*, jclass) { return pushLifecycle(true); }

// The background's pair queued from inside a frame (between the game-thread queue and the next
// read of SDL's queue), so that the test knows the frame after which no frame may run; returns
// the probe taken then, or null when the game runs no frames.
JNIEXPORT jstring JNICALL Java_entry_SdlHalf_pushBackgroundFromAFrame(JNIEnv* env, jclass, jint timeoutMs) {
    auto pushed = std::make_shared<std::atomic<bool>>(false);  // outlives a probe that runs late
    const long id = postProbe([pushed] { pushed->store(pushLifecycle(false)); });
    if (!id) return nullptr;
    const auto result = awaitProbe(id, timeoutMs);
    return result && pushed->load() ? toJava(env, result) : nullptr;
}

// The activity is destroyed: SDL's nativeQuit sends SDL_QUIT and SDL_APP_TERMINATING.
JNIEXPORT jboolean JNICALL Java_entry_SdlHalf_pushQuit(JNIEnv*, jclass) {
    SDL_Event quit{}, terminating{};
    quit.type = SDL_QUIT;
    terminating.type = SDL_APP_TERMINATING;
    return push(quit) && push(terminating);
}

// ---- what the test watches ------------------------------------------------------------------------

// The index of the first event-log line at or after `from` that contains `text`; -1 when none
// came within timeoutMs.
JNIEXPORT jint JNICALL Java_entry_SdlHalf_awaitLine(JNIEnv* env, jclass, jstring text, jint from, jint timeoutMs) {
    const std::string wanted = javaString(env, text);
    std::unique_lock<std::mutex> lock(g_mutex);
    jint found = -1;
    g_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (std::size_t i = std::size_t(from < 0 ? 0 : from); i < g_lines.size(); ++i) {
            if (g_lines[i].text.find(wanted) != std::string::npos) {
                found = jint(i);
                return true;
            }
        }
        return false;
    });
    return found;
}

JNIEXPORT jint JNICALL Java_entry_SdlHalf_lineCount(JNIEnv*, jclass) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return jint(g_lines.size());
}

// "TEXT" of line i, after "sdl " when the SDL thread wrote it, else "other ", and its frame.
JNIEXPORT jstring JNICALL Java_entry_SdlHalf_line(JNIEnv* env, jclass, jint i) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (i < 0 || std::size_t(i) >= g_lines.size()) return nullptr;
    const Line& l = g_lines[std::size_t(i)];
    const std::string out = std::string(l.onSdlThread ? "sdl " : "other ") + std::to_string(l.frame) + " " + l.text;
    return env->NewStringUTF(out.c_str());
}

// A probe posted to the game thread (0 when there is no game to post to), and its result.
JNIEXPORT jlong JNICALL Java_entry_SdlHalf_postProbe(JNIEnv*, jclass) { return postProbe(); }

JNIEXPORT jstring JNICALL Java_entry_SdlHalf_awaitProbe(JNIEnv* env, jclass, jlong id, jint timeoutMs) {
    return toJava(env, awaitProbe(long(id), timeoutMs));
}

}  // extern "C"
