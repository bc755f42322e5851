#include "host/HostCore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "app/AppDelegate.h"
#include "app/GameIdentity.h"
#include "engine/assets/Files.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Numbers.h"
#include "engine/base/Random.h"
#include "engine/net/LeftoverParts.h"
#include "engine/net/Downloader.h"
#include "engine/os/Os.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/storage/Settings.h"
#include "framework/LayerAll.h"
#include "host/Autoplay.h"
#include "host/FramePanel.h"
#include "host/HostSigns.h"
#include "host/MessageOverlay.h"
#include "host/PauseOverlay.h"
#include "host/Recording.h"
#include "host/ScreenActions.h"
#include "host/TestAdNetworks.h"
#include "menu/Scene_MainMenu.h"
#include "remote/RemoteEndpoints.h"

namespace host {

namespace {

const char* const kTag = "host";

// The source tree's media while the game runs from its build folder; else media/ beside the
// executable (an unpacked zip, an installed game), else media/ in the working directory.
std::string defaultMediaDir() {
#ifdef TC_SOURCE_MEDIA_DIR
    if (eng::Files::exists(TC_SOURCE_MEDIA_DIR)) return TC_SOURCE_MEDIA_DIR;
#endif
    const std::string beside = eng::os::executableFolder();
    if (!beside.empty() && eng::Files::exists(beside + "/media")) return beside + "/media";
    return "media";
}

}  // namespace

int exitCode(AppResult result) {
    switch (result) {
        case AppResult::Continue:
        case AppResult::Success: return 0;
        case AppResult::Failure: return 1;
        case AppResult::BadInput: return 2;
        case AppResult::FolderInUse: return 3;
    }
    return 1;
}

HostMessage folderInUseMessage(const std::string& folder) {
    return {"Already playing",
            "Tavrilo Candy is already running with this player's progress:\n" + folder +
                "\nClose that game first (or give this one another --data-dir)."};
}

HostMessage unsavedProgressMessage() {
    return {"Progress not saved",
            "Your progress cannot be saved: the device is full.\nFree some space and keep "
            "playing; everything is saved as soon as there is room."};
}

eng::Rect gameAreaOf(eng::Size surface) {
    const float w = std::floor(surface.width), h = std::floor(surface.height);
    if (!(w > h) || !(h > 0)) return eng::Rect(0, 0, surface.width, surface.height);
    const float areaWidth = std::max(1.0f, std::floor(h * kPhoneShapeWidth / kPhoneShapeHeight));
    return eng::Rect(std::floor((w - areaWidth) / 2), 0, areaWidth, h);
}

HostCore::HostCore(const Options& options)
    : options_(options),
      pauseOverlay_(std::make_unique<PauseOverlay>([this] { resumeFromPanel(); })),
      signs_(std::make_unique<HostSigns>()) {
    eng::setLogLevel(options_.logLevel);
    panels_.push_back(pauseOverlay_.get());
}

HostCore::~HostCore() { quit(); }

bool HostCore::record(const std::string& path, std::string& error) {
    auto recorder = std::make_unique<Recorder>();
    if (!recorder->open(path, error)) return false;
    recorder_ = std::move(recorder);
    return true;
}

void HostCore::presetSettings(std::vector<eng::Settings::Entry> settings) { presetSettings_ = std::move(settings); }

// ---- the app shape ------------------------------------------------------------------------------

void HostCore::prepareApplication() {
    if (app_) return;
    installGameIdentity();
    app_ = eng::Application::getInstance();
    if (!app_) {
        ownApp_ = std::make_unique<AppDelegate>();
        app_ = ownApp_.get();
    }
    app_->initGLContextAttrs();
}

void HostCore::completeServices(eng::PlatformServices& services) {
    if (!services.showMessageBox) {
        if (!overlay_) {
            overlay_ = std::make_unique<MessageOverlay>();
            addPanel(overlay_.get());
        }
        services.showMessageBox = [this](const std::string& title, const std::string& text) {
            if (overlay_) overlay_->show(title, text);
        };
    }
    if (!services.javaStandIn && wantsTestAds(options_)) {
        // Before the intro starts the networks.
        testAds_ = std::make_unique<TestAdNetworks>();
        addPanel(&testAds_->card());
        services.javaStandIn = [this](const eng::JavaCall& call) { return testAds_ && testAds_->onJavaCall(call); };
    }
    if (recorder_) {
        // The answer depends on the machine; a replay must hear the same one.
        auto ask = std::move(services.isInternetAvailable);
        services.isInternetAvailable = [this, ask] {
            const bool answer = ask ? ask() : false;
            if (recorder_) recorder_->online(answer);
            return answer;
        };
    }
}

bool HostCore::openStore() {
    if (storeOpened_) return true;
    installGameIdentity();  // the store's id and the default folder's name are the game's
    eng::Files::setWritablePath(options_.dataDir);  // "" is the default folder
    dataFolder_ = eng::Files::getWritablePath();
    if (!eng::Settings::open(dataFolder_)) {
        if (eng::Settings::folderInUse()) return false;
        ENG_LOGW(kTag, "no settings store could be opened; settings last for this run only");
    }
    storeOpened_ = true;
    // The folder is this game's alone now: what a killed run left of its downloads can go.
    eng::removeLeftoverPartFiles(dataFolder_);
    // The game plays on from memory while the store cannot be written; the player hears it once.
    eng::Settings::setWriteFailureObserver([this](bool failing) {
        if (!failing || toldUnsaved_) return;
        toldUnsaved_ = true;
        const HostMessage message = unsavedProgressMessage();
        eng::Device::showMessageBox(message.text, message.title);
    });
    return true;
}

AppResult HostCore::init(eng::Size surfacePixels, eng::PlatformServices services) {
    installGameIdentity();
    eng::EventLog::setEnabled(options_.eventLog);
    eng::Files::setMediaRoot(options_.mediaDir.empty() ? defaultMediaDir() : options_.mediaDir);
    if (!openStore()) return AppResult::FolderInUse;
    if (!presetSettings_.empty()) {
        // The state a recorded session started from; it is no event of this run.
        eng::EventLog::setEnabled(false);
        for (const eng::Settings::Entry& e : presetSettings_) {
            if (e.type == "bool") eng::Settings::setBool(e.key, e.text == "true");
            else if (e.type == "int") {
                int n = 0;
                if (eng::parseInt(e.text, n)) eng::Settings::setInt(e.key, n);  // checked when read
            }
            else eng::Settings::setString(e.key, e.text);
        }
        eng::EventLog::setEnabled(options_.eventLog);
    }
    preferences_.setStore(preferenceStore_.read ? preferenceStore_ : HostPreferences::fileIn(eng::Files::getWritablePath()));
    preferences_.load();
    eng::Audio::setMuted(preferences_.muted());

    // A seed from the clock keeps within the range --seed accepts, so a recording replays it.
    seed_ = options_.seedGiven ? options_.seed
                               : static_cast<unsigned long long>(
                                     std::chrono::steady_clock::now().time_since_epoch().count()) &
                                     ((1ULL << 62) - 1);
    eng::Random::seed(seed_);
    setRemoteEndpoints(options_.adConfigUrl, options_.adListUrl);

    completeServices(services);
    eng::Platform::installServices(std::move(services));

    const eng::Rect area = gameAreaOf(surfacePixels);
    eng::Screen::setSizePixels(area.size);
    if (recorder_) recorder_->begin(seed_, surfacePixels, recordedOptions(options_), eng::Settings::entries());
    prepareApplication();
    launched_ = true;
    if (!app_->applicationDidFinishLaunching()) {
        ENG_LOGE(kTag, "the application failed to launch");
        return AppResult::Failure;
    }
    resize(surfacePixels);
    if (options_.autoplay) autoplay_ = std::make_unique<Autoplay>(options_.seed, *this);
    return AppResult::Continue;
}

AppResult HostCore::iterate(double dt) {
    if (quitRequested_) return AppResult::Success;
    if (background_) return AppResult::Continue;
    eng::Director* director = eng::Director::getInstance();
    if (autoplay_) autoplay_->step(director->getTotalTime());
    const double botX = autoplay_ ? autoplay_->tilt() : 0.0;
    tiltSources_.device = deviceTilt_ ? &*deviceTilt_ : nullptr;
    tiltSources_.botX = autoplay_ ? &botX : nullptr;
    lastTilt_ = tiltRule_.next(tiltSources_, float(dt), director->getTotalTime());
    tilt(lastTilt_);
    tiltSources_.botX = nullptr;
    tiltSources_.device = nullptr;
    frame(dt);
    return quitRequested_ ? AppResult::Success : AppResult::Continue;
}

void HostCore::frame(double dt) {
    if (background_) return;
    if (recorder_) recorder_->step(dt);
    eng::Audio::update(float(dt));
    eng::Settings::update(dt);  // the store's retry timer, on the frames' own clock (game time)
    if (testAds_) testAds_->advance(dt);  // what it reports is queued for this frame's start
    eng::Director::getInstance()->stepFrame(float(dt));
    if (anyPanelOpen()) cancelGameTouches();
}

void HostCore::quit() {
    if (quitDone_) return;
    quitDone_ = true;
    if (autoplay_ && launched_) autoplay_->finish(eng::Director::getInstance()->getTotalTime());
    autoplay_.reset();
    dropOverlays();
    if (launched_) {
        // The scenes go first (their downloaders with them), then the worker thread is joined:
        // transfers still running are cancelled, lookups under way are left behind.
        eng::Director::reset();
        eng::Downloader::shutdown();
    }
    if (recorder_) recorder_->finish();
    eng::Settings::setWriteFailureObserver(nullptr);  // no message while the host goes
    eng::Platform::removeServices();
    // The game that asked for the accelerometer is gone; a later launch in this process (a
    // recreated activity, the next test) starts as a new process would, not reading it.
    eng::Device::setAccelerometerEnabled(false);
    eng::Settings::close();  // a last try of anything pending
    ownApp_.reset();
    app_ = nullptr;
}

void HostCore::resize(eng::Size surfacePixels) {
    // The frame, the canvas and its fit stay as launched; only their presentation follows.
    if (eng::View* view = eng::Director::getInstance()->getView()) view->setSurfaceSize(surfacePixels);
}

// ---- input -------------------------------------------------------------------------------------

eng::EventDispatcher* HostCore::dispatcher() const { return eng::Director::getInstance()->getEventDispatcher(); }

eng::Vec2 HostCore::surfaceToCanvas(eng::Vec2 pixel) const {
    eng::View* view = eng::Director::getInstance()->getView();
    return view ? view->surfaceToCanvas(pixel) : pixel;
}

void HostCore::surfaceTouch(Phase phase, int touchId, eng::Vec2 pixel) { touch(phase, touchId, surfaceToCanvas(pixel)); }

// A touch that begins off the visible canvas (on a bar beside it, on a letterbox strip) is no
// one's, nor are its later phases: the game is as big as its canvas, wherever the surface goes on.
// Points a surface touch maps to on the canvas's own edge come out a hair outside it (float
// rounding), hence the margin of a hundredth of a point.
bool HostCore::offCanvas(Phase phase, int touchId, eng::Vec2 canvasPoint) {
    if (phase != Phase::Began) {
        if (!barTouches_.count(touchId)) return false;
        if (phase != Phase::Moved) barTouches_.erase(touchId);
        return true;
    }
    barTouches_.erase(touchId);
    const eng::View* view = eng::Director::getInstance()->getView();
    if (!view) return false;
    constexpr float kMargin = 0.01f;
    const eng::Size visible = view->getVisibleSize();
    const bool on = canvasPoint.x >= -kMargin && canvasPoint.x <= visible.width + kMargin &&
                    canvasPoint.y >= -kMargin && canvasPoint.y <= visible.height + kMargin;
    if (!on) barTouches_.insert(touchId);
    return !on;
}

void HostCore::touch(Phase phase, int touchId, eng::Vec2 canvasPoint) {
    if (offCanvas(phase, touchId, canvasPoint)) return;
    if (recorder_) recorder_->touch(phase, touchId, canvasPoint);
    gameTouch(phase, touchId, canvasPoint);
}

// A touch past the recorder: a player's own touch (recorded by touch) or one the core makes from
// a recorded input (the main action of a key).
void HostCore::gameTouch(Phase phase, int touchId, eng::Vec2 canvasPoint) {
    if (phase == Phase::Began) {
        for (auto it = panels_.rbegin(); it != panels_.rend(); ++it) {
            if ((*it)->isOpen()) {
                (*it)->touch(phase, touchId, canvasPoint);
                return;
            }
        }
        auto it = gameTouches_.find(touchId);
        if (it != gameTouches_.end()) dispatcher()->dispatchTouch(Phase::Cancelled, touchId, it->second);
        gameTouches_[touchId] = canvasPoint;
        dispatcher()->dispatchTouch(Phase::Began, touchId, canvasPoint);
        return;
    }
    auto it = gameTouches_.find(touchId);
    if (it == gameTouches_.end()) {
        // Not the game's: a touch that began on a panel, or one whose beginning never came.
        for (auto p = panels_.rbegin(); p != panels_.rend(); ++p) {
            if ((*p)->touch(phase, touchId, canvasPoint)) break;
        }
        return;
    }
    it->second = canvasPoint;
    if (phase != Phase::Moved) gameTouches_.erase(it);
    dispatcher()->dispatchTouch(phase, touchId, canvasPoint);
}

void HostCore::cancelGameTouches() {
    if (gameTouches_.empty()) return;
    auto touches = std::move(gameTouches_);
    gameTouches_.clear();
    if (mainActionKey_) mainActionKey_.reset();  // its release no longer ends anything
    for (const auto& t : touches) dispatcher()->dispatchTouch(Phase::Cancelled, t.first, t.second);
}

void HostCore::key(eng::KeyCode code, bool pressed) {
    if (recorder_) recorder_->key(code, pressed);
    for (auto it = panels_.rbegin(); it != panels_.rend(); ++it) {
        if ((*it)->key(code, pressed)) return;
    }
    if (code == eng::KeyCode::Enter || code == eng::KeyCode::Space) pressMainAction(code, pressed);
    dispatcher()->dispatchKey(code, pressed);
}

// The key's press is a finger put down on the main action, its release that finger lifted, so
// the button shows pressed while the key is held and acts as a tap does.
void HostCore::pressMainAction(eng::KeyCode code, bool pressed) {
    if (pressed) {
        if (mainActionKey_) return;  // the other key already holds it
        const std::optional<eng::Vec2> at = mainActionPoint();
        if (!at) return;
        mainActionKey_ = code;
        mainActionAt_ = *at;
        gameTouch(Phase::Began, kKeyTouchId, mainActionAt_);
        return;
    }
    if (mainActionKey_ != code) return;
    mainActionKey_.reset();
    gameTouch(Phase::Ended, kKeyTouchId, mainActionAt_);
}

void HostCore::tilt(const eng::Acceleration& reading) {
    if (background_ || !eng::Device::isAccelerometerEnabled()) return;
    if (recorder_) recorder_->tilt(reading);
    dispatcher()->dispatchAcceleration(reading);
}

void HostCore::setKeyTilt(bool leftHeld, bool rightHeld) {
    tiltSources_.leftHeld = leftHeld;
    tiltSources_.rightHeld = rightHeld;
}

void HostCore::setStandInTilt(float g) { tiltSources_.padG = g; }

void HostCore::setDeviceTilt(const eng::Acceleration& reading) {
    if (std::isfinite(reading.x) && std::isfinite(reading.y) && std::isfinite(reading.z)) {
        deviceTilt_ = reading;
        return;
    }
    ENG_LOGW(kTag, "accelerometer reading (%g, %g, %g) g has an axis that is not finite: dropped, the last good one stays",
             reading.x, reading.y, reading.z);
}

// ---- background and foreground -----------------------------------------------------------------

void HostCore::enterBackground() {
    if (systemBackground_ || !launched_) return;
    if (recorder_) recorder_->background();
    systemBackground_ = true;
    toBackground();
}

void HostCore::enterForeground() {
    if (!systemBackground_ || !launched_) return;
    if (recorder_) recorder_->foreground();
    systemBackground_ = false;
    if (!paused_) toForeground();
}

void HostCore::toBackground() {
    if (background_) return;
    cancelGameTouches();
    // Releases may never arrive while away: the keys count as let go.
    setKeyTilt(false, false);
    background_ = true;
    app_->applicationDidEnterBackground();
    // After the game's own handler, so whatever it stored is folded into the main file too.
    eng::Settings::didEnterBackground();
}

void HostCore::toForeground() {
    if (!background_) return;
    background_ = false;
    app_->applicationWillEnterForeground();
}

// ---- the player's pause ------------------------------------------------------------------------

void HostCore::togglePause() {
    if (paused_) resume();
    else pause();
}

void HostCore::pause() {
    if (paused_ || !launched_) return;
    if (recorder_) recorder_->pause();
    paused_ = true;
    pauseOverlay_->open();
    toBackground();
}

void HostCore::resume() {
    if (!paused_) return;
    if (recorder_) recorder_->resume();
    resumeFromPanel();
}

// A touch or key on the panel resumes; the touch or key itself is what a recording holds.
void HostCore::resumeFromPanel() {
    if (!paused_) return;
    paused_ = false;
    pauseOverlay_->close();
    if (!systemBackground_) toForeground();
}

void HostCore::drawFrozenFrame(eng::Renderer& renderer) {
    drawFrame(renderer, eng::Director::getInstance()->getRunningScene());
}

// ---- mute ----------------------------------------------------------------------------------------

void HostCore::toggleMute() {
    preferences_.setMuted(!preferences_.muted());
    eng::Audio::setMuted(preferences_.muted());
    ENG_LOGI(kTag, "%s", preferences_.muted() ? "all sound muted (M unmutes)" : "sound unmuted");
}

// ---- the panels and signs drawn in the frame ------------------------------------------------------

void HostCore::addPanel(FramePanel* panel) {
    if (!panel || std::find(panels_.begin(), panels_.end(), panel) != panels_.end()) return;
    // Below the pause panel, which stays on top of everything.
    auto at = std::find(panels_.begin(), panels_.end(), static_cast<FramePanel*>(pauseOverlay_.get()));
    panels_.insert(at, panel);
}

void HostCore::removePanel(FramePanel* panel) {
    panels_.erase(std::remove(panels_.begin(), panels_.end(), panel), panels_.end());
}

bool HostCore::anyPanelOpen() const {
    return std::any_of(panels_.begin(), panels_.end(), [](const FramePanel* p) { return p->isOpen(); });
}

bool HostCore::drawFrame(eng::Renderer& renderer, eng::Scene* scene) {
    eng::View* view = eng::Director::getInstance()->getView();
    if (!view) return false;
    renderer.draw(scene, *view);
    const bool onMenu = controlsHint_ && dynamic_cast<Scene_MainMenu*>(LayerAll::getRunningLayer()) != nullptr;
    if (onMenu || muted()) signs_->draw(renderer, *view, onMenu, muted());
    for (FramePanel* panel : panels_) {
        if (panel->isOpen()) panel->draw(renderer, *view);
    }
    return true;
}

void HostCore::dropOverlays() {
    pauseOverlay_->dropNodes();
    signs_->dropNodes();
    if (testAds_) {
        removePanel(&testAds_->card());
        testAds_.reset();  // the installed stand-in finds none from now on
    }
    if (overlay_) {
        removePanel(overlay_.get());
        overlay_.reset();
    }
}

}  // namespace host
