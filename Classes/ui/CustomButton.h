#pragma once
// The game's push button and the per-scene registry that enables or disables all buttons at once.
// While one button is held, every button of its manager refuses new touches. Game thread only.
#include <functional>
#include <string>

#include "engine/base/RefVector.h"
#include "engine/input/Events.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"

class CustomButonManager;

class CustomButton : public eng::Node {
public:
    using Callback = std::function<void()>;
    static constexpr int ACTION_TAG_ZOOM = 1000;

    static CustomButton* create();
    bool init() override;
    ~CustomButton() override;

    virtual bool getZoomAnimation() const { return zoomAnimation; }
    virtual void setZoomAnimation(bool on) { zoomAnimation = on; }
    virtual Callback getCallBackPress() const { return callBackPress; }
    virtual void setCallBackPress(Callback cb) { callBackPress = std::move(cb); }
    virtual Callback getCallBackRelease() const { return callBackRelease; }
    virtual void setCallBackRelease(Callback cb) { callBackRelease = std::move(cb); }
    virtual Callback getCallBackCancel() const { return callBackCancel; }
    virtual void setCallBackCancel(Callback cb) { callBackCancel = std::move(cb); }
    virtual bool getEnableTouched() const { return enableTouched; }
    virtual void setEnableTouched(bool on) { enableTouched = on; }
    virtual float getZoomFactor() const { return zoomFactor; }
    virtual void setZoomFactor(float f) { zoomFactor = f; }

    // Picture names resolve as cached frame first, then file; "" = no picture for that role.
    void setup(CustomButonManager* manager, const std::string& normal, const std::string& selected,
               const std::string& disable, const std::string& toggle);
    void SetSwallowTouches(bool on);
    void SetNormalImage(const std::string& frameName);
    void SetSelectedImage(const std::string& frameName);
    void SetDisableImage(const std::string& frameName);
    void SetToggleImage(const std::string& frameName);
    void SetText(const std::string& text, int fontSize, const std::string& fontFile);
    void SetTextColor(const eng::Color3B& colour);
    void setToggleOn(bool on);
    bool isToggleOn() const { return toggleOn; }
    void SetEnable(bool on);
    void RunPressAnimation();
    void RunReleaseAnimation(bool inside);

    eng::Sprite* getNormalSprite() const { return normalSprite; }
    int getTrackedTouchId() const { return trackedTouchId; }

    CustomButton() = default;  // use create()

private:
    bool onTouchBegan(eng::Touch* touch);
    void onTouchMoved(eng::Touch* touch);
    void onTouchEnded(eng::Touch* touch);
    void onTouchCancelled(eng::Touch* touch);
    void releaseFinished(bool inside);
    bool inHitRect(const eng::Vec2& worldPoint) const;

    CustomButonManager* manager = nullptr;  // not owned
    eng::Sprite* normalSprite = nullptr;    // children of the button
    eng::Sprite* selectedSprite = nullptr;
    eng::Sprite* toggleSprite = nullptr;
    eng::Sprite* disableSprite = nullptr;
    eng::Label* textLabel = nullptr;
    eng::EventListenerTouchOneByOne* touchListener = nullptr;  // retained by the dispatcher
    eng::Vec2 restingScale{0, 0};
    int trackedTouchId = -1;
    eng::Rect hitRect;
    bool toggleOn = false;
    bool zoomAnimation = true;
    Callback callBackPress;
    Callback callBackRelease;
    Callback callBackCancel;
    bool enableTouched = true;
    float zoomFactor = 0.1f;
};

class CustomButonManager : public eng::Node {
public:
    static CustomButonManager* create();
    void addAButton(CustomButton* button);   // retained until the manager is destroyed
    void setEnabled(bool on);                // setEnableTouched(on) on every button, in order
    const eng::RefVector<CustomButton>& getButtons() const { return buttons; }

private:
    eng::RefVector<CustomButton> buttons;
};
