// The page's own rules that need no browser: sounds on their way (web/StreamedAudio.h), the
// drawing buffer's cap (web/CanvasSize.h) and which query strings play on a temporary store
// (web/TestMode.h, through the real query parser).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "web/CanvasSize.h"
#include "web/QueryOptions.h"
#include "web/StreamedAudio.h"
#include "web/TestMode.h"

namespace {

using eng::AudioState;

// The real back end's side: the silent back end's bookkeeping, and a note of every call.
class Spy final : public eng::AudioBackend {
public:
    explicit Spy(std::vector<std::string>& log) : log_(log), inner_(eng::makeSilentAudioBackend()) {}
    void preload(const std::string& p) override { log_.push_back("preload " + p); }
    int play(const std::string& p, bool loop, float v) override {
        const int id = inner_->play(p, loop, v);
        log_.push_back("play " + p + (loop ? " loop " : " once ") + std::to_string(int(v * 10)));
        return id;
    }
    void stop(int id) override { inner_->stop(id); }
    void pause(int id) override { log_.push_back("pause"); inner_->pause(id); }
    void resume(int id) override { inner_->resume(id); }
    void setVolume(int id, float v) override { inner_->setVolume(id, v); }
    AudioState getState(int id) override { return inner_->getState(id); }
    void stopAll() override { inner_->stopAll(); }
    void pauseAll() override { inner_->pauseAll(); }
    void resumeAll() override { inner_->resumeAll(); }
    void update(float dt) override { inner_->update(dt); }

private:
    std::vector<std::string>& log_;
    std::unique_ptr<eng::AudioBackend> inner_;
};

struct Streamed {
    std::vector<std::string> log, wanted;
    web::StreamedAudio audio{std::make_unique<Spy>(log), [this](const std::string& p) { wanted.push_back(p); }};
    Streamed() {
        for (const char* p : {"/m/a.mp3", "/m/b.mp3", "/m/fx.mp3"}) audio.expect(p);
    }
};

TEST(StreamedAudio, ALoopOnItsWayStartsWhenItArrivesWithItsVolumeAndPause) {
    Streamed s;
    const int id = s.audio.play("/m/a.mp3", true, 0.5f);
    ASSERT_GE(id, 0);
    EXPECT_EQ(s.audio.getState(id), AudioState::Initialising) << "loading: not playing";
    EXPECT_EQ(s.wanted, std::vector<std::string>{"/m/a.mp3"});
    s.audio.setVolume(id, 1.0f);
    s.audio.pauseAll();  // the tab was hidden meanwhile
    EXPECT_TRUE(s.log.empty());
    s.audio.arrived("/m/a.mp3");
    EXPECT_EQ(s.log, (std::vector<std::string>{"play /m/a.mp3 loop 10", "pause"}));
    EXPECT_EQ(s.audio.getState(id), AudioState::Paused) << "the same id, now the real play";
    s.audio.resumeAll();
    EXPECT_EQ(s.audio.getState(id), AudioState::Playing);
    s.audio.stop(id);
    EXPECT_EQ(s.audio.getState(id), AudioState::Stopped);
}

TEST(StreamedAudio, ALoopStoppedOrReplacedBeforeItArrivesNeverStarts) {
    struct Case {
        const char* what;
        void (*before)(web::StreamedAudio&, int id);
        std::vector<std::string> played;  // once both files arrive
    };
    const Case cases[] = {
        {"stopped", [](web::StreamedAudio& a, int id) { a.stop(id); }, {}},
        {"everything stopped", [](web::StreamedAudio& a, int) { a.stopAll(); }, {}},
        {"another loop on its way", [](web::StreamedAudio& a, int) { a.play("/m/b.mp3", true, 1); },
         {"play /m/b.mp3 loop 10"}},
        {"a loop that is there", [](web::StreamedAudio& a, int) { a.play("/m/here.mp3", true, 1); },
         {"play /m/here.mp3 loop 10"}},
    };
    for (const Case& c : cases) {
        Streamed s;
        const int id = s.audio.play("/m/a.mp3", true, 1);
        c.before(s.audio, id);
        s.audio.arrived("/m/a.mp3");
        s.audio.arrived("/m/b.mp3");
        EXPECT_EQ(s.log, c.played) << c.what;
        EXPECT_EQ(s.audio.getState(id), AudioState::Stopped) << c.what;
    }
}

TEST(StreamedAudio, EffectsOnTheirWayAreSilentAndPreloadWhenTheyArrive) {
    Streamed s;
    s.audio.preload("/m/fx.mp3");
    s.audio.preload("/m/here.mp3");
    EXPECT_EQ(s.audio.play("/m/fx.mp3", false, 1), -1) << "not heard, no error";
    EXPECT_EQ(s.log, std::vector<std::string>{"preload /m/here.mp3"});
    s.audio.arrived("/m/fx.mp3");
    EXPECT_EQ(s.log.back(), "preload /m/fx.mp3");
    const int id = s.audio.play("/m/fx.mp3", false, 1);
    EXPECT_GE(id, 0);
    EXPECT_EQ(s.audio.getState(id), AudioState::Playing);
    EXPECT_TRUE(s.wanted.empty()) << "only loops are asked for";
    // Ids of ended plays are let go of; they then read as stopped.
    for (int frame = 0; frame < 200; ++frame) s.audio.update(1 / 60.0f);
    EXPECT_EQ(s.audio.getState(id), AudioState::Stopped);
}

TEST(CanvasSize, TheDevicesPixelsUpToTwiceTheDesignCanvas) {
    const eng::Size design(640, 1136);
    const double cap = web::kMaxBackingPixelsPerDesignPixel * 640 * 1136;
    struct Case {
        eng::Size css;
        double ratio;
        int width, height;  // 0: only the cap is checked
    };
    const Case cases[] = {
        {{390, 844}, 1, 390, 844},      // a phone's viewport at 1x: the device's own pixels
        {{360, 640}, 2, 720, 1280},     // under the cap
        {{390, 844}, 3, 0, 0},          // 3.0 Mpx asked: capped, same shape
        {{1920, 1080}, 1, 1920, 1080},  // past the cap at 1x: never below a pixel per CSS pixel
        {{800, 600}, 2, 0, 0},          // a desktop window at 2x: capped
        {{200, 300}, 0, 200, 300},      // a ratio the browser got wrong counts as 1
        {{200, 300}, -1, 200, 300},
        {{0, 0}, 2, 2, 2},              // a collapsed viewport: at least a pixel
    };
    for (const Case& c : cases) {
        const web::Backing b = web::backingSize(c.css, c.ratio, design);
        const std::string what = std::to_string(int(c.css.width)) + "x" + std::to_string(int(c.css.height)) + "@" +
                                 std::to_string(c.ratio);
        if (c.width) {
            EXPECT_EQ(b.width, c.width) << what;
            EXPECT_EQ(b.height, c.height) << what;
            continue;
        }
        EXPECT_LE(double(b.width) * b.height, cap * 1.01) << what;
        EXPECT_GT(double(b.width) * b.height, cap * 0.98) << what << ": no smaller than the cap";
        EXPECT_NEAR(double(b.width) / b.height, c.css.width / c.css.height, 0.01) << what;
        EXPECT_GE(b.width, int(c.css.width)) << what << ": never below a pixel per CSS pixel";
    }
}

TEST(CanvasSize, WithoutWebGlTheDevicesPixelsUpToOnePerDesignPoint) {
    using Policy = eng::ResolutionPolicy;
    const eng::Size design(640, 1136);
    struct Case {
        eng::Size css;
        double ratio;
        Policy policy;  // as the game fits its canvas to this shape
        int width, height;
    };
    const Case cases[] = {
        {{390, 844}, 3, Policy::FixedHeight, 525, 1136},    // a phone at 3x: the canvas's own height
        {{390, 844}, 2, Policy::FixedHeight, 525, 1136},
        {{390, 844}, 1, Policy::FixedHeight, 390, 844},     // fewer device pixels than points: all of them
        {{360, 640}, 2, Policy::FixedHeight, 639, 1136},
        {{768, 1024}, 2, Policy::ShowAll, 852, 1136},       // a tablet: the canvas fits by its height
        {{1024, 768}, 2, Policy::ShowAll, 1515, 1136},      // turned: the canvas between bars
        {{1920, 1080}, 1, Policy::FixedHeight, 1920, 1080},
        {{2560, 1440}, 1, Policy::FixedHeight, 2020, 1136}, // below a pixel per CSS pixel: no detail lost
        {{390, 844}, 0, Policy::FixedHeight, 390, 844},     // a ratio the browser got wrong counts as 1
        {{390, 844}, std::nan(""), Policy::FixedHeight, 390, 844},
        {{0, 0}, 2, Policy::ShowAll, 2, 2},                 // a collapsed viewport: at least a pixel
    };
    for (const Case& c : cases) {
        const web::Backing b = web::softwareBackingSize(c.css, c.ratio, design, c.policy);
        const std::string what = std::to_string(int(c.css.width)) + "x" + std::to_string(int(c.css.height)) + "@" +
                                 std::to_string(c.ratio);
        EXPECT_EQ(b.width, c.width) << what;
        EXPECT_EQ(b.height, c.height) << what;
        // The game's view on a frame of that size: at most a pixel a point, and exactly one where
        // the device has the pixels, so pictures drawn at their own size are not stretched.
        eng::View view("t", eng::Size(float(b.width), float(b.height)));
        view.setDesignResolutionSize(design.width, design.height, c.policy);
        EXPECT_LE(view.getScale(), 1.0f) << what;
        if (c.ratio >= 2 && c.css.width > 0) {
            EXPECT_FLOAT_EQ(view.getScale(), 1.0f) << what;
        }
    }
}

TEST(TestMode, FlagsThatChangeWhatTheGameDoesPlayOnATemporaryStore) {
    struct Case {
        const char* query;
        bool temporary;
    };
    const Case cases[] = {
        {"", false},
        {"?event-log&seed=7&ads=none", false},
        {"?ads=test&fps=60", false},
        {"?autoplay", true},
        {"?autoplay=1", true},
        {"?ad-list-url=https%3A%2F%2Felsewhere%2Flist.xml", true},
        {"?ad-config-url=http://127.0.0.1:9/c.xml&event-log", true},
        {"?ad-list-url=", false},  // an empty value keeps the game's own address
        {"?autoplay=maybe", false}, // refused (warned about): no autoplay
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        const host::Options options = web::optionsFromQuery(c.query, warnings);
        EXPECT_EQ(web::playsOnTemporaryStore(options), c.temporary) << c.query;
    }
}

}  // namespace
