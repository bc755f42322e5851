#pragma once
// What every host of the game shares (the desktop window, the headless runner, the browser page,
// the Android entry), as one app shape in the manner of SDL3's main callbacks:
//
//   init     the launch: media root, writable directory, settings store, random seed, event log,
//            remote endpoints, the platform services, the application object and its launch
//            sequence on the game's area of the surface
//   iterate  one frame: the bot, the frame's tilt, audio, the test ad networks' clock, the
//            director's frame
//   events   input in (touches, keys, tilt), background and foreground, pause, mute, quit
//   quit     the end of the run: panels, scenes, downloads, recording, services, settings store
//
// Each step that can end the run answers an AppResult, which the driver turns into the process's
// exit code. A driver only owns its loop (the window's `while`, the headless clock, the browser's
// animation frame, Android's SDL_main thread) and its platform's events; nothing here blocks or
// sleeps.
//
// Lifetime: made by the host before init, destroyed after quit (which the destructor runs when
// the host has not). Thread: the game thread, the one that steps frames.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/input/Events.h"
#include "engine/platform/PlatformServices.h"
#include "engine/storage/Settings.h"
#include "host/HostPreferences.h"
#include "host/Options.h"
#include "host/Tilt.h"

namespace eng {
class Application;
class Scene;
class Renderer;
class View;
}  // namespace eng

namespace host {

class Autoplay;
class FramePanel;
class HostSigns;
class MessageOverlay;
class PauseOverlay;
class Recorder;
class TestAdNetworks;

// What a step of the app shape tells its driver.
enum class AppResult {
    Continue,  // go on
    Success,   // the run is over: exit status 0
    Failure,   // the game could not run: exit status 1
    BadInput,  // the command line or an input file is wrong: exit status 2
    FolderInUse,  // another game plays on the data folder: exit status 3; nothing of its store
                  // was opened or written, and the driver says so (folderInUseMessage)
};
int exitCode(AppResult result);

// A message the host shows in its own way (a box in the window, a line on stderr headless).
struct HostMessage {
    std::string title;
    std::string text;
};
// Why a second game on one data folder does not start.
HostMessage folderInUseMessage(const std::string& folder);
// Shown once in a process when the settings store cannot be written (a full disk).
HostMessage unsavedProgressMessage();

// The phone's shape, width to height: the game is portrait, as on a phone locked to portrait.
constexpr int kPhoneShapeWidth = 9, kPhoneShapeHeight = 16;

// The part of a launch surface (pixels) the game is given: on a surface wider than tall, the
// largest area of the phone's shape inside it, centred (whole pixels); any other surface whole.
eng::Rect gameAreaOf(eng::Size surfacePixels);

class HostCore {
public:
    using Phase = eng::EventDispatcher::TouchPhase;
    // The touch id of the main action pressed by a key (apart from the mouse's 0, fingers' 1.., and
    // the bot's 1000..).
    static constexpr int kKeyTouchId = 1 << 20;

    explicit HostCore(const Options& options);
    ~HostCore();
    HostCore(const HostCore&) = delete;
    HostCore& operator=(const HostCore&) = delete;

    // ---- the app shape -------------------------------------------------------------------------

