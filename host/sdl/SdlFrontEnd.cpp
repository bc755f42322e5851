#include "host/sdl/SdlFrontEnd.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/audio/SdlMixerAudio.h"
#include "engine/base/Log.h"
#include "engine/platform/Application.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace host {

SdlFrontEnd::SdlFrontEnd(HostCore& core, Quirks quirks)
    : core_(core), quirks_(std::move(quirks)), input_(quirks_.focusCounts) {}

SdlFrontEnd::~SdlFrontEnd() { shutdown(); }

double SdlFrontEnd::secondsNow() { return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency()); }

// ---- set-up --------------------------------------------------------------------------------------

bool SdlFrontEnd::startVideo() {
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // the mouse is touch 0 already
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // fingers are touches, not a mouse too
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        ENG_LOGE(quirks_.tag, "cannot start video: %s", SDL_GetError());
        return false;
    }
    videoStarted_ = true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) == 0) {
        padsStarted_ = true;
        openAccelerometer();
    } else {
        ENG_LOGI(quirks_.tag, "no gamepad or sensor support: %s", SDL_GetError());
    }
    return true;
}

void SdlFrontEnd::prepareFrameBuffer() {
    core_.prepareApplication();
    const eng::FrameBufferAttributes fb = eng::Application::getFrameBufferAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, fb.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, fb.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, fb.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, fb.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, fb.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, fb.stencil);
}

bool SdlFrontEnd::attach(SDL_Window* window) {
    window_ = window;
    sdlRenderer_ = makeWindowRenderer(window_, quirks_.tag);
    if (!sdlRenderer_) return false;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(sdlRenderer_, &info) == 0) {
        ENG_LOGI(quirks_.tag, "renderer %s%s", info.name, (info.flags & SDL_RENDERER_PRESENTVSYNC) ? " (vsync)" : "");
    }
    renderer_ = eng::Renderer::createForWindow(sdlRenderer_);
    if (!renderer_) return false;
    followOutputSize();
    return true;
}

void SdlFrontEnd::installAudio(const AudioWrap& wrap) {
    std::string whyNot;
    if (auto backend = eng::makeSdlMixerAudioBackend(&whyNot)) {
        eng::Audio::setBackend(wrap ? wrap(std::move(backend)) : std::move(backend));
        audioInstalled_ = true;
    } else {
        ENG_LOGI(quirks_.tag, "no audio device (%s): the game plays silently", whyNot.c_str());
    }
}

AppResult SdlFrontEnd::launch(eng::PlatformServices services) {
    followOutputSize();  // the host may have resized the window since attach(): touches follow it
    const AppResult launched = core_.init(eng::Size(float(output_.width()), float(output_.height())), std::move(services));
    if (launched != AppResult::Continue) {
        ENG_LOGE(quirks_.tag, "the game did not launch");
        return launched;
    }
    launched_ = true;
    if (eng::View* view = eng::Director::getInstance()->getView()) SDL_SetWindowTitle(window_, view->getViewName().c_str());
    eng::Director::getInstance()->setDrawHook([this](eng::Scene* scene) {
        if (renderer_ && core_.drawFrame(*renderer_, scene)) drewFrame_ = true;
    });
    restartClock_ = true;
    return AppResult::Continue;
}

void SdlFrontEnd::shutdown() {
    if (launched_) {
        eng::Director::getInstance()->setDrawHook(nullptr);
        launched_ = false;
    }
    core_.dropOverlays();  // before the renderer, so the panels' nodes free their GPU copies first
    renderer_.reset();
    // Close the mixer device now, while SDL is fully up; later calls play silently.
    if (audioInstalled_) eng::Audio::setBackend(eng::makeSilentAudioBackend());
    audioInstalled_ = false;
    closePad();
    if (accelerometer_) SDL_SensorClose(accelerometer_);
    accelerometer_ = nullptr;
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    sdlRenderer_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (padsStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
    padsStarted_ = false;
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    videoStarted_ = false;
}

// ---- events ----------------------------------------------------------------------------------------

AppResult SdlFrontEnd::pumpEvents() {
    SDL_Event e;
    AppResult result = AppResult::Continue;
    while (SDL_PollEvent(&e)) {
        if (event(e) != AppResult::Continue) result = AppResult::Success;
    }
    return core_.quitRequested() ? AppResult::Success : result;
}

AppResult SdlFrontEnd::waitEvents(int milliseconds) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, milliseconds) && event(e) != AppResult::Continue) return AppResult::Success;
    return pumpEvents();
}

