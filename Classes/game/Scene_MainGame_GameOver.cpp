// The end of a run: best score, the game-over panel with its six buttons, and the ad rewards
// that this scene turns into candies.
#include <cstdio>
#include <string>

#include "bridge/AdDispatch.h"
#include "bridge/Sharing.h"
#include "engine/scene/Director.h"
#include "engine/storage/Settings.h"
#include "game/Ball.h"
#include "game/GunPurse.h"
#include "game/Object_Pool.h"
#include "game/Scene_MainGame.h"
#include "menu/Scene_MainMenu.h"
#include "sound/SE_Manager.h"
#include "ui/CustomButton.h"
#include "ui/NodeFactory.h"

namespace {

const char* const kBestScoreKey = "Hi_Score_1";
const char* const kGameTitle = "Tavrilo Candy";
const char* const kShowPanelTimer = "showGameOver";
constexpr int kPanelZ = 1000;
const eng::Vec2 kCentre(0.5f, 0.5f);

}  // namespace

void Scene_MainGame::buildGameOverPanel() {
    const eng::Size window = eng::Director::getInstance()->getVisibleSize();
    const float W = window.width;

    // Registers a node for showGameOver, which dereferences every entry of gameOverNodes; a node
    // that could not be made is therefore left out here instead of being stored as null.
    auto keep = [this](eng::Node* node) {
        if (node) gameOverNodes.pushBack(node);
        return node;
    };
    auto label = [&](const char* text, int size, eng::Vec2 at, bool black) {
        eng::Label* made = addALabelTTF(this, FONT_MAIN, text, size, at, kPanelZ, kCentre, 1, 1.0f);
        if (made && black) made->setTextColor(eng::Color3B::BLACK);
        keep(made);
        return made;
    };
    auto button = [&](const char* picture, eng::Vec2 at, std::function<void()> onRelease) {
        CustomButton* made = addACustomButton(this, buttonManager, picture, "", "", "", at, nullptr, nullptr,
                                              std::move(onRelease), kPanelZ, true);
        keep(made);
        return made;
    };

    if (eng::Sprite* dimmer = addARectFrame(this, window, eng::Color3B::BLACK, eng::Vec2(0, 0), kPanelZ, 0,
                                            eng::Vec2(0, 0))) {
        dimmer->setOpacity(150);
        keep(dimmer);
    }
    label("GAME OVER!", 80, eng::Vec2(W / 2, 1050), false);
    keep(addASprite(this, "score_cover.png", eng::Vec2(W / 2, 850), kPanelZ, 0, kCentre, FIT_NONE));
    label("SCORE", 40, eng::Vec2(W / 2, 935), true);
    scoreValueLabel = label("0", 60, eng::Vec2(W / 2, 880), true);
    label("BEST", 40, eng::Vec2(W / 2, 825), true);
    bestValueLabel = label("0", 60, eng::Vec2(W / 2, 770), true);

    button("btn_share.png", eng::Vec2(W / 2, 650), [this] { onShare(); });
    button("btn_home.png", eng::Vec2(W / 2 - 75, 510), [this] { onHome(); });
    button("btn_retry.png", eng::Vec2(W / 2 + 75, 510), [this] { onRetry(); });

    // These four nodes are already in gameOverNodes, put there by label and button. moreCandyNodes
    // is a second list of the same nodes, so hiding the panel hides them too.
    eng::Node* more[] = {
        label("GET MORE CANDY?", 50, eng::Vec2(W / 2, 390), false),
        button("Texture/btn_movie.png", eng::Vec2(W / 2 - 200, 240),
               [] {
                   SE_Manager::playSoundButton();
                   perform_Show_AwardedVideo(AD_NATIVEX);
               }),
        button("Texture/btn_video_2.png", eng::Vec2(W / 2, 240),
               [] {
                   SE_Manager::playSoundButton();
                   perform_Show_AwardedVideo(AD_FYBER);
               }),
        button("Texture/btn_interstitial_2.png", eng::Vec2(W / 2 + 200, 240),
               [] {
                   SE_Manager::playSoundButton();
                   perform_Show_Interstitial(AD_FYBER);
               }),
    };
    for (eng::Node* node : more) {
        if (node) moreCandyNodes.pushBack(node);
    }

    // Hides the panel once all its nodes are registered; a node kept after this call would stay
    // visible during the run.
    showGameOver(false);
}

