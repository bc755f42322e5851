#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "engine/audio/Audio.h"
#include "game/Scene_MainGame.h"
#include "menu/Scene_MainMenu.h"
#include "remote/RemoteEndpoints.h"
#include "sound/SE_Manager.h"
#include "support/GameWorld.h"

TEST(AppDelegate, PicksTheFitPolicyByAspectRatio) {
    using P = eng::ResolutionPolicy;
    struct Case {
        eng::Size frame;
        P policy;
    };
    const Case cases[] = {
        {{1536, 2048}, P::ShowAll},      // 4:3 tablet, ratio 1.33
        {{2048, 1536}, P::ShowAll},      // the same tablet reported in landscape
        {{720, 1080}, P::FixedHeight},   // exactly 3:2 is fixed height
        {{1080, 720}, P::FixedHeight},
        {{1080, 1920}, P::FixedHeight},  // 16:9, ratio 1.78
        {{1920, 1080}, P::FixedHeight},
        {{700, 1049}, P::ShowAll},       // just under 1.5
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppDelegate::policyForFrame(c.frame), c.policy) << c.frame.width << "x" << c.frame.height;
    }
}

TEST(AppDelegate, LaunchKeepsTheViewThePlatformSuppliedAndSetsTheCanvas) {
    GameWorld world(eng::Size(1080, 1920));
    // The platform's own surface, under a name of its own: launch must neither replace nor rename it.
    world.director()->setView(std::make_unique<eng::View>("host surface", eng::Size(1080, 1920)));
    eng::View* before = world.director()->getView();
    AppDelegate app;
    app.initGLContextAttrs();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    ASSERT_EQ(world.director()->getView(), before);
    EXPECT_EQ(before->getViewName(), "host surface");
    EXPECT_EQ(before->getResolutionPolicy(), eng::ResolutionPolicy::FixedHeight);
    EXPECT_FLOAT_EQ(world.director()->getVisibleSize().height, 1136.0f);
    EXPECT_NEAR(world.director()->getVisibleSize().width, 1136.0f * 1080 / 1920, 0.01);
    const eng::FrameBufferAttributes fb = eng::Application::getFrameBufferAttributes();
    EXPECT_EQ(fb.depth, 24);
    EXPECT_EQ(fb.stencil, 8);
}

