/*
 * Carries a scene layer from build to departure. init builds it with input closed,
 * onEnterTransitionDidFinish registers the listeners and opens input, and the two prepareFor
 * methods close everything again before the scene is covered or replaced. canTouch gates touches
 * and key presses, while layerRunning marks the span between entering and leaving. The
 * replaceScene methods go through prepareForChangeScene first, so releaseGame is called before the
 * director switches scenes.
 */
#include "framework/LayerAll.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "engine/assets/Texture.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Transition.h"
#include "ui/CustomButton.h"
#include "ui/NodeFactory.h"

namespace {

const char* const kTouchLockTimer = "changeBoolCanTouch";

// The layer's class name as written in the event log ("Scene_MainMenu").
std::string className(const LayerAll& layer) {
    const char* mangled = typeid(layer).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // On failure the mangled name stands in. The string copies the characters, so the buffer that
    // __cxa_demangle allocated can be freed right after; freeing null does nothing.
    std::string name = (status == 0 && demangled) ? demangled : mangled;
    std::free(demangled);
    // Unqualified, as the class is known in the game: "Scene_MainMenu".
    if (auto colons = name.rfind("::"); colons != std::string::npos) name.erase(0, colons + 2);
    return name;
}

}  // namespace

LayerAll::~LayerAll() {
    // Listeners capture this layer; they must not outlive it.
    eng::Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(this);
}

// The derived hooks run from here rather than from the constructor, where virtual calls would not
// reach the overrides. The menu and button manager are made first, so initAllObject can already
// use them, and getDefaultVariable precedes initAllObject so the build starts from reset values.
bool LayerAll::init() {
    if (!eng::Layer::init()) return false;
    setTag(LAYER_TAG);
    backgroundRect = nullptr;
    menu = addAMenu(this, 100, eng::Vec2(0, 0), false);
    buttonManager = CustomButonManager::create();
    addChild(buttonManager, 100);
    getDefaultVariable();
    initAllObject();
    // Set after the scene's own build, so a build cannot leave touches enabled.
    layerRunning = false;
    canTouch = false;
    return true;
}

void LayerAll::onEnterTransitionDidFinish() {
    eng::Layer::onEnterTransitionDidFinish();
    eng::EventLog::emit("scene", className(*this));

    eng::EventDispatcher* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyPressed = [this](eng::KeyCode code, eng::Event*) {
        if (canTouch) onKey_Pressed(code);
    };
    // Releases are not tied to canTouch, so Back still works while touches are locked; only
    // keyReleaseEnabled can stop them.
    keys->onKeyReleased = [this](eng::KeyCode code, eng::Event*) { onKeyReleasedRouted(code); };
    dispatcher->addEventListenerWithSceneGraphPriority(keys, this);

    auto* touches = eng::EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [this](eng::Touch* touch, eng::Event*) {
        return canTouch ? doTouchBegan(touch->getLocation()) : false;
    };
    touches->onTouchMoved = [this](eng::Touch* touch, eng::Event*) {
        // Checked again for each later event because a lock may start in mid-touch. A scene can
        // therefore see doTouchBegan with no matching doTouchEnded.
        if (canTouch) doTouchMoved(touch);
    };
    touches->onTouchEnded = [this](eng::Touch* touch, eng::Event*) {
        if (canTouch) doTouchEnded(touch->getLocation());
    };
    touches->onTouchCancelled = [this](eng::Touch* touch, eng::Event*) {
        if (canTouch) doTouchCancelled(touch->getLocation());
    };
    dispatcher->addEventListenerWithSceneGraphPriority(touches, this);

    // The flags are set before customTransitionDidFinish, so that hook sees a running layer and a
    // lock it starts is not overwritten here.
    keyReleaseEnabled = true;
    layerRunning = true;
    canTouch = true;
    if (menu) menu->setEnabled(true);
    if (buttonManager) buttonManager->setEnabled(true);
    customTransitionDidFinish();
    scheduleUpdate();
    check_For_Ad_Configure();
}

void LayerAll::onKeyReleasedRouted(eng::KeyCode code) {
    if (!keyReleaseEnabled) return;
    if (code == eng::KeyCode::Back) {
        BackButtonClick();
    } else {
        onKey_Released(code);
    }
}

