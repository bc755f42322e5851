/*
 * Does the start-up work in timed stages behind a still picture. Once the layer has entered, a
 * timer starts loadingStep, which queues two actions and a second timer. Each action adds one to
 * loadedSteps when its work is done, and the second timer leaves for the main menu only when the
 * count is 2, otherwise polling until it is.
 */
#include "framework/Scene_Intro.h"

#include <new>

#include "bridge/AdDispatch.h"
#include "engine/assets/Texture.h"
#include "engine/scene/Director.h"
#include "engine/storage/Settings.h"
#include "menu/Scene_MainMenu.h"
#include "sound/SE_Manager.h"
#include "ui/NodeFactory.h"

namespace {
const char* const kSetupKey = "Setup_Time_00";
const char* const kFirstHeroKey = "Hero_Unlock_00";
}  // namespace

eng::Scene* Scene_Intro::createScene() {
    eng::Scene* scene = eng::Scene::create();
    if (Scene_Intro* layer = Scene_Intro::create()) scene->addChild(layer);
    return scene;
}

Scene_Intro* Scene_Intro::create() {
    Scene_Intro* layer = new (std::nothrow) Scene_Intro();
    // After a successful init the autorelease pool holds the creator's reference, so the caller
    // must add the layer to a parent to keep it. A failed init deletes it here and gives null.
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

void Scene_Intro::getDefaultVariable() { loadedSteps = 0; }

void Scene_Intro::initAllObject() {
    setBackGroundColor(eng::Color3B(238, 243, 250));
    const eng::Size window = eng::Director::getInstance()->getVisibleSize();
    addASprite(this, "Background/intro.png", eng::Vec2(window.width / 2, window.height / 2), -1, 0,
               eng::Vec2(0.5f, 0.5f), FIT_NONE);
}

void Scene_Intro::customTransitionDidFinish() {
    // The delay lets the picture show before the loading work occupies the game thread.
    scheduleOnce([this](float) { loadingStep(); }, 0.5f, "loading");
}

void Scene_Intro::loadingStep() {
    // An unset flag reads as false, so the defaults are written on the first run only; later
    // starts leave a changed Sound setting alone.
    if (!eng::Settings::getBool(kSetupKey)) {
        eng::Settings::setBool(kSetupKey, true);
        eng::Settings::setBool("Sound", true);
        eng::Settings::setBool(kFirstHeroKey, true);
    }
    // Two instant actions: they run at the layer's next action step, preload first.
    runAction(eng::CallFunc::create([this] {
        SE_Manager::preloadAllSound();
        eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("SpriteBatch/SpriteBatch.plist");
        eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("SpriteBatch/SpriteBatch_01.plist");
        // Counted after the loads, so the step is not seen as done while sheets are still being
        // read.
        loadedSteps += 1;
    }));
    runAction(eng::CallFunc::create([this] {
        perform_Generate_Ad(AD_NATIVEX, eng::Settings::getString("Ad_Native_X"), "");
        perform_Generate_Ad(AD_STARTAPP, eng::Settings::getString("Ad_StartApp"), "");
        perform_Generate_Ad(AD_TRIALPAY, eng::Settings::getString("Ad_TrialPay"), "");
        perform_Generate_Ad(AD_FYBER, eng::Settings::getString("Ad_Fyber"), eng::Settings::getString("Ad_Fyber_ST"));
        loadedSteps += 1;
    }));
    // Counted from loadingStep, so the earliest exit is 0.5 + 2.0 = 2.5 s after the transition
    // finishes.
    scheduleOnce([this](float) { onReplaceSceneTimer(); }, 2.0f, "replaceScene");
}

void Scene_Intro::onReplaceSceneTimer() {
    if (loadedSteps == 2) {
        changeScene();
        return;
    }
    schedule(
        [this](float) {
            if (loadedSteps != 2) return;
            // Stops the polling before leaving, so it does not ask for the change again.
            unschedule("replaceScene2");
            changeScene();
        },
        0.0f, "replaceScene2");
}

void Scene_Intro::changeScene() {
    // Once leaving (the layer no longer runs), a second call would replace the scene again.
    if (!isRunning()) return;
    replaceScene_Fade(Scene_MainMenu::createScene(), eng::Color3B(255, 255, 255), 0.5f);
}
