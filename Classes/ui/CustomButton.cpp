/*
 * Turns touches on a node built from sprites into press, release and cancel callbacks, and locks
 * out the other buttons of the same manager while one is held. A button reacts only after setup,
 * which adds its pictures and registers the touch listener. onTouchBegan claims a touch by storing
 * its id, and the later handlers compare against that id. RunPressAnimation disables the manager's
 * buttons; RunReleaseAnimation scales back and ends in releaseFinished, which enables them, frees
 * the id and reports the outcome.
 */
#include "ui/CustomButton.h"

#include "engine/scene/Director.h"
#include "framework/LayerAll.h"
#include "ui/NodeFactory.h"

CustomButton* CustomButton::create() { return eng::createAutoreleased<CustomButton>(); }

bool CustomButton::init() {
    if (!eng::Node::init()) return false;
    // With the anchor in the middle, the press zoom grows the button evenly on all sides.
    setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    setCascadeOpacityEnabled(true);
    return true;
}

CustomButton::~CustomButton() {
    // The listener's lambdas capture this, so it must leave the dispatcher before the button's
    // memory goes.
    if (touchListener) {
        eng::Director::getInstance()->getEventDispatcher()->removeEventListener(touchListener);
        touchListener = nullptr;
    }
}

// Run once per button: a second call would add another set of sprites and another listener, while
// the destructor removes only the newest one.
void CustomButton::setup(CustomButonManager* buttonManager, const std::string& normal,
                         const std::string& selected, const std::string& disable, const std::string& toggle) {
    manager = buttonManager;
    if (manager) manager->addAButton(this);

    normalSprite = makeSpriteFromPicture(normal);
    selectedSprite = makeSpriteFromPicture(selected);
    disableSprite = makeSpriteFromPicture(disable);
    toggleSprite = makeSpriteFromPicture(toggle);

    for (eng::Sprite* sprite : {normalSprite, selectedSprite, disableSprite, toggleSprite}) {
        if (sprite) addChild(sprite, 0);
    }
    // The normal picture alone sets the button's size, and the other pictures and the text are
    // centred on it. Without a normal picture onTouchBegan refuses every touch.
    if (normalSprite) setContentSize(normalSprite->getContentSize());
    const eng::Vec2 centre(getContentSize().width / 2, getContentSize().height / 2);
    for (eng::Sprite* sprite : {normalSprite, selectedSprite, disableSprite, toggleSprite}) {
        if (sprite) sprite->setPosition(centre);
    }
    for (eng::Sprite* sprite : {selectedSprite, disableSprite, toggleSprite}) {
        if (sprite) sprite->setVisible(false);
    }

    touchListener = eng::EventListenerTouchOneByOne::create();
    touchListener->setSwallowTouches(true);
    touchListener->onTouchBegan = [this](eng::Touch* t, eng::Event*) { return onTouchBegan(t); };
    touchListener->onTouchMoved = [this](eng::Touch* t, eng::Event*) { onTouchMoved(t); };
    touchListener->onTouchEnded = [this](eng::Touch* t, eng::Event*) { onTouchEnded(t); };
    // A touch the system cancels is treated like one that slid off: otherwise the button would stay
    // pressed and every button of its scene disabled for good.
    touchListener->onTouchCancelled = [this](eng::Touch* t, eng::Event*) { onTouchCancelled(t); };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener, this);
}

void CustomButton::SetSwallowTouches(bool on) {
    if (touchListener) touchListener->setSwallowTouches(on);
}

// This and the three setters below change only a picture that setup created; a role left empty
// there stays empty.
void CustomButton::SetNormalImage(const std::string& frameName) {
    if (normalSprite) normalSprite->setSpriteFrame(frameName);
}
void CustomButton::SetSelectedImage(const std::string& frameName) {
    if (selectedSprite) selectedSprite->setSpriteFrame(frameName);
}
void CustomButton::SetDisableImage(const std::string& frameName) {
    if (disableSprite) disableSprite->setSpriteFrame(frameName);
}
void CustomButton::SetToggleImage(const std::string& frameName) {
    if (toggleSprite) toggleSprite->setSpriteFrame(frameName);
}

// The first call creates the label in the button's centre. Later calls replace only the string and
// ignore fontSize and fontFile.
void CustomButton::SetText(const std::string& text, int fontSize, const std::string& fontFile) {
    if (textLabel) {
        textLabel->setString(text);
        return;
    }
    const eng::Size size = getContentSize();
    textLabel = addALabelTTF(this, fontFile, text, fontSize, eng::Vec2(size.width / 2, size.height / 2), 1,
                             eng::Vec2(0.5f, 0.5f), 1, 1.0f);
}

void CustomButton::SetTextColor(const eng::Color3B& colour) {
    if (textLabel) textLabel->setColor(colour);
}

// On shows the normal picture, off shows the toggle picture. Without a toggle picture the state
// never changes and isToggleOn stays false.
void CustomButton::setToggleOn(bool on) {
    if (!toggleSprite) return;
    toggleOn = on;
    if (normalSprite) normalSprite->setVisible(on);
    toggleSprite->setVisible(!on);
}

void CustomButton::SetEnable(bool on) {
    enableTouched = on;
    if (normalSprite) normalSprite->setVisible(on);
    if (disableSprite) disableSprite->setVisible(!on);
}