    // The moment before the host creates its frame buffer: the application object is taken (the
    // one the platform already made, as JNI_OnLoad does, else one of the core's own) and sets its
    // frame-buffer attributes (eng::Application::getFrameBufferAttributes). init does it when the
    // host has not.
    void prepareApplication();
    // surfacePixels: the drawing surface's size in pixels at launch (window, page canvas, phone
    // screen or headless screen); the game's frame is gameAreaOf it, shown centred on it.
    // services: the host's platform services, filled once; the core completes them before
    // installing them: an empty message box becomes the in-frame panel, an empty Java stand-in the
    // test ad networks when the options want them, and with --record the connectivity answers are
    // recorded. Failure when the application failed to launch.
    AppResult init(eng::Size surfacePixels, eng::PlatformServices services);
    // Takes the data folder and opens the settings store in it: what init does first when the
    // host has not done it already (a window does it before it opens, so that a second game shows
    // nothing but its message). False when another game holds the folder: then nothing of the
    // store was opened or written, and init answers FolderInUse.
    bool openStore();
    // The data folder the store was opened in (or found in use), once openStore has run.
    const std::string& dataFolder() const { return dataFolder_; }
    // One frame of dt seconds of game time: the bot acts (--autoplay), the frame's tilt is
    // reported (host/Tilt.h), then frame(dt). Success once a quit was asked for; Continue
    // otherwise (also in the background, where nothing runs).
    AppResult iterate(double dt);
    // One frame with nothing added: audio bookkeeping, the settings store's retry timer, the test
    // ad networks' clock, then the director's frame; a panel opened during it takes over touches
    // the game still holds. Does nothing in the background. (iterate's last part; a replay steps recorded frames with it.)
    void frame(double dt);
    // The player asked to quit (Ctrl+Q, the window closed, a script's quit): the next iterate
    // answers Success.
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // Ends the run: the bot's summary, the core's panels, the scenes (their downloads with them),
    // the downloader's worker (transfers cancelled), the recording, the services, the settings
    // store; an application object of the core's own goes too. Safe to call more than once.
    void quit();

    // The surface changed size (window resized, maximised or fullscreen, page rotated). The game
    // keeps the frame and canvas it launched with; the whole frame is shown scaled and centred
    // on the new surface (black bars on two sides). No scene is rebuilt or laid out again.
    void resize(eng::Size surfacePixels);

    // ---- input, between frames ------------------------------------------------------------------

    // A touch on the surface (pixels, origin top-left, y down), through the same presentation the
    // frame is drawn with, then as touch.
    void surfaceTouch(Phase phase, int touchId, eng::Vec2 pixel);
    // A point of the surface in canvas points.
    eng::Vec2 surfaceToCanvas(eng::Vec2 pixel) const;
    // One touch in canvas points. One that begins off the visible canvas (on a bar or letterbox
    // strip) does nothing, nor do its later phases, and is not recorded. The topmost open in-frame panel takes every touch that begins
    // while it is open; the game gets the others. A touch that begins with an id the game still
    // holds (its end was lost) cancels the old one first.
    void touch(Phase phase, int touchId, eng::Vec2 canvasPoint);
    // Every touch the game holds ends as cancelled (the surface lost them).
    void cancelGameTouches();
    // A key press or release, offered to the open panels (topmost first), then to the game. Enter
    // and Space also press the screen's main action (host/ScreenActions.h): a touch at its point
    // from the press to the release, through the game's touch path.
    void key(eng::KeyCode code, bool pressed);
    // One accelerometer reading (x, y, z in g; timestamp in seconds), delivered only while the
    // accelerometer is enabled and the game is in the foreground.
    void tilt(const eng::Acceleration& reading);

    // What iterate composes the frame's tilt from (host/Tilt.h).
    void setKeyTilt(bool leftHeld, bool rightHeld);
    void setStandInTilt(float g);
    // The device's own accelerometer, its latest good reading (g); kept until the next. A
    // reading with an axis that is not finite is dropped.
    void setDeviceTilt(const eng::Acceleration& reading);
    // The reading iterate reported last.
    const eng::Acceleration& lastTilt() const { return lastTilt_; }

    // ---- background and foreground: the app's own path (frames stop, then sound pauses) ----
    // The system sent the app away (minimised, focus lost, tab hidden) or brought it back. The
    // app comes back only when the player has not paused it too.
    void enterBackground();
    void enterForeground();
    // The app is in the background: no frames are stepped (for either reason).
    bool inBackground() const { return background_; }

    // ---- the player's pause (the desktop's P key) ----
    // Pausing sends the app to the background through the same path and opens the pause panel
    // (above every other panel); resuming, by the key or by a touch on the panel, brings it back
    // unless the system holds it in the background too. Focus and minimising do not resume it.
    void togglePause();
    void pause();
    void resume();
    bool paused() const { return paused_; }
    // Draws the frozen frame: the running scene as it stood, then the open panels. For hosts
    // that must show something while no frames are stepped (the pause panel going up, a window
    // exposed or resized while paused).
    void drawFrozenFrame(eng::Renderer& renderer);

