// The host core as every host drives it: the player's pause beside the system's background, the
// pause panel taking touches, recordings written and read back (and refused when broken), and
// the default window's size on a screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/AppDelegate.h"
#include "bridge/Module.h"
#include "desktop/Window.h"
#include "engine/platform/PlatformServices.h"
#include "engine/render/Renderer.h"
#include "engine/storage/Settings.h"
#include "framework/LayerAll.h"
#include "game/Scene_MainGame.h"
#include "menu/Scene_MainMenu.h"
#include "host/ScreenActions.h"
#include "support/HeadlessOptions.h"
#include "support/TestPaths.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/platform/Application.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "host/HostCore.h"
#include "host/HostPreferences.h"
#include "host/HostSigns.h"
#include "host/Recording.h"
#include "sound/SE_Manager.h"
#include "support/TempDir.h"

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

using Phase = eng::EventDispatcher::TouchPhase;

// The game launched through the host core as the headless runner launches it, stepped by hand.
class HostSession : public ::testing::Test {
protected:
    void SetUp() override {
        SE_Manager::stopAllSound();
        eng::EventLog::setSink([this](const std::string& line) { events_.push_back(line); });
        host_ = std::make_unique<host::HostCore>(headlessTestOptions(data_.path(), 3));
    }
    void TearDown() override {
        host_.reset();
        eng::EventLog::setSink(nullptr);
    }

    // Links only logged; message boxes dismissed at once, as by a platform box nobody looks at (or,
    // with `framePanel`, shown on the core's own in-frame panel as the window and headless do).
    bool launch(eng::Size surface = eng::Size(640, 1136), bool framePanel = false) {
        eng::PlatformServices services;
        if (!framePanel) services.showMessageBox = [](const std::string&, const std::string&) {};
        services.openLink = [](const std::string&) { return true; };
        return host_->init(surface, std::move(services)) == host::AppResult::Continue;
    }
    void launchToTheMenu() {
        ASSERT_TRUE(launch());
        frames(3.5);
        ASSERT_TRUE(sawEvent("scene Scene_MainMenu"));
    }
    void frames(double seconds) {
        for (int i = 0; i < int(std::lround(seconds * 60)); ++i) host_->iterate(1.0 / 60);
    }
    double gameTime() const { return eng::Director::getInstance()->getTotalTime(); }
    bool sawEvent(const std::string& body) const { return count(body) > 0; }
    int count(const std::string& body) const {
        int n = 0;
        for (const std::string& e : events_) {
            n += e.size() > body.size() && e.compare(e.size() - body.size(), body.size(), body) == 0;
        }
        return n;
    }
    void press(eng::KeyCode key) {
        host_->key(key, true);
        host_->key(key, false);
    }
    void tap(eng::Vec2 at) {
        host_->touch(Phase::Began, nextTouch_, at);
        host_->touch(Phase::Ended, nextTouch_, at);
        ++nextTouch_;
    }
    eng::AudioState music() const { return eng::Audio::getState(SE_Manager::id_BG_Music); }
    // The menu's play button (the middle of the canvas, 585 points below its top).
    eng::Vec2 playButton() const {
        const eng::Size v = eng::Director::getInstance()->getVisibleSize();
        return eng::Vec2(v.width / 2, v.height - 585);
    }

    TempDir data_;
    std::vector<std::string> events_;
    std::unique_ptr<host::HostCore> host_;
    int nextTouch_ = 1;
};

TEST_F(HostSession, PauseStopsFramesAndSoundUntilTheGameResumes) {
    launchToTheMenu();
    ASSERT_EQ(eng::AudioState::Playing, music());

    host_->togglePause();
    EXPECT_TRUE(host_->paused());
    EXPECT_TRUE(host_->inBackground());
    EXPECT_TRUE(host_->anyPanelOpen());
    EXPECT_EQ(eng::AudioState::Paused, music());
    const double frozenAt = gameTime();
    frames(2);
    EXPECT_EQ(frozenAt, gameTime()) << "frames ran while paused";

    host_->togglePause();
    EXPECT_FALSE(host_->paused());
    EXPECT_FALSE(host_->inBackground());
    EXPECT_FALSE(host_->anyPanelOpen());
    EXPECT_EQ(eng::AudioState::Playing, music());
    frames(1);
    EXPECT_NEAR(frozenAt + 1, gameTime(), 1e-6);
}

// A touch on the pause panel only resumes: the button under it is not pressed. The next tap is
// the game's again.
TEST_F(HostSession, ATapWhilePausedResumesAndReachesNothingElse) {
    launchToTheMenu();
    host_->pause();
    tap(playButton());
    EXPECT_FALSE(host_->paused());
    EXPECT_EQ(eng::AudioState::Playing, music());
    frames(1.5);
    EXPECT_FALSE(sawEvent("scene Scene_MainGame")) << "the resuming tap pressed the play button";
    tap(playButton());
    frames(1.5);
    EXPECT_TRUE(sawEvent("scene Scene_MainGame"));
}

