// The game launched on surfaces of every shape, as the headless runner launches it, looked at
// as a player sees it: the drawn frame shows the portrait game between bars of the game's own
// colour, and the bars take no part in play: not on the menu, and not at the run's "tap to
// start", which takes a tap anywhere on the game. (The frame and fit each surface gets are
// checked in HostCoreTest.) The game's place on each surface is written out by hand.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/GameIdentity.h"
#include "engine/base/Log.h"
#include "engine/platform/Application.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "game/Scene_MainGame.h"
#include "host/HostCore.h"
#include "sound/SE_Manager.h"
#include "support/TempDir.h"
#include "support/HeadlessOptions.h"
#include "support/TestPaths.h"

namespace {

using Phase = eng::EventDispatcher::TouchPhase;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

struct Surface {
    const char* what;
    int width, height;    // the launch surface, pixels
    float gameX, gameW;   // the game's columns on it (it spans the whole height in every case)
};

void PrintTo(const Surface& s, std::ostream* os) { *os << s.what; }

// A phone-shaped portrait surface is the game's own; any other has bars at the sides: from the
// show-all fit on portrait surfaces near square, from the phone's 9:16 shape on landscape ones.
const Surface kSurfaces[] = {
    {"portrait phone 720x1280", 720, 1280, 0, 720},
    {"portrait 3:4 768x1024", 768, 1024, 95.5f, 577},        // show-all: 1024 / 1136 of 640
    {"square 900x900", 900, 900, 196.5f, 507},               // show-all: 900 / 1136 of 640
    {"landscape 2:1 window 1200x600", 1200, 600, 431, 337},  // 9:16 of 600 high
    {"landscape 16:9 1920x1080", 1920, 1080, 656, 607},
    {"landscape 21:9 2560x1080", 2560, 1080, 976, 607},
};

class LaunchSurface : public ::testing::TestWithParam<Surface> {
protected:
    void SetUp() override {
        SE_Manager::stopAllSound();
        eng::EventLog::setSink([this](const std::string& line) { events_.push_back(line); });
        host_ = std::make_unique<host::HostCore>(headlessTestOptions(data_.path(), 5));
        const Surface& s = GetParam();
        eng::PlatformServices services;
        services.showMessageBox = [](const std::string&, const std::string&) {};
        services.openLink = [](const std::string&) { return true; };
        ASSERT_EQ(host::AppResult::Continue, host_->init(eng::Size(float(s.width), float(s.height)), std::move(services)));
        frames(3.5);
        ASSERT_TRUE(saw("scene Scene_MainMenu"));
    }
    void TearDown() override {
        renderer_.reset();
        host_.reset();
        eng::EventLog::setSink(nullptr);
    }

    void frames(double seconds) {
        for (int i = 0; i < int(std::lround(seconds * 60)); ++i) host_->iterate(1.0 / 60);
    }
    bool saw(const std::string& body) const {
        for (const std::string& e : events_) {
            if (e.size() >= body.size() && e.compare(e.size() - body.size(), body.size(), body) == 0) return true;
        }
        return false;
    }
    // The frame as the headless runner's screenshot draws it, read back.
    void draw() {
        const Surface& s = GetParam();
        if (!renderer_) renderer_ = eng::Renderer::createSoftware(s.width, s.height);
        ASSERT_TRUE(host_->drawFrame(*renderer_, eng::Director::getInstance()->getRunningScene()));
        pixels_.assign(size_t(s.width) * s.height * 4, 0);
        ASSERT_EQ(0, SDL_RenderReadPixels(renderer_->sdlRenderer(), nullptr, SDL_PIXELFORMAT_RGBA32, pixels_.data(),
                                          s.width * 4))
            << SDL_GetError();
    }
    Rgb at(int x, int y) const {
        const Uint8* p = pixels_.data() + (size_t(y) * GetParam().width + x) * 4;
        return Rgb{p[0], p[1], p[2]};
    }
    // A canvas point (origin bottom-left, y up) on the surface, from the expected place of the
    // game: it spans the surface's height and the canvas's visible width.
    eng::Vec2 pixelOf(eng::Vec2 canvas) const {
        const Surface& s = GetParam();
        const eng::Size v = eng::Director::getInstance()->getVisibleSize();
        return eng::Vec2(s.gameX + canvas.x / v.width * s.gameW, (v.height - canvas.y) / v.height * float(s.height));
    }
    void surfaceTap(eng::Vec2 pixel) {
        host_->surfaceTouch(Phase::Began, nextTouch_, pixel);
        frames(0.05);
        host_->surfaceTouch(Phase::Ended, nextTouch_, pixel);
        ++nextTouch_;
    }

