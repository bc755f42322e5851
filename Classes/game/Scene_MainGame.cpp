#include "game/Scene_MainGame.h"

#include "bridge/AdDispatch.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/platform/Application.h"
#include "engine/scene/Director.h"
#include "game/Ball.h"
#include "game/Candy.h"
#include "game/Line.h"
#include "game/Object_Pool.h"
#include "sound/SE_Manager.h"
#include "ui/NodeFactory.h"

Scene_MainGame* Scene_MainGame::instance = nullptr;

namespace {

const char* const kScrollTimer = "autoScroll";
const char* const kTapText = "Tap to start \n Tilt to move \n left and right";
const float kWall = Line::kWallMargin;

eng::Size visibleSize() { return eng::Director::getInstance()->getVisibleSize(); }

}  // namespace

// ---- construction -----------------------------------------------------------------------------

Scene_MainGame* Scene_MainGame::getInstance() {
    if (!instance) instance = new Scene_MainGame();
    return instance;
}

Scene_MainGame* Scene_MainGame::createWithInstance() {
    Scene_MainGame* layer = getInstance();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    ENG_LOGE("Scene_MainGame", "the game layer could not be built");
    layer->release();  // the destructor forgets it as instance
    return nullptr;
}

eng::Scene* Scene_MainGame::createScene() {
    eng::Scene* scene = eng::Scene::create();
    // The previous layer belongs to the previous scene's tree; only forget it here.
    instance = nullptr;
    Scene_MainGame* layer = createWithInstance();
    if (scene && layer) scene->addChild(layer);
    return scene;
}

Scene_MainGame::~Scene_MainGame() {
    if (instance == this) instance = nullptr;
}

// ---- LayerAll hooks ---------------------------------------------------------------------------

void Scene_MainGame::getDefaultVariable() {
    tapLabel = nullptr;
    score = 0;
    scrollTicks = 0;
    scoreLabel = nullptr;
    isStarted = false;
    isGameOver = false;
    scoreValueLabel = nullptr;
    bestValueLabel = nullptr;
    lines.clear();
    rowIndex = 0;
    scrollSinceRow = 0.0f;
    nextRowY = 0;
    ball = nullptr;
    candies.clear();
    // A long run keeps some 30 segments and a few candies in play; reserving keeps the lists from
    // growing during play.
    lines.reserve(64);
    candies.reserve(64);
    scrollCallback_ = [this](float) { scrollStep(); };

    eng::Device::setAccelerometerEnabled(true);
    accelerationListener_ = eng::EventListenerAcceleration::create(
        [this](eng::Acceleration* acceleration, eng::Event* event) { OnAcceleration(acceleration, event); });
    if (accelerationListener_) {
        eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
            accelerationListener_, this);
    }
}

void Scene_MainGame::initAllObject() {
    const eng::Size window = visibleSize();
    const float W = window.width;
    const float H = window.height;

    addASprite(this, "Background/mainmenu.png", eng::Vec2(W / 2, H / 2), -1, 0, eng::Vec2(0.5f, 0.5f), FIT_NONE);
    addASprite(this, "Background/leftborder.png", eng::Vec2(0, 0), -1, 0, eng::Vec2(0, 0), FIT_NONE);
    addASprite(this, "Background/rightborder.png", eng::Vec2(W, 0), -1, 0, eng::Vec2(1, 0), FIT_NONE);

    tapLabel = addALabelTTF_Stroke(this, FONT_MAIN, kTapText, 40, 5, eng::Vec2(W / 2, 1000), 1000,
                                   eng::Vec2(0.5f, 0.5f), eng::Color3B::BLACK, eng::Color3B::WHITE, 1, 1.0f);
    scoreLabel = addALabelTTF_Stroke(this, FONT_MAIN, "0", 100, 5, eng::Vec2(W / 2, 1050), 1000,
                                     eng::Vec2(0.5f, 0.5f), eng::Color3B::BLACK, eng::Color3B::WHITE, 1, 1.0f);
    if (scoreLabel) scoreLabel->setVisible(false);

    for (int i = 0; i < 6; ++i) addLines(true);
    nextRowY = lines.empty() ? -100 : static_cast<int>(lines.back()->getPositionY());

    ball = Object_Pool<Ball>::getInstance()->addAChildFromPool(this, 2);
    if (ball) ball->setup(eng::Vec2(W / 2, H + 50), -1, nullptr);

    buildGameOverPanel();
}

void Scene_MainGame::customTransitionDidFinish() {
    SE_Manager::play_BG_MainGame();
    perform_Show_Banner(AD_STARTAPP, BANNER_BOTTOM);
}

bool Scene_MainGame::doTouchBegan(eng::Vec2 location) {
    (void)location;  // a tap anywhere starts the run
    if (isStarted) return true;
    isStarted = true;
    if (tapLabel) tapLabel->setVisible(false);
    if (scoreLabel) scoreLabel->setVisible(true);
    if (ball) ball->run();
    autoScroll(true, 1.0f);
    return false;
}

void Scene_MainGame::releaseGame() {
    if (ball) ball->pushBackToPool();
    while (!lines.empty()) {
        Line* last = lines.back();
        last->pushBackToPool();
        // Returning unlinks the segment from this list; should it not (another layer became the
        // current instance first), drop it here so the loop always ends.
        if (!lines.empty() && lines.back() == last) lines.popBack();
    }
    while (!candies.empty()) {
        Candy* last = candies.back();
        last->pushBackToPool();
        if (!candies.empty() && candies.back() == last) candies.popBack();
    }
}

