// The host core as every host drives it: the player's pause beside the system's background, the
// pause panel taking touches, recordings written and read back (and refused when broken), and
// the default window's size on a screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/Window.h"
#include "support/TestPaths.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/platform/Application.h"
#include "engine/scene/Director.h"
#include "host/HostCore.h"
#include "host/Recording.h"
#include "sound/SE_Manager.h"
#include "support/TempDir.h"

namespace {

using Phase = eng::EventDispatcher::TouchPhase;

// The game launched through the host core as the headless runner launches it, stepped by hand.
class HostSession : public ::testing::Test {
protected:
    void SetUp() override {
        SE_Manager::stopAllSound();
        eng::EventLog::setSink([this](const std::string& line) { events_.push_back(line); });
        eng::Device::setMessageBoxHandler([](const std::string&, const std::string&) {});
        eng::Device::setOpenURLHandler([](const std::string&) { return true; });
        host::Options options;
        options.headless = true;
        options.dataDir = data_.path();
        options.mediaDir = std::string(TC_SOURCE_DIR) + "/media";  // whatever the default rule finds
        options.seedGiven = true;
        options.seed = 3;
        options.adConfigUrl = "http://127.0.0.1:9/c.xml";
        options.adListUrl = "http://127.0.0.1:9/l.xml";
        host_ = std::make_unique<host::HostCore>(options);
    }
    void TearDown() override {
        eng::Director::reset();
        host_.reset();
        eng::EventLog::setSink(nullptr);
        eng::Device::setMessageBoxHandler(nullptr);
        eng::Device::setOpenURLHandler(nullptr);
    }

    void launchToTheMenu() {
        ASSERT_TRUE(host_->launch(eng::Size(640, 1136)));
        frames(3.5);
        ASSERT_TRUE(sawEvent("scene Scene_MainMenu"));
    }
    void frames(double seconds) {
        for (int i = 0; i < int(std::lround(seconds * 60)); ++i) host_->frame(1.0 / 60);
    }
    double gameTime() const { return eng::Director::getInstance()->getTotalTime(); }
    bool sawEvent(const std::string& body) const {
        for (const std::string& e : events_) {
            if (e.size() > body.size() && e.compare(e.size() - body.size(), body.size(), body) == 0) return true;
        }
        return false;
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

// ---- recordings -----------------------------------------------------------------------------

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Recording, ReadsBackExactlyWhatWasWritten) {
    TempDir dir;
    const std::string path = dir.file("session.txt");
    const std::string awkward = std::string("quote \" backslash \\ line\nbreak tab\t nul ") + '\0' + " end \xc3\xa9";
    {
        host::Recorder r;
        std::string error;
        ASSERT_TRUE(r.open(path, error)) << error;
        r.begin(1234567890123ULL, eng::Size(414, 736),
                {{"--ad-list-url", "http://127.0.0.1:9/a b\"c"}, {"--some-switch"}},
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
    EXPECT_EQ((std::vector<std::string>{"--ad-list-url", "http://127.0.0.1:9/a b\"c", "--some-switch"}), rec.options);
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
    ASSERT_TRUE(host_->launch(eng::Size(640, 1136)));
    frames(3.5);
    tap(eng::Vec2(20, 30));
    host_->pause();
    host_->resume();
    host_->key(eng::KeyCode::Back, true);
    host_->key(eng::KeyCode::Back, false);
    frames(0.5);
    eng::Director::reset();
    host_.reset();  // closes the file with its end line

    host::Recording rec;
    ASSERT_TRUE(host::parseRecording(readAll(path), rec, error)) << error;
    EXPECT_EQ(3u, rec.seed);
    EXPECT_EQ(eng::Size(640, 1136), rec.screen);
    EXPECT_EQ((std::vector<std::string>{"--ad-config-url", "http://127.0.0.1:9/c.xml", "--ad-list-url",
                                        "http://127.0.0.1:9/l.xml", "--ads", "none"}),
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