// The system's background (minimise, focus) and the player's pause each hold the game; it comes
// back only when neither does.
TEST_F(HostSession, ThePlayersPauseAndTheSystemsBackgroundAreKeptApart) {
    launchToTheMenu();
    struct Step {
        const char* what;
        bool paused, background;  // expected afterwards
    };
    const std::vector<std::vector<Step>> sequences = {
        {{"pause", true, true}, {"system away", true, true}, {"system back", true, true}, {"resume", false, false}},
        {{"system away", false, true}, {"pause", true, true}, {"resume", false, true}, {"system back", false, false}},
        {{"system away", false, true}, {"pause", true, true}, {"system back", true, true}, {"resume", false, false}},
        {{"pause", true, true}, {"pause", true, true}, {"resume", false, false}, {"resume", false, false}},
    };
    for (const auto& sequence : sequences) {
        std::string trail;
        for (const Step& s : sequence) {
            trail += std::string(trail.empty() ? "" : ", ") + s.what;
            const std::string w = s.what;
            if (w == "pause") host_->pause();
            else if (w == "resume") host_->resume();
            else if (w == "system away") host_->enterBackground();
            else host_->enterForeground();
            EXPECT_EQ(s.paused, host_->paused()) << trail;
            EXPECT_EQ(s.background, host_->inBackground()) << trail;
            EXPECT_EQ(s.background, !eng::Director::getInstance()->isAnimating()) << trail;
            EXPECT_EQ(s.background ? eng::AudioState::Paused : eng::AudioState::Playing, music()) << trail;
        }
    }
}

// ---- the app shape -------------------------------------------------------------------------

// The application object the platform made already (JNI_OnLoad's) is the one launched; the core
// makes none of its own and leaves it alive. The services the host filled are installed at init,
// completed by the core, and removed at quit.
TEST_F(HostSession, TheCoreAdoptsTheApplicationThePlatformMadeAndInstallsAndRemovesTheServices) {
    auto platformsOwn = std::make_unique<AppDelegate>();
    bool asked = false;
    eng::PlatformServices services;
    services.isInternetAvailable = [&asked] {
        asked = true;
        return true;
    };
    ASSERT_EQ(host::AppResult::Continue, host_->init(eng::Size(640, 1136), std::move(services)));
    EXPECT_EQ(platformsOwn.get(), eng::Application::getInstance());
    EXPECT_TRUE(Module::isInternetAvailable());
    EXPECT_TRUE(asked) << "the host's own service answers";
    EXPECT_TRUE(eng::Platform::services().showMessageBox) << "the in-frame panel stands in for the message box";
    EXPECT_FALSE(eng::Platform::services().javaStandIn) << "--ads none: no test networks";
    frames(0.5);
    host_->requestQuit();
    EXPECT_EQ(host::AppResult::Success, host_->iterate(1.0 / 60));
    host_->quit();
    EXPECT_FALSE(eng::Platform::services().isInternetAvailable);
    EXPECT_FALSE(eng::Platform::services().showMessageBox);
    EXPECT_EQ(platformsOwn.get(), eng::Application::getInstance()) << "not the core's to delete";
}

// ---- a portrait game on any surface ----------------------------------------------------------