// Phones taller than 16:9 get the fixed-height fit too: the canvas keeps its 1136 points of
// height and the visible width shrinks with the screen's shape (1136 x width / height). The menu's
// hero and free-candy panels are 600 points wide, centred at ((W - 600) / 2, ...), and the
// game-over panel's three ad buttons (170 points wide) stand at W / 2 - 200, W / 2 and W / 2 + 200:
// once W is under 600 (17:9 and taller) the panels reach past both sides of the screen, and the
// outer ad buttons from W = 570 down. That is the layout as it is made; what the cut leaves is a
// part of every row and button on screen, its centre included, so each still takes a tap.
TEST(AppDelegate, TallScreensKeepTheCanvasHeightAndTheWidePanelsReachPastTheSides) {
    struct Case {
        const char* screen;
        eng::Size frame;   // pixels
        float W;           // visible width, points
        float panelCut;    // points of each 600-point panel past each side
        float buttonCut;   // points of each outer ad button past its side
    };
    const Case cases[] = {
        {"16:9, 1080 x 1920", {1080, 1920}, 639.0f, 0.0f, 0.0f},
        {"18:9, 1080 x 2160", {1080, 2160}, 568.0f, 16.0f, 1.0f},
        {"19.5:9, a 390 x 844 page", {390, 844}, 524.929f, 37.536f, 22.536f},
        {"20:9, 1080 x 2400", {1080, 2400}, 511.2f, 44.4f, 29.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        GameWorld world(c.frame, AppDelegate::policyForFrame(c.frame));
        setRemoteEndpoints("http://127.0.0.1:9/Game_Ad_Configure.xml", "http://127.0.0.1:9/Game_Ad.xml");
        world.loadSheets();
        ASSERT_EQ(AppDelegate::policyForFrame(c.frame), eng::ResolutionPolicy::FixedHeight);
        const eng::Size visible = world.director()->getVisibleSize();
        EXPECT_FLOAT_EQ(visible.height, 1136.0f);
        EXPECT_NEAR(visible.width, c.W, 0.01f);
        const float W = visible.width;
        // How far a box reaches past the visible width on either side (0 when inside).
        auto past = [W](const eng::Rect& box) { return std::max({0.0f, -box.getMinX(), box.getMaxX() - W}); };
        auto centreOnScreen = [W](const eng::Rect& box) { return box.getMidX() > 0 && box.getMidX() < W; };

        eng::Scene* menuScene = Scene_MainMenu::createScene();
        menuScene->retain();
        Scene_MainMenu* menu = Scene_MainMenu::instance;
        ASSERT_NE(menu, nullptr);
        for (eng::Sprite* panel : {menu->getHeroPanel(), menu->getGunPanel()}) {
            const eng::Rect box = panel->getBoundingBox();
            EXPECT_NEAR(box.getMinX(), (W - 600) / 2, 0.01f);
            EXPECT_NEAR(box.size.width, 600.0f, 0.01f);
            EXPECT_NEAR(past(box), c.panelCut, 0.01f);
        }
        for (const auto* rows : {&menu->getHeroRows(), &menu->getGunRows()}) {
            for (eng::Node* row : *rows) EXPECT_TRUE(centreOnScreen(row->getBoundingBox()));
        }
        menuScene->release();

        eng::Scene* gameScene = Scene_MainGame::createScene();
        gameScene->retain();
        Scene_MainGame* game = Scene_MainGame::instance;
        ASSERT_NE(game, nullptr);
        const eng::Node* movie = game->gameOverNodes.at(11);  // the ad buttons, left to right
        const eng::Node* video = game->gameOverNodes.at(12);
        const eng::Node* interstitial = game->gameOverNodes.at(13);
        EXPECT_NEAR(movie->getPositionX(), W / 2 - 200, 0.01f);
        EXPECT_NEAR(interstitial->getPositionX(), W / 2 + 200, 0.01f);
        EXPECT_NEAR(past(movie->getBoundingBox()), c.buttonCut, 0.01f);
        EXPECT_NEAR(past(interstitial->getBoundingBox()), c.buttonCut, 0.01f);
        EXPECT_EQ(past(video->getBoundingBox()), 0.0f);
        for (std::size_t i : {7u, 8u, 9u, 11u, 12u, 13u}) {  // share, home, retry and the ad buttons
            EXPECT_TRUE(centreOnScreen(game->gameOverNodes.at(i)->getBoundingBox())) << "button " << i;
        }
        game->releaseGame();
        gameScene->release();
    }
}

namespace {

// What reached the audio player's pause-all and resume-all, each with whether the director was
// stepping frames at that moment. Everything else is played silently, as headless.
class PauseRecordingBackend : public eng::AudioBackend {
public:
    explicit PauseRecordingBackend(std::vector<std::string>* log)
        : inner_(eng::makeSilentAudioBackend()), log_(log) {}
    void preload(const std::string& path) override { inner_->preload(path); }
    int play(const std::string& path, bool loop, float volume) override { return inner_->play(path, loop, volume); }
    void stop(int id) override { inner_->stop(id); }
    void pause(int id) override { inner_->pause(id); }
    void resume(int id) override { inner_->resume(id); }
    void setVolume(int id, float volume) override { inner_->setVolume(id, volume); }
    eng::AudioState getState(int id) override { return inner_->getState(id); }
    void stopAll() override { inner_->stopAll(); }
    void pauseAll() override {
        log_->push_back(std::string("pauseAll, frames ") + framesState());
        inner_->pauseAll();
    }
    void resumeAll() override {
        log_->push_back(std::string("resumeAll, frames ") + framesState());
        inner_->resumeAll();
    }
    void update(float dt) override { inner_->update(dt); }

private:
    static const char* framesState() {
        return eng::Director::getInstance()->isAnimating() ? "running" : "stopped";
    }
    std::unique_ptr<eng::AudioBackend> inner_;
    std::vector<std::string>* log_;
};

}  // namespace

// The platform reaches the game only through the application object: launch, then background and
// foreground. Frames stop before the sound pauses, and start again before the sound resumes.
TEST(AppDelegate, BackgroundStopsFramesThenPausesSoundAndForegroundUndoesBothInThatOrder) {
    GameWorld world;
    setRemoteEndpoints("http://127.0.0.1:9/Game_Ad_Configure.xml", "http://127.0.0.1:9/Game_Ad.xml");
    std::vector<std::string> audio;
    eng::Audio::setBackend(std::make_unique<PauseRecordingBackend>(&audio));
    SE_Manager::stopAllSound();
    auto app = std::make_unique<AppDelegate>();
    eng::Application* platform = eng::Application::getInstance();  // all the platform holds
    ASSERT_EQ(platform, app.get());
    ASSERT_TRUE(platform->applicationDidFinishLaunching());
    world.seconds(3.5);  // the intro fades to the menu, which starts its music
    ASSERT_EQ(world.eventBodies("scene").back(), "scene Scene_MainMenu");
    ASSERT_TRUE(SE_Manager::isBackgroundMusicPlaying());
    ASSERT_TRUE(audio.empty());

    platform->applicationDidEnterBackground();
    EXPECT_EQ(audio, std::vector<std::string>{"pauseAll, frames stopped"});
    EXPECT_FALSE(world.director()->isAnimating());
    EXPECT_FALSE(SE_Manager::isBackgroundMusicPlaying());
    const double before = world.director()->getTotalTime();
    world.frames(10);
    EXPECT_EQ(world.director()->getTotalTime(), before);
    EXPECT_FALSE(SE_Manager::isBackgroundMusicPlaying());

    platform->applicationWillEnterForeground();
    EXPECT_EQ(audio, (std::vector<std::string>{"pauseAll, frames stopped", "resumeAll, frames running"}));
    EXPECT_TRUE(SE_Manager::isBackgroundMusicPlaying());
    world.frame();
    EXPECT_GT(world.director()->getTotalTime(), before);

    eng::Audio::setBackend(eng::makeSilentAudioBackend());
}
