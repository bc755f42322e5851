#include "host/HostCore.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "app/AppDelegate.h"
#include "app/GameIdentity.h"
#include "engine/assets/Files.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/os/Os.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/storage/Settings.h"
#include "bridge/Module.h"
#include "engine/render/Renderer.h"
#include "host/FramePanel.h"
#include "host/MessageOverlay.h"
#include "host/PauseOverlay.h"
#include "host/Recording.h"
#include "host/TestAdNetworks.h"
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

HostCore::HostCore(const Options& options)
    : options_(options), pauseOverlay_(std::make_unique<PauseOverlay>([this] { resumeFromPanel(); })) {
    panels_.push_back(pauseOverlay_.get());
}

HostCore::~HostCore() {
    dropOverlays();
    if (connectivityRecorded_) {
        PlatformFallbacks fallbacks = getPlatformFallbacks();
        fallbacks.isInternetAvailable = unrecordedConnectivity_;
        setPlatformFallbacks(std::move(fallbacks));
    }
    if (recorder_) recorder_->finish();
    app_.reset();
    eng::Settings::close();
}

bool HostCore::record(const std::string& path, std::string& error) {
    auto recorder = std::make_unique<Recorder>();
    if (!recorder->open(path, error)) return false;
    recorder_ = std::move(recorder);
    return true;
}

void HostCore::presetSettings(std::vector<eng::Settings::Entry> settings) { presetSettings_ = std::move(settings); }

bool HostCore::launch(eng::Size surfacePixels) {
    installGameIdentity();
    eng::EventLog::setEnabled(options_.eventLog);
    eng::Files::setMediaRoot(options_.mediaDir.empty() ? defaultMediaDir() : options_.mediaDir);
    eng::Files::setWritablePath(options_.dataDir);  // "" is the default folder
    if (!eng::Settings::open(eng::Files::getWritablePath())) {
        ENG_LOGW(kTag, "no settings store could be opened; settings last for this run only");
    }
    if (!presetSettings_.empty()) {
        // The state a recorded session started from; it is no event of this run.
        eng::EventLog::setEnabled(false);
        for (const eng::Settings::Entry& e : presetSettings_) {
            if (e.type == "bool") eng::Settings::setBool(e.key, e.text == "true");
            else if (e.type == "int") eng::Settings::setInt(e.key, std::atoi(e.text.c_str()));
            else eng::Settings::setString(e.key, e.text);
        }
        eng::EventLog::setEnabled(options_.eventLog);
    }
    // A seed from the clock keeps within the range --seed accepts, so a recording replays it.
    seed_ = options_.seedGiven ? options_.seed
                               : static_cast<unsigned long long>(
                                     std::chrono::steady_clock::now().time_since_epoch().count()) &
                                     ((1ULL << 62) - 1);
    eng::Random::seed(seed_);
    setRemoteEndpoints(options_.adConfigUrl, options_.adListUrl);

    if (wantsTestAds(options_)) useTestAds();  // before the intro starts the networks

    eng::Screen::setSizePixels(surfacePixels);
    if (recorder_) {
        recorder_->begin(seed_, surfacePixels, recordedOptions(options_), eng::Settings::entries());
        recordConnectivity();
    }
    app_ = std::make_unique<AppDelegate>();
    app_->initGLContextAttrs();
    if (!app_->applicationDidFinishLaunching()) {
        ENG_LOGE(kTag, "the application failed to launch");
        return false;
    }
    return true;
}

void HostCore::resize(eng::Size surfacePixels) {
    // The frame, the canvas and its fit stay as launched; only their presentation follows.
    if (eng::View* view = eng::Director::getInstance()->getView()) view->setSurfaceSize(surfacePixels);
}

void HostCore::recordConnectivity() {
    // The answer depends on the machine; a replay must hear the same one.
    PlatformFallbacks fallbacks = getPlatformFallbacks();
    auto ask = fallbacks.isInternetAvailable;
    unrecordedConnectivity_ = ask;
    connectivityRecorded_ = true;
    fallbacks.isInternetAvailable = [this, ask] {
        const bool answer = ask ? ask() : false;
        if (recorder_) recorder_->online(answer);
        return answer;
    };
    setPlatformFallbacks(std::move(fallbacks));
}