// Common part of both endings. isGameOver goes up first and is what makes a second ending return
// at once. The best score is replaced only by a higher one: with 40 saved, 41 is written and
// another 40 is not.
void Scene_MainGame::gameOver() {
    isGameOver = true;
    if (score > eng::Settings::getInt(kBestScoreKey)) eng::Settings::setInt(kBestScoreKey, score);
    enableTouch(false);
}

// Scrolling stops, the ball goes back to its pool and the panel comes up without delay. gameOver
// must run before showGameOver, because the panel reads the best score back from the settings that
// gameOver has just updated.
void Scene_MainGame::gameOver_Bottom() {
    if (isGameOver) return;
    SE_Manager::playSoundDead_Bottom();
    gameOver();
    autoScroll(false, 1.0f);
    if (ball) ball->pushBackToPool();
    showGameOver(true);
}

void Scene_MainGame::gameOver_Top() {
    if (isGameOver) return;
    SE_Manager::playSoundDead_Top();
    gameOver();
    // Full-speed scrolling is stopped, then restarted slowly: 0.0025 / 0.175 is about 0.0143 s per
    // step, and 0.5 points per step gives 35 points per second, about 70 points until the panel
    // appears.
    autoScroll(false, 1.0f);
    autoScroll(true, kSlowScrollRate);
    if (ball) ball->dead();
    // During the two seconds until this fires isGameOver is already set, so a call of
    // gameOver_Bottom returns at once and cannot bring the panel up early.
    scheduleOnce(
        [this](float) {
            autoScroll(false, 1.0f);
            showGameOver(true);
        },
        kShowPanelDelay, kShowPanelTimer);
}

void Scene_MainGame::showGameOver(bool show) {
    for (eng::Node* node : gameOverNodes) node->setVisible(show);
    if (!show) return;
    if (scoreLabel) scoreLabel->setVisible(false);
    for (eng::Node* node : moreCandyNodes) node->setVisible(true);
    if (scoreValueLabel) scoreValueLabel->setString(std::to_string(score));
    if (bestValueLabel) bestValueLabel->setString(std::to_string(eng::Settings::getInt(kBestScoreKey)));
}

void Scene_MainGame::onShare() {
    SE_Manager::playSoundButton();
    // The sentence needs at most 82 characters with a 32-bit score: 58 fixed, 13 for the title and
    // 11 for a number such as -2147483648. With a much longer title snprintf would cut the text at
    // 159.
    char text[160];
    std::snprintf(text, sizeof text, "I have just scored %d points in %s. Download and play with me!", score,
                  kGameTitle);
    perform_ShareFB(kGameTitle, text, "");
}

void Scene_MainGame::onHome() {
    SE_Manager::playSoundButton();
    SE_Manager::stopBackgroundMusic();
    // Return this run's objects to their pools before the next scene is built.
    prepareForChangeScene();
    replaceScene_Fade(Scene_MainMenu::createScene(), eng::Color3B::WHITE, 0.5f);
}

void Scene_MainGame::onRetry() {
    SE_Manager::playSoundButton();
    SE_Manager::stopBackgroundMusic();
    // Before the new run takes the ball, segments and candies from the pools, this run returns them.
    prepareForChangeScene();
    replaceScene_Fade(Scene_MainGame::createScene(), eng::Color3B::WHITE, 0.5f);
}

// Rewards arrive while this scene is on screen; the network does not matter here.
void Scene_MainGame::update_OfferWall_Reward(AD_TYPE type, int amount) {
    (void)type;
    // Five candies per unit of reward. The LL makes the product 64 bits wide: 500,000,000 units
    // give 2,500,000,000, which a 32-bit int cannot hold.
    addToGun(5LL * amount);
}

void Scene_MainGame::update_AwardedVideo_Reward(AD_TYPE type, int amount) {
    (void)type;
    addToGun(amount);
}

void Scene_MainGame::update_Interstitial_Reward(AD_TYPE type) {
    (void)type;
    // An interstitial reports no amount, so a flat five candies is credited.
    addToGun(5);
}
