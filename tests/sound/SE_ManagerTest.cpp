// The sound manager over the real audio front end, with a back end that plays silently and
// records what reaches it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/base/Random.h"
#include "engine/storage/Settings.h"
#include "sound/SE_Manager.h"
#include "support/TempDir.h"

namespace {

// One recorded back-end call. Whole-player operations are logged too, as "stopAll", "pauseAll" and
// "resumeAll". A field that a call doesn't carry keeps its default, so a volume of -1 means that
// none was passed.
struct Call {
    std::string what;  // "preload", "play", "stop", "pause", "resume", "volume"
    std::string path;  // media path as it ends (e.g. "Sound/land.mp3"), for preload and play
    int id = 0;
    float volume = -1;
    bool loop = false;
};

// Forwards to the silent back end (so ids and states behave as in headless play) and records.
class RecordingBackend : public eng::AudioBackend {
public:
    // The log is borrowed, not owned: it must outlive this back end, which writes to it on almost
    // every call.
    explicit RecordingBackend(std::vector<Call>* log) : inner_(eng::makeSilentAudioBackend()), log_(log) {}
    void preload(const std::string& fullPath) override {
        log_->push_back(Call{"preload", mediaTail(fullPath), 0});
        inner_->preload(fullPath);
    }
    // Unlike the other calls, this one is forwarded before it is logged, because the id to record
    // exists only once the inner back end has returned it.
    int play(const std::string& fullPath, bool loop, float volume) override {
        int id = inner_->play(fullPath, loop, volume);
        log_->push_back({"play", mediaTail(fullPath), id, volume, loop});
        return id;
    }
    void stop(int id) override { log_->push_back({"stop", "", id}); inner_->stop(id); }
    void pause(int id) override { log_->push_back({"pause", "", id}); inner_->pause(id); }
    void resume(int id) override { log_->push_back({"resume", "", id}); inner_->resume(id); }
    void setVolume(int id, float volume) override {
        log_->push_back({"volume", "", id, volume});
        inner_->setVolume(id, volume);
    }
    // State queries and frame updates are forwarded without a log entry, so a test can ask what is
    // playing, or advance time, without disturbing the exact call lists it compares.
    eng::AudioState getState(int id) override { return inner_->getState(id); }
    void stopAll() override { log_->push_back(Call{"stopAll", "", 0}); inner_->stopAll(); }
    void pauseAll() override { log_->push_back(Call{"pauseAll", "", 0}); inner_->pauseAll(); }
    void resumeAll() override { log_->push_back(Call{"resumeAll", "", 0}); inner_->resumeAll(); }
    void update(float dt) override { inner_->update(dt); }

private:
    // Cuts the machine-dependent directory off: "/tmp/x/Sound/land.mp3" becomes "Sound/land.mp3".
    // The search runs from the end, so a "Sound/" higher up in the directory doesn't matter. A
    // path without that part is kept whole.
    static std::string mediaTail(const std::string& full) {
        auto at = full.rfind("Sound/");
        return at == std::string::npos ? full : full.substr(at);
    }
    std::unique_ptr<eng::AudioBackend> inner_;
    std::vector<Call>* log_;
};

// Gives each test fresh settings, a new recorder and a reset manager. Both volumes start at 0, so
// sounds in a test that doesn't call preloadAllSound or a switch start at volume 0.
class SEManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Settings::open(dir_.path());
        eng::Audio::setBackend(std::make_unique<RecordingBackend>(&calls_));
        // The manager's state is process-wide; every case starts from the state of a new process.
        SE_Manager::id_BG_Music = SE_Manager::kNoPlay;
        SE_Manager::vol_BG = 0.0f;
        SE_Manager::vol_Effect = 0.0f;
        SE_Manager::v_Effect.clear();
    }
    // The recorder holds a pointer to calls_, and the audio front end outlives the fixture.
    // Putting a plain silent back end in its place here, before the members are destroyed, keeps
    // later audio calls from writing to a dead vector.
    void TearDown() override {
        eng::Audio::setBackend(eng::makeSilentAudioBackend());
        eng::Settings::close();
    }
    // Returns copies in the order they were logged, so a result stays valid after calls_ is
    // cleared.
    std::vector<Call> callsOf(const std::string& what) const {
        std::vector<Call> out;
        for (const Call& c : calls_) {
            if (c.what == what) out.push_back(c);
        }
        return out;
    }
    TempDir dir_;
    std::vector<Call> calls_;
};

