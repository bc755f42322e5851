#pragma once
// Scene transitions: a scene that holds the outgoing and the incoming scene while it animates.
// The director replaces the transition by the incoming scene once it has finished. The two scenes
// are not children of the transition: a renderer draws them itself (FadeColor: showsInScene() ?
// in : out, then a colour overlay of overlayAlpha(); CrossFade: out, then in at progress opacity;
// slides: both, at the positions the transition gives them). Transitions take no touches.
#include "engine/scene/Scene.h"

namespace eng {

class TransitionScene : public Scene {
public:
    enum class Kind { FadeColor, CrossFade, SlideFromLeft, SlideFromRight, SlideFromTop, SlideFromBottom };
    // duration in seconds; inScene retained; the outgoing scene is taken from the director (the
    // one running when the replacement is applied). Null when inScene is null.
    static TransitionScene* create(Kind kind, float duration, Scene* inScene,
                                   const Color3B& color = Color3B::BLACK);
    ~TransitionScene() override;
    void onEnter() override;
    void onExit() override;
    void cleanup() override;

    Kind getKind() const { return kind_; }
    float getDuration() const { return duration_; }
    // 0..1 of the duration.
    float getProgress() const;
    Scene* getInScene() const { return inScene_; }
    Scene* getOutScene() const { return outScene_; }
    const Color3B& getColor() const { return color_; }
    // For FadeColor: which scene shows (out during the first half) and the overlay's alpha 0..255.
    bool showsInScene() const;
    uint8_t overlayAlpha() const;

private:
    friend class Director;
    // The director hands over the scene that is actually on screen when the transition starts.
    void setOutScene(Scene* out);
    void step(float dt);
    void finish();
    Kind kind_ = Kind::FadeColor;
    float duration_ = 0, elapsed_ = 0;
    Scene* inScene_ = nullptr;   // retained
    Scene* outScene_ = nullptr;  // retained
    Color3B color_;
    Vec2 inHome_, outHome_;  // positions to restore when a slide ends
    bool finished_ = false;
    void applyProgress();
};

}  // namespace eng