void HostCore::frame(double dt) {
    if (background_) return;
    if (recorder_) recorder_->step(dt);
    eng::Audio::update(float(dt));
    if (testAds_) testAds_->advance(dt);  // what it reports is queued for this frame's start
    eng::Director::getInstance()->stepFrame(float(dt));
    if (anyPanelOpen()) cancelGameTouches();
}

// ---- input -------------------------------------------------------------------------------------

eng::EventDispatcher* HostCore::dispatcher() const { return eng::Director::getInstance()->getEventDispatcher(); }

eng::Vec2 HostCore::surfaceToCanvas(eng::Vec2 pixel) const {
    eng::View* view = eng::Director::getInstance()->getView();
    return view ? view->surfaceToCanvas(pixel) : pixel;
}

void HostCore::touch(Phase phase, int touchId, eng::Vec2 canvasPoint) {
    if (recorder_) recorder_->touch(phase, touchId, canvasPoint);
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
    for (const auto& t : touches) dispatcher()->dispatchTouch(Phase::Cancelled, t.first, t.second);
}

void HostCore::key(eng::KeyCode code, bool pressed) {
    if (recorder_) recorder_->key(code, pressed);
    for (auto it = panels_.rbegin(); it != panels_.rend(); ++it) {
        if ((*it)->key(code, pressed)) return;
    }
    dispatcher()->dispatchKey(code, pressed);
}

void HostCore::tilt(const eng::Acceleration& reading) {
    if (background_ || !eng::Device::isAccelerometerEnabled()) return;
    if (recorder_) recorder_->tilt(reading);
    dispatcher()->dispatchAcceleration(reading);
}

// ---- background and foreground -----------------------------------------------------------------

void HostCore::enterBackground() {
    if (systemBackground_ || !app_) return;
    if (recorder_) recorder_->background();
    systemBackground_ = true;
    toBackground();
}

void HostCore::enterForeground() {
    if (!systemBackground_ || !app_) return;
    if (recorder_) recorder_->foreground();
    systemBackground_ = false;
    if (!paused_) toForeground();
}

void HostCore::toBackground() {
    if (background_) return;
    cancelGameTouches();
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
    if (paused_ || !app_) return;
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

// A touch on the panel resumes; the touch itself is what a recording holds.
void HostCore::resumeFromPanel() {
    if (!paused_) return;
    paused_ = false;
    pauseOverlay_->close();
    if (!systemBackground_) toForeground();
}

void HostCore::drawFrozenFrame(eng::Renderer& renderer) {
    drawFrame(renderer, eng::Director::getInstance()->getRunningScene());
}

// ---- the in-frame message box ------------------------------------------------------------------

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

void HostCore::useMessageOverlay() {
    if (!overlay_) {
        overlay_ = std::make_unique<MessageOverlay>();
        addPanel(overlay_.get());
    }
    eng::Device::setMessageBoxHandler([this](const std::string& title, const std::string& text) {
        if (overlay_) overlay_->show(title, text);
    });
}

void HostCore::useTestAds() {
    if (testAds_) return;
    testAds_ = std::make_unique<TestAdNetworks>();
    addPanel(&testAds_->card());
}

bool HostCore::drawFrame(eng::Renderer& renderer, eng::Scene* scene) {
    eng::View* view = eng::Director::getInstance()->getView();
    if (!view) return false;
    renderer.draw(scene, *view);
    drawOverlays(renderer, *view);
    return true;
}

void HostCore::drawOverlays(eng::Renderer& renderer, const eng::View& view) {
    for (FramePanel* panel : panels_) {
        if (panel->isOpen()) panel->draw(renderer, view);
    }
}

void HostCore::dropOverlays() {
    pauseOverlay_->dropNodes();
    if (testAds_) {
        removePanel(&testAds_->card());
        testAds_.reset();
    }
    if (!overlay_) return;
    eng::Device::setMessageBoxHandler(nullptr);
    removePanel(overlay_.get());
    overlay_.reset();
}

}  // namespace host