TEST_F(SEManagerTest, PreloadsTheTenFilesInOrderAndAppliesTheSoundSwitch) {
    struct Case {
        const char* name;
        bool write;
        bool value;
        float volume;
    };
    const Case cases[] = {
        {"first launch: switch written on", true, true, 1.0f},
        {"switch off", true, false, 0.0f},
        {"switch never written", false, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own settings directory in place of the fixture's. The last case needs
        // this: "Sound" must really be absent there, not left over as the value written by the
        // case before.
        TempDir own;
        eng::Settings::open(own.path());
        if (c.write) eng::Settings::setBool("Sound", c.value);
        calls_.clear();
        SE_Manager::preloadAllSound();
        const std::vector<std::string> expected = {
            "Sound/bg_bamboo.mp3", "Sound/bg_country.mp3", "Sound/bg_night.mp3", "Sound/bg_sea.mp3",
            "Sound/bg_snow.mp3",   "Sound/button.mp3",     "Sound/bonus.mp3",    "Sound/dead_top.mp3",
            "Sound/dead_bottom.mp3", "Sound/land.mp3"};
        std::vector<std::string> preloaded;
        for (const Call& call : callsOf("preload")) preloaded.push_back(call.path);
        EXPECT_EQ(preloaded, expected);
        EXPECT_EQ(SE_Manager::vol_BG, c.volume);
        EXPECT_EQ(SE_Manager::vol_Effect, c.volume);

        // Music and effects start even with the switch off, at the switch's volume.
        SE_Manager::play_BG_MainGame();
        SE_Manager::playSoundLand();
        auto plays = callsOf("play");
        // Music was started first, so plays[0] is the looping track and plays[1] the landing
        // effect. The size is asserted first because the lines below index both.
        ASSERT_EQ(plays.size(), 2u);
        EXPECT_TRUE(plays[0].loop);
        EXPECT_EQ(plays[0].volume, c.volume);
        EXPECT_FALSE(plays[1].loop);
        EXPECT_EQ(plays[1].volume, c.volume);
        // A track still playing would make the next case's play_BG_MainGame do nothing, leaving
        // one recorded play instead of two.
        SE_Manager::stopBackgroundMusic();
    }
}

TEST_F(SEManagerTest, MusicTrackFollowsTheRandomDraw) {
    const char* const tracks[] = {"Sound/bg_night.mp3", "Sound/bg_sea.mp3", "Sound/bg_country.mp3",
                                  "Sound/bg_bamboo.mp3", "Sound/bg_snow.mp3"};
    bool seen[5] = {};
    for (unsigned long long seed = 1; seed < 200; ++seed) {
        eng::Random::seed(seed);
        const int draw = eng::Random::rangeInclusive(0, 4);
        // Seeding again rewinds the generator, so the manager's own draw repeats the one just
        // taken. If draw was 2, the manager must pick tracks[2], bg_country. This holds only while
        // the manager makes the same 0 to 4 draw first; an extra draw before it would break the
        // match.
        eng::Random::seed(seed);
        calls_.clear();
        SE_Manager::play_BG_MainGame();
        auto plays = callsOf("play");
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(plays[0].path, tracks[draw]) << "draw " << draw;
        EXPECT_TRUE(plays[0].loop);
        seen[draw] = true;
        // Without the stop, the music from this seed would block the start for the next one.
        SE_Manager::stopBackgroundMusic();
    }
    // Guards against seeds that never reach some track, which would leave part of the table
    // untested.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(seen[i]) << "track " << i << " never drawn";
}

TEST_F(SEManagerTest, MusicKeepsPlayingUntilStoppedAndTheIdSurvivesTheStop) {
    EXPECT_FALSE(SE_Manager::isBackgroundMusicPlaying());  // asks about -99999
    SE_Manager::play_BG_MainGame();
    const int first = SE_Manager::id_BG_Music;
    EXPECT_NE(first, SE_Manager::kNoPlay);
    EXPECT_TRUE(SE_Manager::isBackgroundMusicPlaying());

    // While music plays, another start (even of another track) changes nothing.
    calls_.clear();
    SE_Manager::play_BG_MainGame();
    SE_Manager::customPlayBackgroundMusic("Sound/bg_snow.mp3", true);
    EXPECT_TRUE(callsOf("play").empty());
    EXPECT_EQ(SE_Manager::id_BG_Music, first);

    // Paused music does not count as playing.
    SE_Manager::pauseBackgroundMusic();
    EXPECT_FALSE(SE_Manager::isBackgroundMusicPlaying());
    SE_Manager::resumeBackgroundMusic();
    EXPECT_TRUE(SE_Manager::isBackgroundMusicPlaying());

    SE_Manager::stopBackgroundMusic();
    // The id is kept after the stop, so a valid-looking id_BG_Music doesn't mean that music is
    // playing; only the back end's state tells that.
    EXPECT_EQ(SE_Manager::id_BG_Music, first);
    EXPECT_FALSE(SE_Manager::isBackgroundMusicPlaying());
    SE_Manager::stopBackgroundMusic();  // a stopped id is passed on again, harmlessly

    calls_.clear();
    SE_Manager::play_BG_MainGame();
    ASSERT_EQ(callsOf("play").size(), 1u);
    EXPECT_NE(SE_Manager::id_BG_Music, first);
}

TEST_F(SEManagerTest, EffectIdsAreRememberedWhileTheyMayStillPlay) {
    // The last argument decides whether the id goes into v_Effect. Seven effects start below, but
    // the bonus started with false stays out, which leaves six.
    const int button = SE_Manager::customPlayEffect("Sound/button.mp3", false, true);
    const int unremembered = SE_Manager::customPlayEffect("Sound/bonus.mp3", false, false);
    SE_Manager::playSoundBonus();
    SE_Manager::playSoundDead_Top();
    SE_Manager::playSoundDead_Bottom();
    SE_Manager::playSoundLand();
    SE_Manager::playSoundButton();
    ASSERT_EQ(SE_Manager::v_Effect.size(), 6u) << "all six started in this frame still play";
    EXPECT_EQ(SE_Manager::v_Effect.front(), button);
    for (int id : SE_Manager::v_Effect) EXPECT_NE(id, unremembered);

    std::vector<std::string> paths;
    for (const Call& call : callsOf("play")) paths.push_back(call.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"Sound/button.mp3", "Sound/bonus.mp3", "Sound/bonus.mp3",
                                                "Sound/dead_top.mp3", "Sound/dead_bottom.mp3",
                                                "Sound/land.mp3", "Sound/button.mp3"}));

    // The effects (played once) have ended; until the next start volume and stop still walk
    // every remembered id, in order.
    eng::Audio::update(1.0f);
    // A copy, since the checks below compare the manager's list with what it held before the
    // volume and stop calls. The update alone has removed nothing from it.
    const std::vector<int> remembered = SE_Manager::v_Effect;
    calls_.clear();
    SE_Manager::setEffectsVolume(0.5f);
    SE_Manager::stopAllEffect();
    std::vector<int> volumeIds, stopIds;
    for (const Call& call : callsOf("volume")) {
        volumeIds.push_back(call.id);
        EXPECT_EQ(call.volume, 0.5f);
    }
    for (const Call& call : callsOf("stop")) stopIds.push_back(call.id);
    EXPECT_EQ(volumeIds, remembered);
    EXPECT_EQ(stopIds, remembered);
    EXPECT_EQ(SE_Manager::v_Effect, remembered);
    EXPECT_EQ(SE_Manager::vol_Effect, 0.5f);

    // The next remembered start drops them; a looping effect and a paused one stay through
    // frames and later starts, in the order they started.
    const int looping = SE_Manager::customPlayEffect("Sound/land.mp3", true, true);
    EXPECT_EQ(SE_Manager::v_Effect, std::vector<int>{looping});
    const int paused = SE_Manager::customPlayEffect("Sound/bonus.mp3", false, true);
    eng::Audio::pause(paused);
    SE_Manager::playSoundDead_Top();  // ends with the next frame
    for (int frame = 0; frame < 3; ++frame) eng::Audio::update(1.0f / 60);
    const int last = SE_Manager::customPlayEffect("Sound/button.mp3", false, true);
    // This start dropped the dead_top effect, which had ended during the three frames, while the
    // looping and the paused one were kept ahead of the new id.
    EXPECT_EQ(SE_Manager::v_Effect, (std::vector<int>{looping, paused, last}));

    // Over a long session the list stays as short as what plays at once.
    for (int i = 0; i < 10000; ++i) {
        SE_Manager::playSoundLand();
        eng::Audio::update(1.0f / 60);
    }
    // Three is the looping effect, the paused one and the latest landing. Each landing ends with
    // the update after it and is dropped when the next one starts.
    EXPECT_LE(SE_Manager::v_Effect.size(), 3u);
}

