#pragma once
// In-process game world for tests: a fresh director, view, settings store, media and event log,
// frames stepped with a virtual dt, and input injected the way the platform delivers it.
#include <memory>
#include <string>
#include <vector>

#include "app/GameIdentity.h"
#include "engine/assets/Files.h"
#include "engine/assets/Texture.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/input/Events.h"
#include "engine/platform/Application.h"
#include "engine/scene/Director.h"
#include "engine/storage/Settings.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"


class GameWorld {
public:
    // frame: the screen in pixels; the design canvas is 640 x 1136 with the given policy.
    explicit GameWorld(eng::Size frame = eng::Size(640, 1136),
                       eng::ResolutionPolicy policy = eng::ResolutionPolicy::FixedHeight,
                       unsigned long long seed = 1) {
        installGameIdentity();  // as every host does before it launches the game
        eng::Director::reset();
        eng::Files::setMediaRoot(std::string(TC_SOURCE_DIR) + "/media");
        eng::Files::setWritablePath(data_.path());
        eng::Settings::open(data_.path());
        eng::Random::seed(seed);
        auto view = std::make_unique<eng::View>("Tavrilo Candy", frame);
        view->setDesignResolutionSize(640, 1136, policy);
        eng::Director::getInstance()->setView(std::move(view));
        eng::EventLog::setEnabled(true);
        eng::EventLog::setStdoutEnabled(false);
        eng::EventLog::setSink([this](const std::string& line) { events_.push_back(line); });
    }
    ~GameWorld() {
        eng::EventLog::setSink(nullptr);
        eng::EventLog::setEnabled(false);
        eng::Director::reset();
        eng::Settings::close();
    }

    void loadSheets() {
        eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("SpriteBatch/SpriteBatch.plist");
        eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("SpriteBatch/SpriteBatch_01.plist");
    }

    eng::Director* director() const { return eng::Director::getInstance(); }
    void frame(float dt = 1.0f / 60) { director()->stepFrame(dt); }
    void frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
    void seconds(double s, float dt = 1.0f / 60) {
        for (double t = 0; t < s - 1e-9; t += dt) frame(dt);
    }

    void touch(eng::EventDispatcher::TouchPhase phase, eng::Vec2 at, int id = 1) {
        director()->getEventDispatcher()->dispatchTouch(phase, id, at);
    }
    void down(eng::Vec2 at, int id = 1) { touch(eng::EventDispatcher::TouchPhase::Began, at, id); }
    void move(eng::Vec2 at, int id = 1) { touch(eng::EventDispatcher::TouchPhase::Moved, at, id); }
    void up(eng::Vec2 at, int id = 1) { touch(eng::EventDispatcher::TouchPhase::Ended, at, id); }
    void cancel(eng::Vec2 at, int id = 1) { touch(eng::EventDispatcher::TouchPhase::Cancelled, at, id); }
    // A tap as the headless runner makes it: down, 0.05 s of frames, up.
    void tap(eng::Vec2 at, int id = 1) {
        down(at, id);
        seconds(0.05);
        up(at, id);
    }
    void key(eng::KeyCode code) {
        director()->getEventDispatcher()->dispatchKey(code, true);
        director()->getEventDispatcher()->dispatchKey(code, false);
    }
    void tilt(double x) {
        eng::Acceleration a;
        a.x = x;
        director()->getEventDispatcher()->dispatchAcceleration(a);
    }

    const std::vector<std::string>& events() const { return events_; }
    void clearEvents() { events_.clear(); }
    // Event lines without their "t=... " prefix, so tests can compare them exactly.
    std::vector<std::string> eventBodies(const std::string& kind = "") const {
        std::vector<std::string> out;
        for (const std::string& line : events_) {
            auto space = line.find(' ');
            std::string body = space == std::string::npos ? line : line.substr(space + 1);
            if (kind.empty() || body.compare(0, kind.size() + 1, kind + " ") == 0) out.push_back(body);
        }
        return out;
    }
    const TempDir& dataDir() const { return data_; }

private:
    TempDir data_;
    std::vector<std::string> events_;
};
