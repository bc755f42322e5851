// Labels drawn from their rendered text, and scene transitions mid-way, driven through the director.
#include "RenderFixture.h"

#include "engine/scene/Transition.h"

using namespace rendertest;
using eng::Rect;
using eng::TransitionScene;
using eng::Vec2;

namespace {

class LabelDrawing : public RenderTest {
protected:
    eng::Label* addLabel(eng::Node* parent, const std::string& text, Vec2 at, int size = 40) {
        eng::Label* l = eng::Label::createWithTTF(testFont(), text, size, eng::TextHAlignment::Center);
        EXPECT_NE(nullptr, l);
        l->setAnchorPoint(Vec2(0.5f, 0.5f));
        l->setPosition(at);
        parent->addChild(l);
        return l;
    }
    // Lit pixels inside the node's box (canvas == pixels here, y flipped).
    int litInside(eng::Node* n) {
        Rect b = n->getBoundingBox();
        int x0 = std::max(0, int(b.getMinX())), x1 = std::min(640, int(b.getMaxX()) + 1);
        int y0 = std::max(0, 1136 - int(b.getMaxY()) - 1), y1 = std::min(1136, 1136 - int(b.getMinY()) + 1);
        return litPixels(x0, y0, x1, y1);
    }
};

TEST_F(LabelDrawing, TextLightsPixelsOnlyWithinItsBox) {
    eng::Scene* scene = newScene();
    eng::Label* label = addLabel(scene, "Tilt to move", Vec2(320, 568));
    ASSERT_TRUE(label->hasFont());
    draw(scene);
    const int inside = litInside(label);
    EXPECT_GT(inside, 100);
    EXPECT_EQ(inside, litPixels(0, 0, 640, 1136));
    EXPECT_EQ(1, renderer_->lastStats().quads);
}

TEST_F(LabelDrawing, NewTextIsRedrawnAndTintApplies) {
    eng::Scene* scene = newScene();
    eng::Label* label = addLabel(scene, "i", Vec2(320, 568));
    draw(scene);
    const int narrow = litPixels(0, 0, 640, 1136);
    label->setString("WWWWWW");
    draw(scene);
    const int wide = litPixels(0, 0, 640, 1136);
    EXPECT_GT(wide, narrow * 3);

    label->setColor(kRed);  // tints white glyphs red
    draw(scene);
    SDL_Rect r{0, 0, 640, 1136};
    std::vector<uint32_t> pixels(640 * 1136);
    ASSERT_EQ(0, SDL_RenderReadPixels(renderer_->sdlRenderer(), &r, SDL_PIXELFORMAT_RGBA32, pixels.data(), 640 * 4));
    int red = 0, other = 0;
    for (uint32_t v : pixels) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        if (p[0] > 16 && p[1] <= 2 && p[2] <= 2) ++red;
        else if (p[0] > 16 || p[1] > 16 || p[2] > 16) ++other;
    }
    EXPECT_GT(red, 100);
    EXPECT_EQ(0, other);
}

TEST_F(LabelDrawing, EmptyTextDrawsNothing) {
    eng::Scene* scene = newScene();
    addLabel(scene, "", Vec2(320, 568));
    draw(scene);
    EXPECT_EQ(0, renderer_->lastStats().quads);
    EXPECT_EQ(0, litPixels(0, 0, 640, 1136));
}

class TransitionDrawing : public RenderTest {
protected:
    static constexpr float kDt = 1.0f / 60;

    // Runs a red scene, then starts a transition of `kind` to a green scene and steps `frames`.
    TransitionScene* startTransition(TransitionScene::Kind kind, int frames) {
        eng::Director* d = eng::Director::getInstance();
        eng::Scene* out = newScene();
        fullCanvas(out, kRed);
        eng::Scene* in = newScene();
        fullCanvas(in, kGreen);
        d->runWithScene(out);
        d->stepFrame(kDt);
        TransitionScene* t = TransitionScene::create(kind, 1.0f, in, eng::Color3B::WHITE);
        d->replaceScene(t);
        for (int i = 0; i < frames; ++i) d->stepFrame(kDt);
        EXPECT_TRUE(d->isInTransition());
        EXPECT_EQ(static_cast<eng::Scene*>(t), d->getRunningScene());
        return t;
    }
    static Rgb mix(Rgb a, Rgb b, float t) {
        auto m = [t](int x, int y) { return int(std::lround(float(x) * (1 - t) + float(y) * t)); };
        return Rgb{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
    }
};

TEST_F(TransitionDrawing, FadeShowsTheColourOverlayOverTheSceneOfItsHalf) {
    for (int frames : {15, 45}) {  // a quarter and three quarters of the way
        TransitionScene* t = startTransition(TransitionScene::Kind::FadeColor, frames);
        draw(eng::Director::getInstance()->getRunningScene());
        const float alpha = float(t->overlayAlpha()) / 255.0f;
        EXPECT_GT(alpha, 0.1f) << frames;
        EXPECT_LT(alpha, 0.9f) << frames;
        const Rgb base = t->showsInScene() ? rgb(kGreen) : rgb(kRed);
        EXPECT_EQ(frames > 30, t->showsInScene());
        EXPECT_TRUE(near(atCanvas(320, 568), mix(base, Rgb{255, 255, 255}, alpha), 3)) << frames;
        EXPECT_TRUE(near(atCanvas(0, 0), atCanvas(639, 1135), 0)) << "the overlay covers the canvas";
        releaseWorld();
        useFrame(640, 1136, eng::ResolutionPolicy::ShowAll);
    }
}

TEST_F(TransitionDrawing, CrossFadeBlendsTheIncomingSceneByProgress) {
    TransitionScene* t = startTransition(TransitionScene::Kind::CrossFade, 20);
    draw(eng::Director::getInstance()->getRunningScene());
    const float p = t->getProgress();
    EXPECT_GT(p, 0.2f);
    EXPECT_LT(p, 0.5f);
    EXPECT_TRUE(near(atCanvas(320, 568), mix(rgb(kRed), rgb(kGreen), p), 3));
}

TEST_F(TransitionDrawing, SlideShowsBothScenes) {
    startTransition(TransitionScene::Kind::SlideFromRight, 30);
    draw(eng::Director::getInstance()->getRunningScene());
    int red = 0, green = 0;
    for (int x = 0; x < 640; x += 8) {
        Rgb c = atCanvas(x, 568);
        if (c == rgb(kRed)) ++red;
        if (c == rgb(kGreen)) ++green;
    }
    EXPECT_GT(red, 10);
    EXPECT_GT(green, 10);
    EXPECT_EQ(80, red + green);
}

}  // namespace