// Every launch surface shows the portrait game: a landscape one gives the game the largest area
// of the phone's shape, centred between bars; the canvas and its fit come from that area (the
// application's own rule: show-all below 1.5, else fixed height). A tap at the play button's
// point starts a run; a tap on a bar does nothing.
TEST_F(HostSession, EveryLaunchSurfaceShowsThePortraitGameCentredAndPlays) {
    struct Case {
        const char* what;
        eng::Size surface;
        eng::Size frame;              // the game's area, pixels
        eng::ResolutionPolicy policy;
    };
    const Case cases[] = {
        {"portrait 9:16", eng::Size(540, 960), eng::Size(540, 960), eng::ResolutionPolicy::FixedHeight},
        {"3:4 portrait", eng::Size(600, 800), eng::Size(600, 800), eng::ResolutionPolicy::ShowAll},
        {"square", eng::Size(700, 700), eng::Size(700, 700), eng::ResolutionPolicy::ShowAll},
        {"16:9 landscape", eng::Size(1600, 900), eng::Size(506, 900), eng::ResolutionPolicy::FixedHeight},
        {"21:9 landscape", eng::Size(2100, 900), eng::Size(506, 900), eng::ResolutionPolicy::FixedHeight},
        {"2:1 landscape", eng::Size(1200, 600), eng::Size(337, 600), eng::ResolutionPolicy::FixedHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        events_.clear();
        ASSERT_TRUE(launch(c.surface));
        const eng::View* view = eng::Director::getInstance()->getView();
        EXPECT_EQ(c.frame, view->getFrameSize());
        EXPECT_EQ(c.policy, view->getResolutionPolicy());
        const eng::Size visible = view->getVisibleSize();
        EXPECT_GT(visible.height, visible.width) << "a portrait canvas";
        EXPECT_LE(visible.width, 640.5f);
        const eng::Rect shown = view->getFrameOnSurface();
        EXPECT_EQ(c.frame, shown.size) << "shown at its own size";
        const float left = shown.origin.x, right = c.surface.width - shown.getMaxX();
        EXPECT_LE(std::fabs(left - right), 1.0f) << "centred between bars";
        EXPECT_EQ(0, shown.origin.y);

        frames(3.5);
        ASSERT_TRUE(sawEvent("scene Scene_MainMenu"));
        const eng::Rect canvas = view->getViewportOnSurface();
        if (canvas.origin.x >= 1) {
            // On the bar beside the play button: nothing happens.
            const eng::Vec2 bar(canvas.origin.x / 2, view->canvasToSurface().apply(playButton()).y);
            host_->surfaceTouch(Phase::Began, 1, bar);
            host_->surfaceTouch(Phase::Ended, 1, bar);
            frames(1.5);
            EXPECT_FALSE(sawEvent("scene Scene_MainGame")) << "a tap on the bar reached the game";
        }
        const eng::Vec2 play = view->canvasToSurface().apply(playButton());
        host_->surfaceTouch(Phase::Began, 2, play);
        host_->surfaceTouch(Phase::Ended, 2, play);
        frames(1.5);
        EXPECT_TRUE(sawEvent("scene Scene_MainGame")) << "a tap on the play button at " << play.x << "," << play.y;
    }
}

// The area's arithmetic on its own, with the edges: a surface exactly as wide as tall, and a
// landscape one so short that the area would be under a pixel.
TEST(GameArea, IsThePhoneShapeInsideALandscapeSurfaceAndTheWholeSurfaceOtherwise) {
    struct Case {
        eng::Size surface;
        eng::Rect area;
    };
    const Case cases[] = {
        {eng::Size(640, 1136), eng::Rect(0, 0, 640, 1136)},
        {eng::Size(900, 900), eng::Rect(0, 0, 900, 900)},
        {eng::Size(901, 900), eng::Rect(197, 0, 506, 900)},
        {eng::Size(1920, 1080), eng::Rect(656, 0, 607, 1080)},
        {eng::Size(3, 1), eng::Rect(1, 0, 1, 1)},
        {eng::Size(0, 0), eng::Rect(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        const eng::Rect got = host::gameAreaOf(c.surface);
        const bool same = got.origin.x == c.area.origin.x && got.origin.y == c.area.origin.y &&
                          got.size.width == c.area.size.width && got.size.height == c.area.size.height;
        EXPECT_TRUE(same) << c.surface.width << "x" << c.surface.height << ": " << got.origin.x << ","
                                        << got.origin.y << " " << got.size.width << "x" << got.size.height;
    }
}

// ---- the keyboard alone ------------------------------------------------------------------------

// Enter and Space press each screen's main action through the game's touch path: the menu's play
// button, the first tap of a run, the game-over panel's retry. The recording holds the keys only.
TEST_F(HostSession, AWholeSessionPlaysByKeysAloneFromTheMenuToGameOverAndRetry) {
    std::string error;
    ASSERT_TRUE(host_->record(data_.file("keys.txt"), error)) << error;
    launchToTheMenu();
    press(eng::KeyCode::Space);  // the play button
    frames(1.5);
    ASSERT_EQ(1, count("scene Scene_MainGame"));
    auto* game = dynamic_cast<Scene_MainGame*>(LayerAll::getRunningLayer());
    ASSERT_NE(nullptr, game);
    EXPECT_FALSE(game->isStarted);
    press(eng::KeyCode::Enter);  // the first tap
    frames(0.1);
    EXPECT_TRUE(game->isStarted);
    // Flat, the ball rides a row up to the top edge.
    for (int i = 0; i < 120 * 60 && !(game->isGameOver && host::gameOverPanelShown(*game)); ++i) host_->iterate(1.0 / 60);
    ASSERT_TRUE(game->isGameOver && host::gameOverPanelShown(*game)) << "the run never ended";
    frames(1.0);
    press(eng::KeyCode::Enter);  // retry
    frames(1.5);
    EXPECT_EQ(2, count("scene Scene_MainGame"));
    EXPECT_FALSE(sawEvent("scene Scene_MainMenu") && count("scene Scene_MainMenu") > 1) << "home, not retry";
    host_.reset();

    host::Recording rec;
    ASSERT_TRUE(host::parseRecording(readAll(data_.file("keys.txt")), rec, error)) << error;
    int keys = 0, touches = 0;
    for (const host::RecordedInput& in : rec.inputs) {
        keys += in.kind == host::RecordedInput::Kind::Key;
        touches += in.kind == host::RecordedInput::Kind::Touch;
    }
    EXPECT_EQ(6, keys);
    EXPECT_EQ(0, touches) << "the keys' touches are made again when the keys replay";
}

// On a modal host panel Enter and Space are its close (the message box's OK, the pause panel's
// resume), and the screen below is not pressed.
TEST_F(HostSession, OnAHostPanelEnterIsItsCloseAndNothingBelowIsPressed) {
    ASSERT_TRUE(launch(eng::Size(640, 1136), true));
    frames(3.5);
    ASSERT_TRUE(sawEvent("scene Scene_MainMenu"));
    eng::Device::showMessageBox("text", "Title");
    ASSERT_TRUE(host_->anyPanelOpen());
    press(eng::KeyCode::Enter);
    EXPECT_FALSE(host_->anyPanelOpen());
    host_->pause();
    press(eng::KeyCode::Space);
    EXPECT_FALSE(host_->paused());
    frames(1.5);
    EXPECT_FALSE(sawEvent("scene Scene_MainGame")) << "the key also pressed the play button";
    EXPECT_NE(std::string::npos, host::controlsHintText().find("Enter play"));
    EXPECT_EQ(std::string::npos, host::controlsHintText().find("Esc"));
    EXPECT_NE(std::string::npos, host::controlsHintText().find("Ctrl+Q quit"));
    EXPECT_EQ(std::string::npos, host::controlsHintText(false).find("Ctrl+Q")) << "a page cannot quit";
    EXPECT_EQ(std::string::npos, host::controlsHintText(false).find("F11"));
    press(eng::KeyCode::Enter);
    frames(1.5);
    EXPECT_TRUE(sawEvent("scene Scene_MainGame"));
    EXPECT_EQ("", host::controlsHintText()) << "a run has no hint";
}

// On the menu's own panels (candies, free candies) Enter and Space are the tap beside the panel
// that closes it: the panel goes, nothing on it is bought or opened, no run starts and the title's
// tap count is untouched; the next Enter presses the play button again.
TEST_F(HostSession, OnTheMenusPanelsEnterAndSpaceCloseThePanel) {
    launchToTheMenu();
    auto* menu = dynamic_cast<Scene_MainMenu*>(LayerAll::getRunningLayer());
    ASSERT_NE(nullptr, menu);
    const eng::Vec2 moreCandy = menu->getMoreCandyLabel()->getPosition();
    auto rowCentre = [](eng::Node* row) {
        const eng::Rect box = row->getBoundingBox();
        return row->getParent()->convertToWorldSpace(
            eng::Vec2(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2));
    };
    struct Case {
        const char* panel;
        bool gun;
        eng::KeyCode key;
    };
    for (const Case& c : {Case{"candies", false, eng::KeyCode::Enter}, Case{"free candies", true, eng::KeyCode::Space}}) {
        SCOPED_TRACE(c.panel);
        const int gun = eng::Settings::getInt("Gun"), taps = menu->getTitleTapCount();
        tap(moreCandy);
        frames(0.2);
        ASSERT_TRUE(menu->isHeroShown());
        if (c.gun) {
            ASSERT_GT(menu->getHeroRows().size(), std::size_t(Scene_MainMenu::HERO_COUNT));
            tap(rowCentre(menu->getHeroRows().at(Scene_MainMenu::HERO_COUNT)));  // "more free candies"
            frames(0.2);
            ASSERT_TRUE(menu->isGunShown());
        }
        // The hint says so.
        EXPECT_NE(std::string::npos, host::controlsHintText().find("Enter or Esc close"));
        EXPECT_EQ(std::string::npos, host::controlsHintText().find("Enter play"));
        host_->key(c.key, true);
        frames(0.1);
        host_->key(c.key, false);
        frames(0.5);
        EXPECT_FALSE(menu->isHeroShown() || menu->isGunShown()) << "still open";
        EXPECT_EQ(gun, eng::Settings::getInt("Gun"));
        EXPECT_FALSE(sawEvent("scene Scene_MainGame"));
        EXPECT_EQ(c.gun ? 1 : taps, menu->getTitleTapCount()) << "the key's tap landed on the title";
    }
    press(eng::KeyCode::Enter);
    frames(1.5);
    EXPECT_TRUE(sawEvent("scene Scene_MainGame"));
}

// ---- the host's mute and signs ---------------------------------------------------------------

// M mutes every sound at the back end and is the host's own preference: kept in the data folder
// across launches, never written to the game's settings.
TEST_F(HostSession, MuteIsTheHostsPreferenceKeptAcrossLaunchesAndNotTheGamesSetting) {
    launchToTheMenu();
    EXPECT_FALSE(eng::Audio::isMuted());
    host_->toggleMute();
    EXPECT_TRUE(eng::Audio::isMuted());
    EXPECT_TRUE(eng::Settings::getBool("Sound")) << "the game's switch stays on";
    host_.reset();
    EXPECT_FALSE(sawEvent("set Sound false"));

    events_.clear();
    SetUp();  // another launch on the same data folder
    launchToTheMenu();
    EXPECT_TRUE(eng::Audio::isMuted()) << "muted again at the next launch";
    EXPECT_EQ(eng::AudioState::Playing, music()) << "muted is not paused: the music plays on, silent";
    host_->toggleMute();
    EXPECT_FALSE(eng::Audio::isMuted());
    host_.reset();
    eng::Audio::setMuted(false);
}

// The preference file is written whole through a staged file: afterwards the folder holds the
// file alone, and a write that cannot land (the name taken by a folder) reports so, leaves what
// was there and no staged file behind.
TEST(HostPreferencesFile, IsWrittenWholeOrNotAtAllAndLeavesNothingBeside) {
    auto names = [](const std::string& folder) {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    };
    TempDir dir;
    const std::string folder = dir.path() + "/";
    host::HostPreferences::Store store = host::HostPreferences::fileIn(folder);
    ASSERT_TRUE(store.write("muted 1\n"));
    ASSERT_TRUE(store.write("muted 0\n"));
    std::string text;
    ASSERT_TRUE(store.read(text));
    EXPECT_EQ("muted 0\n", text);
    EXPECT_EQ(std::vector<std::string>{host::HostPreferences::kFileName}, names(folder));

    TempDir blocked;
    std::filesystem::create_directories(blocked.path() + "/" + host::HostPreferences::kFileName + "/inside");
    host::HostPreferences::Store onFolder = host::HostPreferences::fileIn(blocked.path() + "/");
    EXPECT_FALSE(onFolder.write("muted 1\n"));
    EXPECT_EQ(std::vector<std::string>{host::HostPreferences::kFileName}, names(blocked.path()));
    EXPECT_TRUE(std::filesystem::is_directory(blocked.path() + "/" + host::HostPreferences::kFileName + "/inside"));
}

// The signs the host draws over the frame: the controls hint along the menu's bottom edge (hosts
// with a keyboard only) and the badge in the top-left corner while muted.
TEST_F(HostSession, TheControlsHintShowsOnTheMenuAndTheBadgeWhileMuted) {
    std::unique_ptr<eng::Renderer> renderer = eng::Renderer::createSoftware(640, 1136);
    ASSERT_TRUE(renderer);
    auto sample = [&](int x, int y) {
        host_->drawFrozenFrame(*renderer);
        uint32_t v = 0;
        SDL_Rect r{x, y, 1, 1};
        SDL_RenderReadPixels(renderer->sdlRenderer(), &r, SDL_PIXELFORMAT_RGBA32, &v, 4);
        return v;
    };
    launchToTheMenu();
    host_->pause();  // a still frame to look at
    host_->resume();
    const uint32_t bottomPlain = sample(4, 1130), cornerPlain = sample(36, 36);
    host_->showControlsHint(true);
    EXPECT_NE(bottomPlain, sample(4, 1130)) << "the hint's band";
    EXPECT_EQ(cornerPlain, sample(36, 36));
    host_->toggleMute();
    EXPECT_NE(cornerPlain, sample(36, 36)) << "the badge";
    host_->toggleMute();
    EXPECT_EQ(cornerPlain, sample(36, 36));
    press(eng::KeyCode::Enter);
    frames(1.5);
    ASSERT_TRUE(sawEvent("scene Scene_MainGame"));
    const uint32_t bottomInGame = sample(4, 1130);
    host_->showControlsHint(false);
    EXPECT_EQ(bottomInGame, sample(4, 1130)) << "no hint on a run";
    host_->dropOverlays();
}

// The signs keep a least size in surface pixels on any window: the hint's letters stay readable
// on a small laptop's window (its lines within the frame's width), and the badge sits above every
// screen's title. Measured in the drawn pixels: what the sign changed, and the tallest run of the
// hint's white in one column (a capital's height).
TEST_F(HostSession, TheSignsStayReadableOnSmallWindowsAndClearOfTheTitles) {
    struct Case {
        const char* what;
        int w, h;
        float density;  // surface pixels per window unit
    };
    const Case cases[] = {{"a phone's screen", 640, 1136, 1},
                          {"1024x600 laptop, default window", 315, 560, 1},
                          {"1366x768 laptop, default window", 414, 736, 1},
                          {"1024x600 landscape", 1024, 600, 1},
                          {"a HiDPI laptop's default window (315x560 units)", 630, 1120, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        std::unique_ptr<eng::Renderer> renderer = eng::Renderer::createSoftware(c.w, c.h);
        ASSERT_TRUE(renderer);
        auto grab = [&] {
            host_->drawFrozenFrame(*renderer);
            std::vector<uint32_t> px(std::size_t(c.w) * c.h);
            SDL_RenderReadPixels(renderer->sdlRenderer(), nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), c.w * 4);
            return px;
        };
        struct Box {
            int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
        };
        auto changed = [&](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
            Box box;
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    if (a[std::size_t(y) * c.w + x] != b[std::size_t(y) * c.w + x]) {
                        box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
                        box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
                    }
            return box;
        };
        // The box (surface pixels) overlaps the label's box (canvas points).
        auto overlaps = [&](const Box& b, const eng::Node& label) {
            const eng::Rect r = label.getBoundingBox();
            const eng::Vec2 lo = label.getParent()->convertToWorldSpace(r.origin);
            const eng::Vec2 hi = label.getParent()->convertToWorldSpace(
                eng::Vec2(r.origin.x + r.size.width, r.origin.y + r.size.height));
            const eng::Vec2 a = host_->surfaceToCanvas(eng::Vec2(float(b.x0), float(b.y1)));
            const eng::Vec2 z = host_->surfaceToCanvas(eng::Vec2(float(b.x1), float(b.y0)));
            return a.x < hi.x && z.x > lo.x && a.y < hi.y && z.y > lo.y;
        };
        host_->setPixelDensity(c.density);
        ASSERT_TRUE(launch(eng::Size(float(c.w), float(c.h))));
        frames(3.5);
        auto* menu = dynamic_cast<Scene_MainMenu*>(LayerAll::getRunningLayer());
        ASSERT_NE(nullptr, menu);
        const std::vector<uint32_t> plain = grab();
        host_->showControlsHint(true);
        const std::vector<uint32_t> hinted = grab();
        const Box hint = changed(plain, hinted);
        ASSERT_GE(hint.x1, 0) << "no hint drawn";
        const eng::Rect frame = eng::Director::getInstance()->getView()->getFrameOnSurface();
        EXPECT_GE(hint.x0, int(frame.origin.x)) << "the hint leaves the frame";
        EXPECT_LT(hint.x1, int(frame.origin.x + frame.size.width)) << "the hint leaves the frame";
        int tallest = 0;
        for (int x = hint.x0; x <= hint.x1; ++x) {
            int run = 0;
            for (int y = hint.y0; y <= hint.y1; ++y) {
                const uint32_t v = hinted[std::size_t(y) * c.w + x];
                const bool white = (v & 0xff) > 200 && ((v >> 8) & 0xff) > 200 && ((v >> 16) & 0xff) > 200;
                run = white ? run + 1 : 0;
                tallest = std::max(tallest, run);
            }
        }
        EXPECT_GE(tallest, int(9 * c.density)) << "the hint's letters are too small to read";
        EXPECT_FALSE(overlaps(hint, *menu->getMoreCandyLabel())) << "the hint covers MORE CANDY";

        host_->showControlsHint(false);
        host_->toggleMute();
        const Box badge = changed(plain, grab());
        ASSERT_GE(badge.x1, 0) << "no badge drawn";
        EXPECT_GE(badge.y1 - badge.y0 + 1, int(16 * c.density)) << "the badge is too small to read";
        EXPECT_FALSE(overlaps(badge, *menu->getTitleLabel())) << "the badge covers the menu's title";

        // The game-over screen's title, on a run the keys start and the flat ball ends.
        press(eng::KeyCode::Enter);
        frames(1.5);
        press(eng::KeyCode::Enter);
        auto* game = dynamic_cast<Scene_MainGame*>(LayerAll::getRunningLayer());
        ASSERT_NE(nullptr, game);
        for (int i = 0; i < 120 * 60 && !(game->isGameOver && host::gameOverPanelShown(*game)); ++i)
            host_->iterate(1.0 / 60);
        frames(1.0);
        const std::vector<uint32_t> muted = grab();
        host_->toggleMute();
        const eng::Label* title = nullptr;
        for (eng::Node* n : game->gameOverNodes) {
            if (auto* l = dynamic_cast<eng::Label*>(n); l && l->getString() == "GAME OVER!") title = l;
        }
        ASSERT_NE(nullptr, title);
        const Box overTitle = changed(grab(), muted);
        ASSERT_GE(overTitle.x1, 0);
        EXPECT_FALSE(overlaps(overTitle, *title)) << "the badge covers GAME OVER!";
        host_->dropOverlays();
    }
}

// ---- recordings -----------------------------------------------------------------------------


TEST(Recording, ReadsBackExactlyWhatWasWritten) {
    TempDir dir;
    const std::string path = dir.file("session.txt");
    const std::string awkward = std::string("quote \" backslash \\ line\nbreak tab\t nul ") + '\0' + " end \xc3\xa9";
    {
        host::Recorder r;
        std::string error;
        ASSERT_TRUE(r.open(path, error)) << error;
        r.begin(1234567890123ULL, eng::Size(414, 736),
                {{"--ad-list-url", "http://127.0.0.1:9/a b\"c"}, {"--ads", "test"}},
                {{"Ad_Url", "string", awkward}, {"Gun", "int", "-2147483648"}, {"Sound", "bool", "true"}});
        r.touch(Phase::Began, 1000, eng::Vec2(0.1f, 1e-30f));
        r.touch(Phase::Cancelled, -7, eng::Vec2(-0.0f, 639.99994f));
        r.key(eng::KeyCode::Back, true);
        r.key(eng::KeyCode::Back, false);
        r.step(1.0 / 60);
        eng::Acceleration a;
        a.x = 0.1;
        a.y = -1e-300;
        a.z = -1;
        a.timestamp = 12.345678901234567;
        r.tilt(a);
        r.background();
        r.foreground();
        r.pause();
        r.resume();
        r.online(true);
        r.step(0.25);
        r.step(0);
    }
    host::Recording rec;
    std::string error;
    ASSERT_TRUE(host::parseRecording(readAll(path), rec, error)) << error;
    EXPECT_EQ(1234567890123ULL, rec.seed);
    EXPECT_EQ(eng::Size(414, 736), rec.screen);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ((Pairs{{"--ad-list-url", "http://127.0.0.1:9/a b\"c"}, {"--ads", "test"}}), rec.options);
    ASSERT_EQ(3u, rec.settings.size());
    EXPECT_EQ(awkward, rec.settings[0].text);
    EXPECT_EQ("-2147483648", rec.settings[1].text);
    EXPECT_EQ(3, rec.frames);

    using Kind = host::RecordedInput::Kind;
    const std::vector<Kind> kinds = {Kind::Touch, Kind::Touch, Kind::Key, Kind::Key, Kind::Step, Kind::Tilt,
                                     Kind::Background, Kind::Foreground, Kind::Pause, Kind::Resume, Kind::Online,
                                     Kind::Step, Kind::Step};
    ASSERT_EQ(kinds.size(), rec.inputs.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(kinds[i], rec.inputs[i].kind) << i;
    const auto& in = rec.inputs;
    EXPECT_EQ(0.1f, in[0].point.x);
    EXPECT_EQ(1e-30f, in[0].point.y);
    EXPECT_EQ(1000, in[0].touchId);
    EXPECT_EQ(Phase::Cancelled, in[1].phase);
    EXPECT_EQ(-7, in[1].touchId);
    EXPECT_TRUE(std::signbit(in[1].point.x));
    EXPECT_EQ(639.99994f, in[1].point.y);
    EXPECT_TRUE(in[2].pressed);
    EXPECT_FALSE(in[3].pressed);
    EXPECT_EQ(1.0 / 60, in[4].dt);
    EXPECT_EQ(0, in[4].frame);
    EXPECT_EQ(1, in[5].frame);
    EXPECT_EQ(0.1, in[5].reading.x);
    EXPECT_EQ(-1e-300, in[5].reading.y);
    EXPECT_EQ(12.345678901234567, in[5].reading.timestamp);
    EXPECT_TRUE(in[10].pressed);
    EXPECT_EQ(0.25, in[11].dt);
}

TEST(Recording, ABadOrCutFileIsRefusedNamingTheLine) {
    const std::string head = "tavrilo-candy recording 1\nseed 7\nscreen 540 960\ninputs\n";
    struct Case {
        std::string text;
        std::string expected;  // the error starts with this
    };
    const Case cases[] = {
        {"", "line 0: an empty file"},
        {"hello\n", "line 1: not a recording"},
        {"tavrilo-candy recording 2\n", "line 1: recording version 2"},
        {"tavrilo-candy recording 1\nseed x\n", "line 2: seed takes"},
        {"tavrilo-candy recording 1\nseed 7\nscreen 0 960\n", "line 3: screen takes"},
        {"tavrilo-candy recording 1\nseed 7\ninputs\n", "line 3: the seed and screen"},
        {"tavrilo-candy recording 1\nseed 7\nscreen 540 960\nsetting Gun int many\n", "line 4: an int setting"},
        {"tavrilo-candy recording 1\nseed 7\nscreen 540 960\nsetting K string \"open\n", "line 4: a quoted string"},
        {"tavrilo-candy recording 1\nseed 7\nscreen 540 960\n", "line 3: the file ends before its inputs"},
        {head + "0 step 0.016\n", "line 5: the file ends without its end line"},
        {head + "0 step 0.016\n1 touch began 1 10", "line 6: touch takes"},
        {head + "0 step 0.016\n0 key back down\n", "line 6: frame 0 out of order"},
        {head + "2 step 0.016\n", "line 5: frame 2 out of order"},
        {head + "0 touch began 1 nan 3\n", "line 5: touch takes"},
        {head + "0 touch sideways 1 2 3\n", "line 5: a touch phase"},
        {head + "0 key escape down\n", "line 5: unknown key"},
        {head + "0 tilt 1 2 3\n", "line 5: tilt takes"},
        {head + "0 step -1\n", "line 5: a step takes"},
        {head + "0 jump\n", "line 5: unknown input"},
        {head + "0 step 0.016\nend 2\n", "line 6: end says 2"},
        {head + "end 0\n0 step 0.016\n", "line 6: nothing may follow"},
        // Data only: no option may name a path, an output file or the data folder, or any flag
        // that is not one a recording carries.
        {"tavrilo-candy recording 1\noption --data-dir \"/home/player/.local/share/tavrilo-candy\"\n",
         "line 2: --data-dir is not an option a recording carries"},
        {"tavrilo-candy recording 1\noption --record \"/home/player/notes.txt\"\n", "line 2: --record is not"},
        {"tavrilo-candy recording 1\noption --script \"/etc/passwd\"\n", "line 2: --script is not"},
        {"tavrilo-candy recording 1\noption --media-dir \"/tmp\"\n", "line 2: --media-dir is not"},
        {"tavrilo-candy recording 1\noption --replay x\n", "line 2: --replay is not"},
        {"tavrilo-candy recording 1\noption --autoplay\n", "line 2: option takes --NAME and its value"},
        {"tavrilo-candy recording 1\noption --ads maybe\n", "line 2: --ads takes test or none"},
        {"tavrilo-candy recording 1\noption --ad-list-url \"file:///etc/passwd\"\n", "line 2: --ad-list-url takes an http"},
        // Bounded values: steps within the real clock's clamp, points and readings of sane size.
        {head + "0 step 10000\n", "line 5: a step takes DT seconds, from 0 to 0.25"},
        {head + "0 step 3.5e38\n", "line 5: a step takes"},
        {head + "0 step 0.2500001\n", "line 5: a step takes"},
        {head + "0 step nan\n", "line 5: a step takes"},
        {head + "0 touch began 1 1e7 3\n", "line 5: touch takes"},
        {head + "0 touch began 1 inf 3\n", "line 5: touch takes"},
        {head + "0 touch began 99999999999 1 3\n", "line 5: touch takes"},
        {head + "0 tilt 1000 0 -1 1\n", "line 5: tilt takes"},
        {head + "0 tilt 0 0 -1 -1\n", "line 5: tilt takes"},
        {head + "0 tilt 0 0 -1 1e300\n", "line 5: tilt takes"},
        {head + "0 step 0x1p-4\n", "line 5: a step takes"},
        {"tavrilo-candy recording 1\nseed 7\nscreen 16384 16384\n", "line 3: screen takes"},
        {"tavrilo-candy recording 1\nseed 18446744073709551615\n", "line 2: seed takes"},
        {"tavrilo-candy recording 1\nsetting Gun int 2147483648\n", "line 2: an int setting"},
        {"tavrilo-candy recording 1\n" + std::string((1 << 20) + 1, 'x') + "\n", "line 2: longer than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        host::Recording rec;
        std::string error;
        EXPECT_FALSE(host::parseRecording(c.text, rec, error)) << c.text;
        EXPECT_EQ(0u, error.rfind(c.expected, 0)) << "got: " << error << "\nfor: " << c.text;
    }
    host::Recording rec;
    std::string error;
    EXPECT_TRUE(host::parseRecording(head + "\n0 step 0.016\n1 pause\nend 1\n", rec, error)) << error;
}

// A session recorded through the host core holds what the game received, in order.
TEST_F(HostSession, ARecordedSessionHoldsTheHeadAndEveryInputInOrder) {
    const std::string path = data_.file("session.txt");
    std::string error;
    ASSERT_TRUE(host_->record(path, error)) << error;
    ASSERT_TRUE(launch());
    frames(3.5);
    tap(eng::Vec2(20, 30));
    host_->pause();
    host_->resume();
    host_->key(eng::KeyCode::Back, true);
    host_->key(eng::KeyCode::Back, false);
    frames(0.5);
    host_.reset();  // closes the file with its end line

    host::Recording rec;
    ASSERT_TRUE(host::parseRecording(readAll(path), rec, error)) << error;
    EXPECT_EQ(3u, rec.seed);
    EXPECT_EQ(eng::Size(640, 1136), rec.screen);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ((Pairs{{"--ad-config-url", "http://127.0.0.1:9/c.xml"},
                     {"--ad-list-url", "http://127.0.0.1:9/l.xml"},
                     {"--ads", "none"}}),
              rec.options);
    EXPECT_EQ(240, rec.frames);
    using Kind = host::RecordedInput::Kind;
    std::vector<Kind> seen;
    for (const host::RecordedInput& in : rec.inputs) {
        if (in.kind != Kind::Step) seen.push_back(in.kind);
    }
    EXPECT_EQ((std::vector<Kind>{Kind::Touch, Kind::Touch, Kind::Pause, Kind::Resume, Kind::Key, Kind::Key}), seen);
}

// ---- the default window ---------------------------------------------------------------------

TEST(DefaultWindow, IsTheLargestOfItsShapeThatFitsFramedOnTheScreen) {
    using desktop::ScreenRect;
    using desktop::WindowBorders;
    struct Case {
        ScreenRect usable;
        WindowBorders borders;
        ScreenRect expected;
    };
    const Case cases[] = {
        {{0, 0, 1366, 768}, {20, 1, 5, 1}, {476, 23, 414, 736}},    // a laptop, title bar and frame
        {{0, 0, 1366, 768}, {}, {467, 0, 432, 768}},                // no window manager
        {{0, 27, 1366, 741}, {37, 0, 0, 0}, {485, 64, 396, 704}},   // a top panel and a tall title bar
        {{0, 0, 1920, 1080}, {30, 2, 2, 2}, {690, 74, 540, 960}},   // room to spare: 540 x 960, centred
        {{1920, 0, 1280, 1024}, {}, {2290, 32, 540, 960}},          // a second display
        {{0, 0, 300, 2000}, {}, {1, 736, 297, 528}},                // narrow: the width decides
        {{0, 0, 5, 5}, {}, {0, 0, 9, 16}},                          // never smaller than one step
    };
    for (const Case& c : cases) {
        const ScreenRect got = desktop::fitDefaultWindow(c.usable, c.borders);
        EXPECT_TRUE(got == c.expected) << c.usable.w << "x" << c.usable.h << ": got " << got.x << "," << got.y << " "
                                       << got.w << "x" << got.h;
        EXPECT_EQ(got.w * 16, got.h * 9);
    }
}

}  // namespace
