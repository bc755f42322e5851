#pragma once
// The game scene's layer: builds the playing field, generates platform rows with their bonus
// candies, scrolls everything up at 200 points per second (0.5 points per 0.0025 s step of the
// timer "autoScroll"), steers the ball by the tilt, counts the score (one point per 50 points of
// scroll) and ends the run with the game-over panel and the best score "Hi_Score_1".
// One run is one life of this layer. Coordinates: canvas points, y up; W x H the visible canvas.
// Game thread only.
#include <functional>

#include "engine/base/RefVector.h"
#include "engine/input/Events.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "framework/LayerAll.h"

class Ball;
class Candy;
class Line;

class Scene_MainGame : public LayerAll {
public:
    // The layer of the current game scene (not owned: the scene's node tree owns it). Segments,
    // candies and the ball reach the scene's lists and its game-over operations through it.
    static Scene_MainGame* instance;

    // Allocates the layer (without building it) when there is none; returns instance.
    static Scene_MainGame* getInstance();
    // The current layer or null, never allocating.
    static Scene_MainGame* peekInstance() { return instance; }
    // getInstance, then the layer's build; null (and the layer destroyed) when the build fails.
    static Scene_MainGame* createWithInstance();
    // A new scene holding a freshly built game layer.
    static eng::Scene* createScene();
    static void destroyInstance() { instance = nullptr; }

    Scene_MainGame() = default;
    ~Scene_MainGame() override;

    // LayerAll hooks.
    void customTransitionDidFinish() override;
    void BackButtonClick() override {}
    bool doTouchBegan(eng::Vec2 location) override;
    void getDefaultVariable() override;
    void initAllObject() override;
    void releaseGame() override;
    void update_OfferWall_Reward(AD_TYPE type, int amount) override;
    void update_AwardedVideo_Reward(AD_TYPE type, int amount) override;
    void update_Interstitial_Reward(AD_TYPE type) override;

    // Tilt: the ball's horizontal speed is the x acceleration (g) times 1000, in points per second.
    void OnAcceleration(eng::Acceleration* acceleration, eng::Event* event);
    // One row of one to three segments with 100-point gaps, wall margin to wall margin.
    void addLines(bool initial);
    // One segment, and one time in four a candy on it.
    void addALine(eng::Vec2 position, int width, int row);
    // Starts (interval 0.0025 / rate seconds) or stops the scroll step.
    void autoScroll(bool on, float rate);

    // End of a run (the ball left the bottom, or was carried to the top while standing).
    void gameOver();
    void gameOver_Bottom();
    void gameOver_Top();
    void showGameOver(bool show);

    // Fields, in order.
    eng::Label* tapLabel = nullptr;
    int score = 0;
    int scrollTicks = 0;  // scroll steps since the last point, 0..99
    eng::Label* scoreLabel = nullptr;
    bool isStarted = false;
    bool isGameOver = false;
    eng::RefVector<eng::Node> gameOverNodes;
    eng::Label* scoreValueLabel = nullptr;
    eng::Label* bestValueLabel = nullptr;
    eng::RefVector<eng::Node> moreCandyNodes;
    eng::RefVector<Line> lines;    // every segment in play, in the order added
    int rowIndex = 0;              // rows generated so far; the next row's index
    float scrollSinceRow = 0.0f;   // points scrolled since the last row was generated
    int nextRowY = 0;              // y of every row generated after the first six
    Ball* ball = nullptr;          // the ball of this run (pooled; not owned)
    eng::RefVector<Candy> candies; // every candy in play, in the order added

    // Scroll distance per step and the step interval at rate 1 (seconds).
    static constexpr float kScrollStep = 0.5f;
    static constexpr float kScrollInterval = 0.0025f;
    static constexpr float kRowSpacing = 120.0f;
    static constexpr int kStepsPerPoint = 100;
    static constexpr float kSlowScrollRate = 0.175f;  // after a death at the top: 35 points per second
    static constexpr float kShowPanelDelay = 2.0f;    // seconds from a death at the top to the panel

private:
    void scrollStep();
    void buildGameOverPanel();
    void onShare();
    void onHome();
    void onRetry();

    eng::EventListenerAcceleration* accelerationListener_ = nullptr;  // held by the dispatcher
    std::function<void(float)> scrollCallback_;  // built once with the layer
};