TEST_F(SEManagerTest, StopLastEffectStopsOnlyTheLastAndKeepsTheList) {
    SE_Manager::stopLastEffect();  // nothing remembered yet: nothing to stop
    EXPECT_TRUE(callsOf("stop").empty());

    SE_Manager::playSoundLand();
    SE_Manager::playSoundBonus();
    const std::vector<int> remembered = SE_Manager::v_Effect;
    calls_.clear();
    // The last effect is the newest remembered id, here the bonus. Its id stays in the list after
    // the stop.
    SE_Manager::stopLastEffect();
    auto stops = callsOf("stop");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].id, remembered.back());
    EXPECT_EQ(SE_Manager::v_Effect, remembered);
}

TEST_F(SEManagerTest, SwitchesAndWholePlayerOperations) {
    SE_Manager::play_BG_MainGame();
    SE_Manager::playSoundLand();
    const int music = SE_Manager::id_BG_Music;
    const int effect = SE_Manager::v_Effect.back();

    calls_.clear();
    // Each switch stores its volume and also applies it at once to what is already playing: one
    // volume call for the music, then one for the single remembered effect.
    SE_Manager::enableBGM(true);
    SE_Manager::enableEffect(false);
    EXPECT_EQ(SE_Manager::vol_BG, 1.0f);
    EXPECT_EQ(SE_Manager::vol_Effect, 0.0f);
    auto volumes = callsOf("volume");
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0].id, music);
    EXPECT_EQ(volumes[0].volume, 1.0f);
    EXPECT_EQ(volumes[1].id, effect);
    EXPECT_EQ(volumes[1].volume, 0.0f);

    // New starts use the stored volumes.
    calls_.clear();
    SE_Manager::playSoundButton();
    // An effect switched off is still started, at volume 0, rather than skipped.
    EXPECT_EQ(callsOf("play").at(0).volume, 0.0f);

    calls_.clear();
    SE_Manager::pauseAllSound();
    EXPECT_FALSE(SE_Manager::isBackgroundMusicPlaying());
    SE_Manager::resumeAllSound();
    EXPECT_TRUE(SE_Manager::isBackgroundMusicPlaying());
    SE_Manager::stopAllSound();
    EXPECT_FALSE(SE_Manager::isBackgroundMusicPlaying());
    std::vector<std::string> kinds;
    for (const Call& call : calls_) kinds.push_back(call.what);
    // Each operation reaches the back end as one call for the whole player, not one per id. The
    // state checks in between leave no trace in the log.
    EXPECT_EQ(kinds, (std::vector<std::string>{"pauseAll", "resumeAll", "stopAll"}));

    calls_.clear();
    // Everything has already been stopped, yet the id is still passed on: the manager doesn't
    // check whether the effect is playing.
    SE_Manager::stopEffect(effect);
    ASSERT_EQ(callsOf("stop").size(), 1u);
    EXPECT_EQ(callsOf("stop")[0].id, effect);
}

}  // namespace