// ---- play -------------------------------------------------------------------------------------

void Scene_MainGame::OnAcceleration(eng::Acceleration* acceleration, eng::Event* event) {
    (void)event;
    // Only the ball in play is steered: after a death it may already wait in its pool for the
    // next run, which must not start with this run's last tilt.
    if (ball && acceleration && ball->getParent() == this) {
        ball->speedX = static_cast<float>(acceleration->x * 1000.0);
    }
}

void Scene_MainGame::autoScroll(bool on, float rate) {
    if (on) {
        schedule(scrollCallback_, kScrollInterval / rate, kScrollTimer);
    } else {
        unschedule(kScrollTimer);
    }
}

void Scene_MainGame::addLines(bool initial) {
    using eng::Random;
    const float W = visibleSize().width;
    const int Wi = static_cast<int>(W);
    const int type = Random::rangeInclusive(0, 2);
    const float y = initial ? 500.0f - kRowSpacing * static_cast<float>(rowIndex) : static_cast<float>(nextRowY);
    const int row = rowIndex;

    auto add = [&](float x, int width) { addALine(eng::Vec2(x, y), width, row); };

    if (type == 0) {
        // Built from the left wall.
        const int a = Random::rangeInclusive(100, Wi - 134);
        if (Wi - 134 - a <= 99) {
            add(kWall, Wi - 134);
        } else {
            const int b = Random::rangeInclusive(100, Wi - 134 - a);
            if (Wi - 234 - a - b <= 99) {
                add(static_cast<float>(a + 117), Wi - 134 - a);
                add(kWall, a);
            } else {
                add(static_cast<float>(a + b + 217), Wi - 234 - a - b);
                add(static_cast<float>(a + 117), b);
                add(kWall, a);
            }
        }
    } else if (type == 1) {
        // The mirror image, built from the right wall; x from the unrounded width.
        const int a = Random::rangeInclusive(100, Wi - 134);
        if (Wi - 134 - a <= 99) {
            const int only = Wi - 134;
            add(W - kWall - static_cast<float>(only), only);
        } else {
            const int b = Random::rangeInclusive(100, Wi - 134 - a);
            if (Wi - 234 - a - b <= 99) {
                const int b2 = Wi - 134 - a;
                add(W - kWall - static_cast<float>(a + 100) - static_cast<float>(b2), b2);
                add(W - kWall - static_cast<float>(a), a);
            } else {
                const int k = Wi - 234 - a - b;
                add(W - kWall - static_cast<float>(a + b + 200) - static_cast<float>(k), k);
                add(W - kWall - static_cast<float>(a + 100) - static_cast<float>(b), b);
                add(W - kWall - static_cast<float>(a), a);
            }
        }
    } else {
        // Gaps at both walls.
        const int k = static_cast<int>(W - 34 - 200);
        const int a = Random::rangeInclusive(100, k);
        if (k - a <= 199) {
            add(117.0f, k);
        } else {
            add(static_cast<float>(a + 217), k - 100 - a);
            add(117.0f, a);
        }
    }
    rowIndex += 1;
}

void Scene_MainGame::addALine(eng::Vec2 position, int width, int row) {
    Line* segment = Object_Pool<Line>::getInstance()->addAChildFromPool(this, 0);
    if (!segment) return;
    lines.pushBack(segment);
    segment->setup(position, width, row);
    if (eng::Random::rangeInclusive(0, 3) != 0) return;
    Candy* candy = Object_Pool<Candy>::getInstance()->addAChildFromPool(this, 1);
    if (!candy) return;
    candies.pushBack(candy);
    candy->setup(eng::Vec2(position.x + static_cast<float>(width / 2),
                           position.y + Ball::kStandHeight + candy->getContentSize().height / 2));
    segment->candy = candy;
}

void Scene_MainGame::scrollStep() {
    const float H = visibleSize().height;
    // Returning an object unlinks it from its list; the walk then goes on with the element that
    // moved into its place.
    for (std::size_t i = 0; i < lines.size();) {
        Line* segment = lines[i];
        segment->setPositionY(segment->getPositionY() + kScrollStep);
        if (segment->getPositionY() > H) {
            segment->pushBackToPool();
            if (i < lines.size() && lines[i] == segment) ++i;  // not unlinked: step over it
        } else {
            ++i;
        }
    }
    for (std::size_t i = 0; i < candies.size();) {
        Candy* candy = candies[i];
        candy->setPositionY(candy->getPositionY() + kScrollStep);
        if (candy->getPositionY() > H + candy->getContentSize().height / 2) {
            candy->pushBackToPool();
            if (i < candies.size() && candies[i] == candy) ++i;
        } else {
            ++i;
        }
    }
    scrollSinceRow += kScrollStep;
    if (scrollSinceRow >= kRowSpacing) {
        scrollSinceRow = 0.0f;
        addLines(false);
    }
    if (isGameOver) return;
    if (ball && !ball->isFalling) ball->setPositionY(ball->getPositionY() + kScrollStep);
    scrollTicks += 1;
    if (scrollTicks == kStepsPerPoint) {
        scrollTicks = 0;
        score += 1;
        setStringLabelTTF_Stroke(scoreLabel, score);
    }
    // The ball's tests at this step's moment: the rows have moved (a falling ball may meet one),
    // a standing ball has been lifted (it may reach the top edge) and has moved on sideways.
    if (ball && ball->getParent() == this) ball->stepTests();
}