// hitRect is in the button's own space, so the world point is converted first; moving or scaling
// the button moves or scales the touch area with it.
bool CustomButton::inHitRect(const eng::Vec2& worldPoint) const {
    return hitRect.containsPoint(convertToNodeSpace(worldPoint));
}

bool CustomButton::onTouchBegan(eng::Touch* touch) {
    if (!enableTouched) return false;
    // Only the button and its direct parent are checked here, not the ancestors above them.
    if (!isVisible() || (getParent() && !getParent()->isVisible())) return false;
    if (!normalSprite) return false;
    // One of the two resting pictures must be showing, so a button whose normal picture
    // SetEnable(false) has hidden refuses the touch unless its toggle picture is visible.
    if (!normalSprite->isVisible() && !(toggleSprite && toggleSprite->isVisible())) return false;
    LayerAll* layer = LayerAll::getRunningLayer();
    if (!layer || !layer->isRunning()) return false;

    restingScale = eng::Vec2(getScaleX(), getScaleY());
    // Read again at each touch, so a picture changed since the last press is hit by its present
    // size.
    hitRect = normalSprite->getBoundingBox();
    if (trackedTouchId != -1 && trackedTouchId != touch->getId()) return false;
    if (!inHitRect(touch->getLocation())) return false;
    trackedTouchId = touch->getId();
    RunPressAnimation();
    return true;
}

void CustomButton::onTouchMoved(eng::Touch* touch) {
    if (touch->getId() != trackedTouchId) return;
    // Both points go through the button's current transform, so the press is also cancelled when
    // the button itself moves away from where the finger went down.
    if (!inHitRect(touch->getLocation()) || !inHitRect(touch->getStartLocation())) {
        RunReleaseAnimation(false);  // restarted by every move outside, so one cancel results
    }
}

void CustomButton::onTouchEnded(eng::Touch* touch) {
    if (touch->getId() == trackedTouchId) {
        RunReleaseAnimation(inHitRect(touch->getLocation()) && inHitRect(touch->getStartLocation()));
    } else {
        trackedTouchId = -1;  // the press was already abandoned
    }
}

void CustomButton::onTouchCancelled(eng::Touch* touch) {
    if (touch->getId() == trackedTouchId) {
        RunReleaseAnimation(false);
    } else {
        trackedTouchId = -1;
    }
}

void CustomButton::RunPressAnimation() {
    if (manager) manager->setEnabled(false);
    if (zoomAnimation) {
        stopActionByTag(ACTION_TAG_ZOOM);
        // zoomFactor is added to the scale, not multiplied: with 0.1, a button resting at 1.0
        // grows to 1.1 and one resting at 0.5 grows to 0.6.
        eng::Action* grow = eng::ScaleTo::create(0.1f, restingScale.x + zoomFactor, restingScale.y + zoomFactor);
        grow->setTag(ACTION_TAG_ZOOM);
        runAction(grow);
    }
    if (selectedSprite) {
        selectedSprite->setVisible(true);
        if (normalSprite) normalSprite->setVisible(false);
    }
    if (callBackPress) {
        Callback press = callBackPress;  // the callback may replace the button's callbacks
        press();
    }
}

void CustomButton::RunReleaseAnimation(bool inside) {
    // With zoom off the scaling takes 0 seconds, but the release still passes through the
    // sequence, so releaseFinished is reached the same way in both cases.
    eng::Action* sequence = eng::Sequence::create(
        eng::ScaleTo::create(zoomAnimation ? 0.1f : 0.0f, restingScale.x, restingScale.y),
        eng::CallFunc::create([this, inside] { releaseFinished(inside); }));
    sequence->setTag(ACTION_TAG_ZOOM);
    // Removes the press zoom or an earlier release still under way. It must come before runAction,
    // because the new sequence carries the same tag and would be stopped too.
    stopActionByTag(ACTION_TAG_ZOOM);
    runAction(sequence);
}

void CustomButton::releaseFinished(bool inside) {
    // The lock and the touch id are cleared before any callback runs, so a callback that disables
    // the buttons has the last word.
    if (manager) manager->setEnabled(true);
    trackedTouchId = -1;
    if (selectedSprite) {
        selectedSprite->setVisible(false);
        if (normalSprite) normalSprite->setVisible(true);
    }
    if (inside) {
        // Runs after the normal picture is restored, because it decides which picture stays: going
        // from on to off hides normal again and shows toggle. It also precedes the callback, which
        // therefore reads the new state from isToggleOn.
        setToggleOn(!toggleOn);
        if (callBackRelease) {
            Callback release = callBackRelease;
            release();
        }
    } else if (callBackCancel) {
        Callback cancel = callBackCancel;
        cancel();
    }
}

CustomButonManager* CustomButonManager::create() { return eng::createAutoreleased<CustomButonManager>(); }

void CustomButonManager::addAButton(CustomButton* button) { buttons.pushBack(button); }

// Changes only whether touches are accepted; unlike SetEnable it leaves the pictures alone, so the
// lock during a press is not visible.
void CustomButonManager::setEnabled(bool on) {
    for (CustomButton* button : buttons) button->setEnableTouched(on);
}
