#pragma once
// The whole game in-process as a player meets it: the intro as the first scene, then the menu, a
// run, its game-over panel and the way back, on the real scenes with their real transitions.
// Frames are stepped with a virtual dt (1/60 s); touches and keys go through the dispatcher the
// way the platform delivers them. The remote checks are marked done, so no scene fetches files
// (tests that want them set endpoints and clear the flags themselves). Test thread = game thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bridge/Module.h"
#include "engine/scene/Transition.h"
#include "framework/Scene_Intro.h"
#include "game/Ball.h"
#include "game/Line.h"
#include "game/Scene_MainGame.h"
#include "menu/Scene_MainMenu.h"
#include "remote/RemoteFlags.h"
#include "sound/SE_Manager.h"
#include "support/GameWorld.h"
#include "support/ScopedServices.h"
#include "ui/CustomButton.h"

class GameFlow {
public:
    GameFlow() {
        // Plays left over from an earlier case (the audio player lives for the whole process)
        // would keep this case's music from starting.
        SE_Manager::stopAllSound();
        g_is_Ad_Checked = true;
    }

    eng::Director* director() { return world.director(); }
    void frame() { world.frame(); }
    void frames(int n) { world.frames(n); }
    void seconds(double s) { world.seconds(s); }

    int count(const std::string& text) const {
        const auto& lines = world.events();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }
    int scenes(const std::string& layerClass) const { return count("scene " + layerClass); }
    int buttonSounds() const { return count("sound Sound/button.mp3 "); }

    // Steps frames until `done` holds, at most `maxSeconds` of game time.
    template <typename Pred>
    bool stepUntil(Pred done, double maxSeconds = 10) {
        for (int i = 0; i < static_cast<int>(maxSeconds * 60) && !done(); ++i) frame();
        return done();
    }
    bool stepUntilScene(const std::string& layerClass, int nth = 1) {
        return stepUntil([&] { return scenes(layerClass) >= nth; });
    }
    bool inTransition() { return director()->isInTransition(); }
    // The fade's progress, 0..1, while one runs.
    float fadeProgress() {
        auto* t = dynamic_cast<eng::TransitionScene*>(director()->getRunningScene());
        return t ? t->getProgress() : -1.0f;
    }

    // --- the roads of a session ---------------------------------------------------------------
    void startIntro() {
        director()->runWithScene(Scene_Intro::createScene());
        frame();
    }
    // Intro on screen, then its fade to the menu, to the menu's entrance.
    Scene_MainMenu* reachMenu() {
        startIntro();
        EXPECT_TRUE(stepUntilScene("Scene_MainMenu")) << "the intro never handed over to the menu";
        return Scene_MainMenu::instance;
    }
    // From the bare menu: the play button, then the fade, to the game's entrance.
    Scene_MainGame* reachGame() {
        Scene_MainMenu* menu = Scene_MainMenu::instance;
        const int before = scenes("Scene_MainGame");
        tap(menu->getPlayButton()->getPosition());
        EXPECT_TRUE(stepUntilScene("Scene_MainGame", before + 1)) << "the play button did not start a run";
        return Scene_MainGame::instance;
    }
    // The first tap of the run, then the ball is put half a point above leaving the bottom edge;
    // the next frame ends the run and shows the panel.
    void endRunAtTheBottom() {
        Scene_MainGame* game = Scene_MainGame::instance;
        if (!game->isStarted) {
            touchDown(eng::Vec2(320, 300));
            touchUp(eng::Vec2(320, 300));
            frame();
        }
        Ball* ball = game->ball;
        ball->setPosition(ball->getPositionX(), -ball->getContentSize().height / 2 + 0.5f);
        for (int i = 0; i < 5 && !game->isGameOver; ++i) frame();
        EXPECT_TRUE(game->isGameOver);
    }
    // Positions of the game-over panel's buttons.
    static eng::Vec2 homeButton() { return gameOverNode(8)->getPosition(); }
    static eng::Vec2 retryButton() { return gameOverNode(9)->getPosition(); }
    static eng::Node* gameOverNode(std::size_t i) { return Scene_MainGame::instance->gameOverNodes.at(i); }

    // --- input ---------------------------------------------------------------------------------
    // A tap as the headless runner makes it (down, 0.05 s of frames, up), then the button's 0.1 s
    // release and its callback.
    void tap(eng::Vec2 at) {
        world.tap(at, nextTouch_++);
        seconds(0.15);
    }
    // A tap between two frames (down and up without a frame between).
    void quickTap(eng::Vec2 at) {
        const int id = nextTouch_++;
        world.down(at, id);
        world.up(at, id);
    }
    int touchDown(eng::Vec2 at) {
        const int id = nextTouch_++;
        world.down(at, id);
        return id;
    }
    void touchUp(eng::Vec2 at, int id = -1) { world.up(at, id < 0 ? nextTouch_ - 1 : id); }
    void back() { world.key(eng::KeyCode::Back); }

    static eng::Vec2 centre(const eng::Node* node) {
        const eng::Rect box = node->getBoundingBox();
        return eng::Vec2(box.getMidX(), box.getMidY());
    }

    GameWorld world;
    std::vector<std::string> messages;  // "title|text"
    std::vector<std::string> links;

private:
    const bool online_ = true;
    ScopedServices services_{ScopedServices::recording(messages, links, &online_)};
    int nextTouch_ = 1;
};