    TempDir data_;
    std::unique_ptr<host::HostCore> host_;
    std::unique_ptr<eng::Renderer> renderer_;
    std::vector<std::string> events_;
    std::vector<Uint8> pixels_;  // RGBA, rows top to bottom
    int nextTouch_ = 1;
};

TEST_P(LaunchSurface, ThePortraitGameShowsCentredBetweenBarsOfTheGamesColour) {
    const Surface& s = GetParam();
    // The canvas is chosen from the game's area: about a phone's 640 points across, 1136 high.
    const eng::Size visible = eng::Director::getInstance()->getVisibleSize();
    EXPECT_NEAR(640, visible.width, 2);
    EXPECT_FLOAT_EQ(1136, visible.height);

    draw();
    const eng::Color3B c = gameIdentity().barColour;
    const Rgb bar{c.r, c.g, c.b};
    ASSERT_FALSE(bar == (Rgb{0, 0, 0})) << "the game gives its bars a colour of its own";
    const int left = int(std::floor(s.gameX)), right = int(std::ceil(s.gameX + s.gameW));
    for (int y : {0, s.height / 3, s.height / 2, s.height - 1}) {
        SCOPED_TRACE("row " + std::to_string(y));
        for (int x = 0; x < left; x += std::max(1, left / 7)) EXPECT_EQ(bar, at(x, y)) << "left bar, x " << x;
        for (int x = right; x < s.width; x += std::max(1, (s.width - right) / 7)) EXPECT_EQ(bar, at(x, y)) << "right bar, x " << x;
        if (left > 0) {
            EXPECT_EQ(bar, at(left - 1, y)) << "the left bar reaches the game";
        }
        if (right < s.width) {
            EXPECT_EQ(bar, at(right, y)) << "the right bar reaches the game";
        }
        // The game's candy-cane walls stand at its edges, and its scenery between them.
        EXPECT_FALSE(bar == at(left + 2, y)) << "the game's left edge";
        EXPECT_FALSE(bar == at(right - 3, y)) << "the game's right edge";
        EXPECT_FALSE(bar == at(int(s.gameX + s.gameW / 2), y)) << "the game's middle";
    }
}

TEST_P(LaunchSurface, TapsOnTheBarsDoNothingOnTheMenuNorAtTheRunsTapToStart) {
    const Surface& s = GetParam();
    const eng::Size visible = eng::Director::getInstance()->getVisibleSize();
    const eng::Vec2 onPlay = pixelOf(eng::Vec2(visible.width / 2, visible.height - 585));  // its centre
    const bool bars = s.gameX >= 2;
    // Level with the play button, on either bar, and a finger put down on a bar and slid onto
    // the button: nothing happens.
    auto tapTheBars = [&] {
        surfaceTap(eng::Vec2(s.gameX / 2, onPlay.y));
        surfaceTap(eng::Vec2(s.gameX + s.gameW + s.gameX / 2, onPlay.y));
        host_->surfaceTouch(Phase::Began, 99, eng::Vec2(s.gameX - 1, onPlay.y));
        host_->surfaceTouch(Phase::Moved, 99, onPlay);
        host_->surfaceTouch(Phase::Ended, 99, onPlay);
        frames(1.0);
    };
    ::testing::internal::CaptureStderr();
    if (bars) {
        const size_t before = events_.size();
        tapTheBars();
        for (size_t i = before; i < events_.size(); ++i) EXPECT_EQ(std::string::npos, events_[i].find("sound")) << events_[i];
        EXPECT_FALSE(saw("scene Scene_MainGame"));
    }
    surfaceTap(onPlay);
    frames(1.5);
    ASSERT_TRUE(saw("scene Scene_MainGame")) << "the play button at " << onPlay.x << ", " << onPlay.y;
    // "Tap to start" takes a tap anywhere on the game, and none on a bar.
    Scene_MainGame* game = Scene_MainGame::getInstance();
    ASSERT_NE(nullptr, game);
    if (bars) {
        tapTheBars();
        EXPECT_FALSE(game->isStarted) << "a tap on a bar started the ball";
    }
    surfaceTap(pixelOf(eng::Vec2(visible.width / 2, visible.height / 2)));
    EXPECT_TRUE(game->isStarted);
    frames(1.0);  // rows scroll in, drawn across the canvas
    draw();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string::npos, log.find("RenderGeometry")) << log;
}

INSTANTIATE_TEST_SUITE_P(Surfaces, LaunchSurface, ::testing::ValuesIn(kSurfaces),
                         [](const ::testing::TestParamInfo<Surface>& info) {
                             std::string name = info.param.what;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

}  // namespace
