#pragma once
// What every host of the game shares (the desktop window, the headless runner, the browser page):
// the launch (media root, writable directory, settings store, random seed, event log, remote
// endpoints, the application object and its launch sequence), one frame step, input in (touches,
// keys, tilt) routed past the in-frame panels to the game, background and foreground, the
// in-frame message box and the test-mode ad networks. Each host only owns its loop (the window's
// `while`, the headless clock, the browser's animation frame) and its platform's events; nothing
// here blocks or sleeps.
//
// Lifetime: made by the host before launch, destroyed after its loop ends (the director is reset
// by the host afterwards). Thread: the game thread, the one that steps frames.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/input/Events.h"
#include "engine/storage/Settings.h"
#include "host/Options.h"

namespace eng {
class Application;
class Scene;
class Renderer;
class View;
}  // namespace eng

namespace host {

// Exit status of a start refused because another game plays on the same data folder.
constexpr int kExitFolderInUse = 3;

// A message the host shows in its own way (a box in the window, a line on stderr headless).
struct HostMessage {
    std::string title;
    std::string text;
};
// Why a second game on one data folder does not start.
HostMessage folderInUseMessage(const std::string& folder);
// Shown once in a process when the settings store cannot be written (a full disk).
HostMessage unsavedProgressMessage();

class FramePanel;
class MessageOverlay;
class PauseOverlay;
class Recorder;
class TestAdNetworks;

class HostCore {
public:
    using Phase = eng::EventDispatcher::TouchPhase;

    explicit HostCore(const Options& options);
    ~HostCore();
    HostCore(const HostCore&) = delete;
    HostCore& operator=(const HostCore&) = delete;

    // Takes the data folder and opens the settings store in it: what launch() does first when the
    // host has not done it already (a window does it before it opens, so that a second game shows
    // nothing but its message). False when another game holds the folder: then nothing of the
    // store was opened or written, and the host says so (folderInUseMessage(dataFolder())) and
    // exits with launchFailureStatus().
    bool openStore();
    // surfacePixels: the drawing surface's size in pixels at launch (window, page canvas or
    // headless screen). Creates the application object and runs its launch sequence (which
    // creates the view, picks the canvas and its fit, and runs the first scene), with the test ad
    // networks installed first when the options want them. False when launching failed; then
    // launchFailureStatus() is the host's exit status.
    bool launch(eng::Size surfacePixels);
    // After a failed launch: kExitFolderInUse when another game holds the data folder (nothing
    // of the store was opened or written; the host says so with folderInUseMessage(dataFolder())
    // before it exits), else 1.
    int launchFailureStatus() const { return folderInUse_ ? kExitFolderInUse : 1; }
    // The data folder the launch used.
    const std::string& dataFolder() const { return dataFolder_; }
    // The surface changed size (window resized, maximised or fullscreen, page rotated). The game
    // keeps the frame and canvas it launched with; the whole frame is shown scaled and centred
    // on the new surface (black bars on two sides). No scene is rebuilt or laid out again.
    void resize(eng::Size surfacePixels);
    // One frame of dt seconds of game time: audio bookkeeping, the settings store's retry timer,
    // the test ad networks' clock, then the director's frame. Does nothing in the background. A panel opened during the frame
    // takes over touches the game still holds.
    void frame(double dt);

    // ---- input, between frames ----
    // A point of the surface (pixels, origin top-left, y down) in canvas points, through the same
    // presentation the frame is drawn with.
    eng::Vec2 surfaceToCanvas(eng::Vec2 pixel) const;
    // One touch in canvas points. The topmost open in-frame panel takes every touch that begins
    // while it is open; the game gets the others. A touch that begins with an id the game still holds
    // (its end was lost) cancels the old one first.
    void touch(Phase phase, int touchId, eng::Vec2 canvasPoint);
    // Every touch the game holds ends as cancelled (the surface lost them).
    void cancelGameTouches();
    // A key press or release, offered to the open panels (topmost first) before the game.
    void key(eng::KeyCode code, bool pressed);
    // One accelerometer reading (x, y, z in g; timestamp in seconds), delivered only while the
    // accelerometer is enabled and the game is in the foreground.
    void tilt(const eng::Acceleration& reading);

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

    // ---- recording and replay ----
    // Records this session into path (see host/Recording.h): the head at launch, then every
    // input, connectivity answer and frame step. Call before launch. False with a message when
    // the file cannot be written.
    bool record(const std::string& path, std::string& error);
    // The stored values to start from (a replay): written into the settings store at launch,
    // before the game runs, without event lines. Call before launch.
    void presetSettings(std::vector<eng::Settings::Entry> settings);
    // The seed the launch used (given or drawn from the clock).
    unsigned long long seed() const { return seed_; }

    // ---- panels drawn inside the frame, over the game ----
    // Adds a panel above those already there. Not owned: its owner removes it before it goes.
    void addPanel(FramePanel* panel);
    void removePanel(FramePanel* panel);
    bool anyPanelOpen() const;
    // The system message box inside the frame from now on (window and browser; headless
    // dismisses it at once instead).
    void useMessageOverlay();
    MessageOverlay* messageOverlay() const { return overlay_.get(); }
    // The test-mode ad networks stand in for the ad SDKs from now on, their card drawn inside the
    // frame (launch calls it when the options want them).
    void useTestAds();
    TestAdNetworks* testAds() const { return testAds_.get(); }
    // Draws the open panels, bottom to top, over the frame the renderer has drawn.
    void drawOverlays(eng::Renderer& renderer, const eng::View& view);
    // The whole frame: the scene through the view, then the open panels over it. False (nothing
    // drawn) before there is a view.
    bool drawFrame(eng::Renderer& renderer, eng::Scene* scene);
    // Drops the panels the core owns, the test ad networks with their card (their nodes free
    // their textures), before the host's renderer goes.
    void dropOverlays();

    const Options& options() const { return options_; }

private:
    eng::EventDispatcher* dispatcher() const;
    void toBackground();
    void toForeground();
    void resumeFromPanel();
    void recordConnectivity();

    Options options_;
    std::unique_ptr<eng::Application> app_;
    std::unique_ptr<MessageOverlay> overlay_;  // null until useMessageOverlay
    std::unique_ptr<PauseOverlay> pauseOverlay_;
    std::unique_ptr<TestAdNetworks> testAds_;  // null until useTestAds
    std::vector<FramePanel*> panels_;          // bottom to top (the pause panel last); not owned
    std::map<int, eng::Vec2> gameTouches_;     // touches the game holds -> last canvas point
    bool background_ = false;                  // the app was told it is in the background
    bool systemBackground_ = false;            // ... because the system sent it there
    bool paused_ = false;                      // ... because the player paused
    std::unique_ptr<Recorder> recorder_;       // with --record
    bool connectivityRecorded_ = false;        // the bridge's connectivity query is wrapped...
    std::function<bool()> unrecordedConnectivity_;  // ... around this one, put back at the end
    std::vector<eng::Settings::Entry> presetSettings_;
    unsigned long long seed_ = 0;
    std::string dataFolder_;
    bool storeOpened_ = false;      // openStore() has run and the folder is this game's
    bool folderInUse_ = false;      // openStore() found another game on the data folder
    bool toldUnsaved_ = false;      // unsavedProgressMessage() has been shown
};

}  // namespace host