    // ---- the host's mute (the M key) ----
    // All sound silent at the audio back end, or back; the host's own preference, kept across
    // launches in the data folder (never the game's "Sound" setting or its store). A small badge
    // shows while muted. The preference is read at init.
    void toggleMute();
    bool muted() const { return preferences_.muted(); }
    // Where the preference is kept (before init; default: a file in the writable folder).
    void setPreferenceStore(HostPreferences::Store store) { preferenceStore_ = std::move(store); }

    // Hosts with a keyboard show the one-line controls hint on the main menu.
    void showControlsHint(bool on) { controlsHint_ = on; }

    // ---- recording and replay ----
    // Records this session into path (see host/Recording.h): the head at launch, then every
    // input, connectivity answer and frame step. Call before init. False with a message when
    // the file cannot be written.
    bool record(const std::string& path, std::string& error);
    // The stored values to start from (a replay): written into the settings store at launch,
    // before the game runs, without event lines. Call before init.
    void presetSettings(std::vector<eng::Settings::Entry> settings);
    // The seed the launch used (given or drawn from the clock).
    unsigned long long seed() const { return seed_; }

    // ---- panels drawn inside the frame, over the game ----
    // Adds a panel above those already there. Not owned: its owner removes it before it goes.
    void addPanel(FramePanel* panel);
    void removePanel(FramePanel* panel);
    bool anyPanelOpen() const;
    MessageOverlay* messageOverlay() const { return overlay_.get(); }
    TestAdNetworks* testAds() const { return testAds_.get(); }
    Autoplay* autoplay() const { return autoplay_.get(); }
    // The whole frame: the scene through the view, the host's signs, then the open panels over
    // it. False (nothing drawn) before there is a view.
    bool drawFrame(eng::Renderer& renderer, eng::Scene* scene);
    // Drops the nodes the core draws (panels, signs, the test ad networks with their card) before
    // the host's renderer goes.
    void dropOverlays();

    const Options& options() const { return options_; }

private:
    eng::EventDispatcher* dispatcher() const;
    bool offCanvas(Phase phase, int touchId, eng::Vec2 canvasPoint);
    void gameTouch(Phase phase, int touchId, eng::Vec2 canvasPoint);
    void pressMainAction(eng::KeyCode code, bool pressed);
    void toBackground();
    void toForeground();
    void resumeFromPanel();
    void completeServices(eng::PlatformServices& services);

    Options options_;
    eng::Application* app_ = nullptr;                  // the one the platform made, or ownApp_
    std::unique_ptr<eng::Application> ownApp_;
    bool launched_ = false, quitDone_ = false, quitRequested_ = false;
    std::string dataFolder_;
    bool storeOpened_ = false;      // openStore() has run and the folder is this game's
    bool toldUnsaved_ = false;      // unsavedProgressMessage() has been shown
    std::unique_ptr<MessageOverlay> overlay_;  // when the host shows no message box of its own
    std::unique_ptr<PauseOverlay> pauseOverlay_;
    std::unique_ptr<TestAdNetworks> testAds_;  // when the options want them
    std::unique_ptr<HostSigns> signs_;
    std::unique_ptr<Autoplay> autoplay_;       // with --autoplay
    std::vector<FramePanel*> panels_;          // bottom to top (the pause panel last); not owned
    std::map<int, eng::Vec2> gameTouches_;     // touches the game holds -> last canvas point
    std::set<int> barTouches_;                 // touches that began off the canvas
    std::optional<eng::KeyCode> mainActionKey_;  // the key holding the main action's touch
    eng::Vec2 mainActionAt_;
    bool background_ = false;                  // the app was told it is in the background
    bool systemBackground_ = false;            // ... because the system sent it there
    bool paused_ = false;                      // ... because the player paused
    TiltRule tiltRule_;
    TiltRule::Sources tiltSources_;
    std::optional<eng::Acceleration> deviceTilt_;
    eng::Acceleration lastTilt_;
    HostPreferences preferences_;
    HostPreferences::Store preferenceStore_;   // empty: a file in the writable folder
    bool controlsHint_ = false;
    std::unique_ptr<Recorder> recorder_;       // with --record
    std::vector<eng::Settings::Entry> presetSettings_;
    unsigned long long seed_ = 0;
};

}  // namespace host