void LayerAll::enableTouch(bool on) {
    // A timed lock may still be pending; left alone, its timer would switch touches back on after
    // enableTouch(false).
    unschedule(kTouchLockTimer);
    canTouch = on;
}

void LayerAll::disableTouchAndEnableAgainAfter(float seconds) {
    canTouch = false;
    // A new lock replaces the pending one instead of adding to it, even if it ends sooner: 2 s
    // requested at time 0 and 1 s requested at 0.5 unlock at 1.5, not at 2.
    unschedule(kTouchLockTimer);
    scheduleOnce([this](float) { canTouch = true; }, seconds, kTouchLockTimer);
}

// Silences the layer without calling releaseGame, so the scene keeps its state for a return.
// Removing the listeners here matters because onEnterTransitionDidFinish adds a new pair each time
// it runs.
void LayerAll::prepareForPushPopScene() {
    layerRunning = false;
    canTouch = false;
    if (menu) menu->setEnabled(false);
    if (buttonManager) buttonManager->setEnabled(false);
    eng::Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(this);
    // Destroying the old downloader abandons its download; none of its handlers reaches this layer.
    fileDownloader = std::make_unique<eng::Downloader>();
    eng::TextureCache::getInstance()->removeUnusedTextures();
}

// The guard relies on prepareForPushPopScene clearing layerRunning, so releaseGame runs once per
// entry at most. It stops only the preparation: the replaceScene methods still replace the scene
// on a second call, so a caller that may fire twice has to test isRunning itself.
void LayerAll::prepareForChangeScene() {
    if (!layerRunning) return;  // already prepared (or never ran): a second call is harmless
    prepareForPushPopScene();
    releaseGame();
}

void LayerAll::replaceScene_Slide(eng::Scene* scene, int direction, float seconds) {
    prepareForChangeScene();
    using Kind = eng::TransitionScene::Kind;
    Kind kind;
    switch (direction) {
        case 4: kind = Kind::SlideFromRight; break;
        case 6: kind = Kind::SlideFromLeft; break;
        case 2: kind = Kind::SlideFromTop; break;
        case 8: kind = Kind::SlideFromBottom; break;
        // The layer has already been shut down by this point, so the scene is still replaced;
        // returning without that would leave a screen that ignores input.
        default:
            ENG_LOGW("LayerAll", "slide direction %d is not one of 2, 4, 6, 8: replacing without a slide", direction);
            eng::Director::getInstance()->replaceScene(scene);
            return;
    }
    eng::Director::getInstance()->replaceScene(eng::TransitionScene::create(kind, seconds, scene));
}

void LayerAll::replaceScene_Fade(eng::Scene* scene, const eng::Color3B& colour, float seconds) {
    prepareForChangeScene();
    eng::Director::getInstance()->replaceScene(
        eng::TransitionScene::create(eng::TransitionScene::Kind::FadeColor, seconds, scene, colour));
}

void LayerAll::replaceScene_CrossFade(eng::Scene* scene, float seconds) {
    prepareForChangeScene();
    eng::Director::getInstance()->replaceScene(
        eng::TransitionScene::create(eng::TransitionScene::Kind::CrossFade, seconds, scene));
}

void LayerAll::setBackGroundColor(const eng::Color3B& colour) {
    // One rectangle is kept for the layer's life: the first call creates it and later calls only
    // recolour it.
    if (backgroundRect) {
        backgroundRect->setColor(colour);
        return;
    }
    backgroundRect = addARectFrame(this, eng::Director::getInstance()->getVisibleSize(), colour,
                                   eng::Vec2(0, 0), -1, 0, eng::Vec2(0, 0));
}

void LayerAll::setBackGroundOpacity(int opacity) {
    // Keeps the low eight bits and does not clamp: 255 stays 255, but 256 becomes 0 and 300
    // becomes 44. Before setBackGroundColor has made a rectangle, the call has no effect.
    if (backgroundRect) backgroundRect->setOpacity(static_cast<uint8_t>(opacity & 0xff));
}

LayerAll* LayerAll::getRunningLayer() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    // dynamic_cast passes null through, so a missing child and a child of another type both give
    // null.
    return dynamic_cast<LayerAll*>(scene->getChildByTag(LAYER_TAG));
}