AppResult SdlFrontEnd::event(const SDL_Event& e) {
    if (quirks_.ownEvent && quirks_.ownEvent(e)) return AppResult::Continue;
    const HostInput in = input_.translate(e);
    using Kind = HostInput::Kind;
    switch (in.kind) {
        case Kind::None: break;
        case Kind::Touch: core_.surfaceTouch(in.phase, in.touchId, in.pixel); break;
        case Kind::Key: core_.key(in.key, in.pressed); break;
        case Kind::Pause:
            core_.togglePause();
            if (core_.paused()) redrawFrozen_ = true;
            else restartClock_ = true;
            break;
        case Kind::Mute:
            core_.toggleMute();
            if (core_.inBackground()) redrawFrozen_ = true;  // the badge comes or goes
            break;
        case Kind::Fullscreen:
            if (quirks_.toggleFullscreen) quirks_.toggleFullscreen();
            break;
        case Kind::Quit:
            if (!quirks_.quits) break;
            core_.requestQuit();
            return AppResult::Success;
        case Kind::Background: enterBackground(); break;
        case Kind::Foreground: enterForeground(); break;
        case Kind::SurfaceChanged:
            followOutputSize();
            if (core_.inBackground()) redrawFrozen_ = true;
            break;
        case Kind::Exposed:
            if (core_.inBackground()) redrawFrozen_ = true;
            break;
        case Kind::PadAdded:
            if (!pad_) openPad(in.device);
            break;
        case Kind::PadRemoved:
            if (pad_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == in.device) {
                closePad();
                for (int i = 0; i < SDL_NumJoysticks() && !pad_; ++i) {
                    if (SDL_IsGameController(i)) openPad(i);
                }
            }
            break;
        case Kind::Accelerometer: core_.setDeviceTilt(in.reading); break;
    }
    return AppResult::Continue;
}

void SdlFrontEnd::enterBackground() {
    input_.forgetHeld();
    core_.enterBackground();
}

void SdlFrontEnd::enterForeground() {
    core_.enterForeground();
    restartClock_ = true;
}

// ---- frames ----------------------------------------------------------------------------------------

AppResult SdlFrontEnd::frame(double now) {
    if (core_.quitRequested()) return AppResult::Success;
    if (core_.inBackground()) {
        restartClock_ = true;  // time away is not game time
        if (redrawFrozen_) showFrozenFrame();
        return AppResult::Continue;
    }
    if (restartClock_) {
        clock_.restart(now);
        restartClock_ = false;
    }
    const double dt = clock_.step(now);
    followOutputSize();
    core_.setKeyTilt(input_.leftHeld(), input_.rightHeld());
    core_.setStandInTilt(padTiltG());
    drewFrame_ = false;
    const AppResult result = core_.iterate(dt);
    if (drewFrame_) renderer_->present();
    const double quitAfter = core_.options().quitAfter;
    if (result == AppResult::Continue && quitAfter > 0 && eng::Director::getInstance()->getTotalTime() >= quitAfter)
        return AppResult::Success;
    return result;
}

// The frame as it stood when frames stopped, with the open panels (the pause panel) over it.
void SdlFrontEnd::showFrozenFrame() {
    redrawFrozen_ = false;
    if (!renderer_ || (window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED))) return;
    followOutputSize();
    core_.drawFrozenFrame(*renderer_);
    renderer_->present();
}

void SdlFrontEnd::followOutputSize() {
    if (!sdlRenderer_ || !output_.follow(sdlRenderer_)) return;
    int ww = 0, wh = 0;
    if (window_) SDL_GetWindowSize(window_, &ww, &wh);
    const eng::Size pixels(float(output_.width()), float(output_.height()));
    input_.setSurface(pixels, eng::Size(float(ww), float(wh)));
    if (ww > 0) core_.setPixelDensity(pixels.width / float(ww));
    if (launched_) core_.resize(pixels);
}

// ---- the gamepad and the accelerometer --------------------------------------------------------------

void SdlFrontEnd::openPad(int deviceIndex) {
    if (!padsStarted_ || !SDL_IsGameController(deviceIndex)) return;
    pad_ = SDL_GameControllerOpen(deviceIndex);
    if (!pad_) return;
    padHasAccel_ = SDL_GameControllerHasSensor(pad_, SDL_SENSOR_ACCEL) &&
                   SDL_GameControllerSetSensorEnabled(pad_, SDL_SENSOR_ACCEL, SDL_TRUE) == 0;
    ENG_LOGI(quirks_.tag, "gamepad %s%s", SDL_GameControllerName(pad_) ? SDL_GameControllerName(pad_) : "?",
             padHasAccel_ ? " (steering by its tilt)" : "");
}

void SdlFrontEnd::closePad() {
    if (pad_) SDL_GameControllerClose(pad_);
    pad_ = nullptr;
    padHasAccel_ = false;
}

// The pad's tilt where it has an accelerometer, else its left stick's throw.
float SdlFrontEnd::padTiltG() const {
    if (!pad_) return 0;
    if (padHasAccel_) {
        float data[3] = {0, 0, 0};
        if (SDL_GameControllerGetSensorData(pad_, SDL_SENSOR_ACCEL, data, 3) == 0)
            return float(accelerationFromSensor(data[0], data[1], data[2]).x);
    }
    return stickToG(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX));
}

// A phone's accelerometer (SDL reports it as a sensor); its readings come as SDL_SENSORUPDATE.
void SdlFrontEnd::openAccelerometer() {
    for (int i = 0; i < SDL_NumSensors() && !accelerometer_; ++i) {
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) accelerometer_ = SDL_SensorOpen(i);
    }
    if (accelerometer_) ENG_LOGI(quirks_.tag, "accelerometer %s", SDL_SensorGetName(accelerometer_));
}

}  // namespace host
