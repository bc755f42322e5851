#include "app/AppDelegate.h"

#include <memory>

#include "app/GameIdentity.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Director.h"
#include "framework/Scene_Intro.h"
#include "sound/SE_Manager.h"

// The engine learns who the game is when the game's application object is made, whichever host
// makes it (the desktop and page hosts tell it earlier too, before they open the data folder).
AppDelegate::AppDelegate() { installGameIdentity(); }
AppDelegate::~AppDelegate() = default;

void AppDelegate::initGLContextAttrs() {
    eng::FrameBufferAttributes attrs;
    attrs.red = 8;
    attrs.green = 8;
    attrs.blue = 8;
    attrs.alpha = 8;
    attrs.depth = 24;
    attrs.stencil = 8;
    eng::Application::setFrameBufferAttributes(attrs);
}

eng::ResolutionPolicy AppDelegate::policyForFrame(eng::Size framePixels) {
    if (framePixels.width <= 0 || framePixels.height <= 0) return eng::ResolutionPolicy::ShowAll;
    float ratio = framePixels.width / framePixels.height;
    if (ratio < 1.0f) ratio = 1.0f / ratio;  // long side over short side, whatever the orientation
    return ratio < 1.5f ? eng::ResolutionPolicy::ShowAll : eng::ResolutionPolicy::FixedHeight;
}

bool AppDelegate::applicationDidFinishLaunching() {
    eng::Director* director = eng::Director::getInstance();
    if (!director->getView()) {
        director->setView(std::make_unique<eng::View>(VIEW_NAME, eng::Screen::getSizePixels()));
    }
    eng::View* view = director->getView();
    // The frame size before any design canvas is set: the screen in pixels.
    const eng::ResolutionPolicy policy = policyForFrame(view->getFrameSize());
    view->setDesignResolutionSize(DESIGN_WIDTH, DESIGN_HEIGHT, policy);
    director->runWithScene(Scene_Intro::createScene());
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    eng::Director::getInstance()->stopAnimation();
    SE_Manager::pauseAllSound();
}

void AppDelegate::applicationWillEnterForeground() {
    eng::Director::getInstance()->startAnimation();
    SE_Manager::resumeAllSound();
}
