// The audio facade, and the play-id contract checked against both back ends: the silent one and
// SDL_mixer on SDL's dummy audio driver, playing WAV files written by the test.
#include "engine/audio/Audio.h"
#include "engine/audio/SdlMixerAudio.h"

#include "engine/assets/Files.h"
#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <SDL_mixer.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using eng::AudioBackend;
using eng::AudioState;

namespace {

// 16-bit mono PCM WAV with a quiet sine tone.
void writeWav(const fs::path& path, double seconds, int rate = 8000) {
    // The fraction of a frame is cut off. At 8000 Hz a 0.05 s sound has 400 frames and 800 bytes
    // of data, a 30 s one 240000 frames and 480000 bytes.
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    const uint32_t dataBytes = frames * 2;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // WAV numbers are stored low byte first. Writing them byte by byte gives that order whatever
    // the machine's own is.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](uint16_t v) {
        out.put(static_cast<char>(v & 0xff));
        out.put(static_cast<char>(v >> 8));
    };
    out.write("RIFF", 4);
    // The RIFF size counts what follows this field: 36 more header bytes and the samples, so 836
    // for 800 bytes of data.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    // The length of the format block for plain PCM, that is the six fields written next.
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<uint32_t>(rate));
    // Bytes per second: one channel of two bytes per frame, so 16000 at 8000 Hz. The next two
    // fields are the bytes per frame and the bits per sample, and all three must agree with the
    // mono 16-bit data.
    u32(static_cast<uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (uint32_t i = 0; i < frames; ++i) {
        double s = std::sin(2.0 * M_PI * 440.0 * i / rate) * 2000.0;
        // The step through int16_t matters: converting a negative double straight to an unsigned
        // type is undefined, while signed to unsigned keeps the bit pattern. A sample of -2000 is
        // written as 0xF830.
        u16(static_cast<uint16_t>(static_cast<int16_t>(s)));
    }
}

// Whether this process still holds path open (Windows: a file held open cannot be removed).
bool heldOpen(const fs::path& path) {
#ifdef _WIN32
    std::error_code ec;
    const fs::path moved = path.string() + ".moved";
    // Renaming is the probe, since an open file normally refuses it here. A rename that works is
    // undone at once, so the caller finds the file under its old name.
    if (fs::rename(path, moved, ec); ec) return true;
    fs::rename(moved, path, ec);
    return false;
#else
    std::error_code ec;
    // Each entry here is a link to what one of the process's descriptors refers to. If the
    // directory cannot be opened, the error overload gives an empty range and the answer is false.
    for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        // Compares the files themselves and not their names. Descriptors that are no files, such
        // as pipes and sockets, set the error code and compare as false instead of throwing.
        if (fs::equivalent(fs::read_symlink(fd.path(), linkError), path, linkError)) return true;
    }
    return false;
#endif
}

// Returns an empty path when the directory cannot be made. A TMPDIR that is set but empty counts
// as unset.
fs::path makeTempDir(const char* name) {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/" + name + "-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, zero-terminated copy of
    // the template.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    return mkdtemp(buf.data()) ? fs::path(buf.data()) : fs::path();
}

// Sound files shared by every test of this program; removed at exit.
struct SoundFiles {
    fs::path dir;
    std::string longTone;   // 30 s: never ends by itself during a test
    std::string longTone2;  // another file, for a second music track
    std::string blip;       // 50 ms
    std::string notAudio;

    // The members receive their full paths first, because the writes below use them.
    SoundFiles() {
        dir = makeTempDir("audio-test");
        longTone = (dir / "long.wav").string();
        longTone2 = (dir / "long2.wav").string();
        blip = (dir / "blip.wav").string();
        notAudio = (dir / "junk.wav").string();
        writeWav(longTone, 30.0);
        writeWav(longTone2, 30.0);
        writeWav(blip, 0.05);
        // The name ends in .wav like the others, so a player can reject this file only by its
        // content.
        std::ofstream(notAudio) << "this is not a sound";
    }
    ~SoundFiles() {
        // The error overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const SoundFiles& sounds() {
    // Made on the first call, so a run of tests that need no sounds writes no files. Later calls
    // share the same directory, and the destructor removes it when the program ends.
    static SoundFiles files;
    return files;
}

std::unique_ptr<AudioBackend> makeMixer() {
    // ctest sets the dummy driver; keep a direct run of the binary off the real sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // May return null, when no device opens or while another instance is alive, so each caller
    // checks the result or expects null.
    return eng::makeSdlMixerAudioBackend();
}

// ---- the contract both back ends keep -------------------------------------------------------

struct BackendKind {
    // Becomes the last part of the test's name, where gtest accepts only letters, digits and
    // underscores.
    const char* name;
    // Called once per test, so no play or pause is carried from one test into the next.
    std::function<std::unique_ptr<AudioBackend>()> make;
};

class BackendContract : public ::testing::TestWithParam<BackendKind> {
protected:
    void SetUp() override {
        backend_ = GetParam().make();
        // Skipping in SetUp keeps the body from running, which is why the tests below use backend_
        // without a null check.
        if (!backend_) GTEST_SKIP() << "no audio device could be opened on this machine";
    }
    // Destroyed with the fixture after each test. The mixer kind depends on that, because its
    // factory returns null while an earlier instance is alive.
    std::unique_ptr<AudioBackend> backend_;
};

TEST_P(BackendContract, PlaysGetDistinctIdsAndStopEndsThem) {
    const auto& s = sounds();
    backend_->preload(s.blip);
    int music = backend_->play(s.longTone, true, 1.0f);
    // The same file as the music on purpose: an id stands for one play and not for a file. The
    // other effect has volume 0 and must still count as playing.
    int effectA = backend_->play(s.longTone, false, 0.5f);
    int effectB = backend_->play(s.longTone2, false, 0.0f);
    // A set drops duplicates, so three entries prove three different ids.
    const std::set<int> ids = {music, effectA, effectB};
    ASSERT_EQ(ids.size(), 3u);
    for (int id : ids) {
        EXPECT_GE(id, 0);
        EXPECT_EQ(backend_->getState(id), AudioState::Playing) << id;
    }
    backend_->stop(effectA);
    // The contract asks only that a stopped play no longer reports Playing; it does not fix which
    // other state it reports.
    EXPECT_NE(backend_->getState(effectA), AudioState::Playing);
    EXPECT_EQ(backend_->getState(effectB), AudioState::Playing);
    backend_->stop(music);
    EXPECT_NE(backend_->getState(music), AudioState::Playing);
    EXPECT_EQ(backend_->getState(effectB), AudioState::Playing);
    backend_->stopAll();
    EXPECT_NE(backend_->getState(effectB), AudioState::Playing);
}

TEST_P(BackendContract, PauseAndResumeOneLoopOrOnce) {
    const auto& s = sounds();
    // Both ways are needed because the mixer back end keeps them apart: a looped play is its
    // music, a single one takes an effect channel.
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop ? "loop" : "once");
        // Played once and not looped, since a second loop would replace the first one in the mixer
        // and end it.
        int other = backend_->play(s.longTone2, false, 1.0f);
        int id = backend_->play(s.longTone, loop, 1.0f);
        ASSERT_GE(id, 0);
        backend_->pause(id);
        EXPECT_EQ(backend_->getState(id), AudioState::Paused);
        EXPECT_EQ(backend_->getState(other), AudioState::Playing) << "pause touched another play";
        // In the silent back end an update ends every single play that is running, so the other
        // play is checked before this line and not after it.
        backend_->update(1.0f / 60);  // a paused play does not end on its own
        EXPECT_EQ(backend_->getState(id), AudioState::Paused);
        backend_->resume(id);
        EXPECT_EQ(backend_->getState(id), AudioState::Playing);
        // A play stopped while paused leaves nothing paused behind for the next one.
        backend_->pause(id);
        backend_->stop(id);
        EXPECT_NE(backend_->getState(id), AudioState::Paused);
        int next = backend_->play(s.longTone, loop, 1.0f);
        EXPECT_EQ(backend_->getState(next), AudioState::Playing);
        // Ends the other and the next play too, so the second round starts with nothing playing.
        backend_->stopAll();
    }
}

TEST_P(BackendContract, PauseAllAndResumeAllReachEveryPlay) {
    const auto& s = sounds();
    int music = backend_->play(s.longTone, true, 1.0f);
    int effect = backend_->play(s.longTone2, false, 1.0f);
    backend_->pauseAll();
    EXPECT_EQ(backend_->getState(music), AudioState::Paused);
    EXPECT_EQ(backend_->getState(effect), AudioState::Paused);
    // Both plays are paused here. The silent back end would otherwise end the effect on this
    // update and resumeAll would have nothing to bring back.
    backend_->update(1.0f / 60);
    // Started while everything is paused: it plays (and resumeAll leaves it playing).
    int late = backend_->play(s.longTone, false, 1.0f);
    EXPECT_EQ(backend_->getState(late), AudioState::Playing);
    // No update runs between starting the late play and the checks below, so the silent back end
    // still has it playing.
    backend_->resumeAll();
    EXPECT_EQ(backend_->getState(music), AudioState::Playing);
    EXPECT_EQ(backend_->getState(effect), AudioState::Playing);
    EXPECT_EQ(backend_->getState(late), AudioState::Playing);
    backend_->stopAll();
    EXPECT_NE(backend_->getState(music), AudioState::Playing);
    EXPECT_NE(backend_->getState(effect), AudioState::Playing);
}

// Ids that name no current play change nothing and never report playing; in particular an id
// of a stopped play must not reach a later play that reuses its channel.
TEST_P(BackendContract, StaleAndForeignIdsAreIgnored) {
    const auto& s = sounds();
    int stoppedOnce = backend_->play(s.longTone, false, 1.0f);
    backend_->stop(stoppedOnce);
    // Stops a loop as well as a single play, so that both kinds of stale id are tried against both
    // kinds of live play.
    int stoppedLoop = backend_->play(s.longTone2, true, 1.0f);
    backend_->stop(stoppedLoop);
    // These two are started after the stops, so they reuse what the stopped plays held.
    int music = backend_->play(s.longTone, true, 1.0f);
    int effect = backend_->play(s.longTone2, false, 1.0f);
    ASSERT_GE(music, 0);
    ASSERT_GE(effect, 0);

    // Mixes the two ids that were really in use with numbers no play was started under here, from
    // far below zero to the largest int.
    const int stale[] = {-99999, -1, stoppedOnce, stoppedLoop, 1 << 20, 63, 64,
                         std::numeric_limits<int>::max()};
    for (int id : stale) {
        SCOPED_TRACE(id);
        // The fixed numbers could coincide with an id the back end has just handed out. Acting on
        // that one would rightly change a live play.
        if (id == music || id == effect) continue;  // a live id cannot be stale
        // Pausing comes before the first group of checks and stopping before the second. A stale
        // id that reached a live play would therefore show up right after the call that did it.
        backend_->pause(id);
        backend_->setVolume(id, 0.0f);
        EXPECT_NE(backend_->getState(id), AudioState::Playing);
        EXPECT_EQ(backend_->getState(music), AudioState::Playing);
        EXPECT_EQ(backend_->getState(effect), AudioState::Playing);
        backend_->resume(id);
        backend_->stop(id);
        EXPECT_EQ(backend_->getState(music), AudioState::Playing);
        EXPECT_EQ(backend_->getState(effect), AudioState::Playing);
    }
    // An id far below zero must report Error. The stopped ids above are held only to not being
    // Playing.
    EXPECT_EQ(backend_->getState(-99999), AudioState::Error);
    backend_->stopAll();
}

TEST_P(BackendContract, LoopKeepsPlayingAcrossFrames) {
    int music = backend_->play(sounds().longTone, true, 1.0f);
    // Two seconds of game time in 120 updates. A single play in the silent back end would be over
    // after the first of them.
    for (int frame = 0; frame < 120; ++frame) backend_->update(1.0f / 60);
    EXPECT_EQ(backend_->getState(music), AudioState::Playing);
    backend_->stopAll();
}

// Runs every contract test once per back end, with names ending in /silent and /sdl_mixer. A
// further back end joins the contract by one more entry here.
INSTANTIATE_TEST_SUITE_P(Audio, BackendContract,
                         ::testing::Values(BackendKind{"silent", eng::makeSilentAudioBackend},
                                           BackendKind{"sdl_mixer", makeMixer}),
                         [](const ::testing::TestParamInfo<BackendKind>& info) {
                             return std::string(info.param.name);
                         });

// ---- the silent back end ----------------------------------------------------------------------

TEST(SilentAudio, PlayOnceIsPlayingForItsFrameOnly) {
    auto backend = eng::makeSilentAudioBackend();
    // The test writes no file under these names; the silent back end hands out an id for them all
    // the same.
    int once = backend->play("Sound/land.mp3", false, 1.0f);
    int pausedOnce = backend->play("Sound/bonus.mp3", false, 1.0f);
    // Paused before the first update, so that the two plays differ in nothing else when the update
    // ends one and spares the other.
    backend->pause(pausedOnce);
    EXPECT_EQ(backend->getState(once), AudioState::Playing);
    backend->update(1.0f / 60);
    EXPECT_EQ(backend->getState(once), AudioState::Stopped);
    EXPECT_EQ(backend->getState(pausedOnce), AudioState::Paused);
    backend->resume(pausedOnce);
    EXPECT_EQ(backend->getState(pausedOnce), AudioState::Playing);
    // No time passes in this update and the play still ends. The silent back end goes by the
    // update itself and not by the sound's length.
    backend->update(0.0f);
    EXPECT_EQ(backend->getState(pausedOnce), AudioState::Stopped);
    // A finished id stays dead when later plays are started.
    int next = backend->play("Sound/land.mp3", false, 1.0f);
    EXPECT_NE(next, once);
    EXPECT_EQ(backend->getState(once), AudioState::Stopped);
}

// ---- the SDL_mixer back end -----------------------------------------------------------------

TEST(SdlMixerAudio, FactoryReturnsNullWhenNoDeviceCanBeOpened) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied into a string because setenv may invalidate what getenv returned. After this the old
    // pointer is only tested for null.
    std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    EXPECT_EQ(eng::makeSdlMixerAudioBackend(), nullptr);
    // The variable must be back before makeMixer is called. That function does not overwrite a
    // driver already set, so it would keep the impossible one.
    if (old) {
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
    // The failed attempt left nothing half-open behind: a working driver still opens.
    auto backend = makeMixer();
    if (!backend) GTEST_SKIP() << "no audio device could be opened on this machine";
    EXPECT_EQ(makeMixer(), nullptr) << "a second live instance would share the mixer";
    // Destroying the first instance has to free the mixer, so the same factory call that has just
    // returned null succeeds on the next line.
    backend.reset();
    EXPECT_NE(makeMixer(), nullptr);
}

TEST(SdlMixerAudio, ShortEffectEndsByItselfAndItsChannelIsReused) {
    auto backend = makeMixer();
    if (!backend) GTEST_SKIP() << "no audio device could be opened on this machine";
    const auto& s = sounds();
    backend->preload(s.blip);
    int blip = backend->play(s.blip, false, 1.0f);
    ASSERT_GE(blip, 0);
    // The dummy driver consumes audio in real time; 50 ms of sound ends well within this.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Ends at the first state other than Playing or at the deadline. A sound that never ends thus
    // fails the check after the loop and does not hang the test.
    while (backend->getState(blip) == AudioState::Playing &&
           std::chrono::steady_clock::now() < deadline) {
        // The update gives the back end its turn, and the sleep gives SDL's audio thread real time
        // in which to use up the samples.
        backend->update(0.01f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(backend->getState(blip), AudioState::Stopped);
    // The long tone cannot run out before the last check, so a play found stopped there could only
    // have been ended through the old id.
    int next = backend->play(s.longTone, false, 1.0f);
    ASSERT_GE(next, 0);
    EXPECT_NE(next, blip);
    backend->stop(blip);  // stale: must not stop the play now on that channel
    EXPECT_EQ(backend->getState(next), AudioState::Playing);
}

TEST(SdlMixerAudio, NewLoopReplacesTheMusic) {
    auto backend = makeMixer();
    if (!backend) GTEST_SKIP() << "no audio device could be opened on this machine";
    const auto& s = sounds();
    int first = backend->play(s.longTone, true, 1.0f);
    // An effect between the two loops shows that it does not get in the way of the replacement.
    // Its state is not checked, since 50 ms of sound may be over by then.
    int effect = backend->play(s.blip, false, 1.0f);
    int second = backend->play(s.longTone2, true, 1.0f);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    // The mixer has one music track, so starting the second loop ends the first and makes its id
    // stale.
    EXPECT_NE(backend->getState(first), AudioState::Playing);
    EXPECT_EQ(backend->getState(second), AudioState::Playing);
    backend->stop(first);  // stale music id leaves the new track alone
    EXPECT_EQ(backend->getState(second), AudioState::Playing);
    (void)effect;
}

// Muting silences the mixer itself (its master volume for the effects, the music's own volume
// for the music) and keeps what the game set: a volume set while muted is the one that comes
// back, and a track started while muted starts silent.
TEST(SdlMixerAudio, MutingSilencesEffectsAndMusicAndUnmutingBringsBackTheGamesVolumes) {
    auto backend = makeMixer();
    if (!backend) GTEST_SKIP() << "no audio device could be opened on this machine";
    const auto& s = sounds();
    const int music = backend->play(s.longTone, true, 0.5f);
    const int effect = backend->play(s.blip, false, 1.0f);
    ASSERT_GE(music, 0);
    ASSERT_GE(effect, 0);
    // The game's 0..1 is scaled to the mixer's 0..128, so 0.5 gives 64. Passing -1 reads a volume
    // without changing it.
    EXPECT_EQ(64, Mix_VolumeMusic(-1));
    EXPECT_EQ(MIX_MAX_VOLUME, Mix_MasterVolume(-1));

    backend->setMuted(true);
    EXPECT_TRUE(backend->isMuted());
    EXPECT_EQ(0, Mix_VolumeMusic(-1));
    EXPECT_EQ(0, Mix_MasterVolume(-1));
    // This belongs to the first track, which the next loop replaces. It would be 32 on the mixer's
    // scale and must not come back on unmuting.
    backend->setVolume(music, 0.25f);
    EXPECT_EQ(0, Mix_VolumeMusic(-1)) << "a volume set while muted stays silent";
    const int next = backend->play(s.longTone2, true, 1.0f);
    ASSERT_GE(next, 0);
    EXPECT_EQ(0, Mix_VolumeMusic(-1)) << "a track started while muted starts silent";
    EXPECT_EQ(backend->getState(next), AudioState::Playing) << "muted is not paused";

    backend->setMuted(false);
    // 128 is the volume 1.0 given to the track started while muted. A 64 or 32 here would mean
    // that a value of the replaced track had been brought back.
    EXPECT_EQ(MIX_MAX_VOLUME, Mix_VolumeMusic(-1)) << "the new track's own volume";
    EXPECT_EQ(MIX_MAX_VOLUME, Mix_MasterVolume(-1));
}

TEST(SdlMixerAudio, UnplayableFilesGiveMinusOne) {
    auto backend = makeMixer();
    if (!backend) GTEST_SKIP() << "no audio device could be opened on this machine";
    const auto& s = sounds();
    // Only the path is built and no file is made, so this one fails on opening while the junk file
    // opens and fails on its content.
    const std::string missing = (s.dir / "missing.wav").string();
    // Music and effects are loaded in different ways by the mixer, so each kind of bad file is
    // tried in both.
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "loop" : "once");
        // Preloading a missing file must pass quietly, and it must not make the play that follows
        // look as if it had a sound.
        backend->preload(missing);
        EXPECT_EQ(backend->play(missing, loop, 1.0f), -1);
        EXPECT_EQ(backend->play(s.notAudio, loop, 1.0f), -1);
        // The failed play's result can be handed on without a check: asking for its state gives
        // Error.
        EXPECT_EQ(backend->getState(-1), AudioState::Error);
    }
    EXPECT_FALSE(heldOpen(s.notAudio)) << "a file that failed to load is left open";
    // Failure on one file does not disturb the rest.
    EXPECT_GE(backend->play(s.blip, false, 1.0f), 0);
}

TEST(SdlMixerAudio, WhenEveryChannelIsBusyAPlayFailsCleanly) {
    auto backend = makeMixer();
    if (!backend) GTEST_SKIP() << "no audio device could be opened on this machine";
    const auto& s = sounds();
    std::vector<int> ids;
    // The tones last 30 s and nothing is stopped in between, so no channel comes free during the
    // loop. Plays that find none add -1 to the list.
    for (int i = 0; i < 40; ++i) ids.push_back(backend->play(s.longTone, false, 0.1f));
    int started = 0;
    for (int id : ids) started += id >= 0;
    // The number of channels is not pinned down: between 16 and 39 plays may start. At 40 the case
    // of no free channel would not have been reached.
    EXPECT_GE(started, 16) << "enough channels for overlapping effects";
    EXPECT_LT(started, 40);
    for (int id : ids) {
        if (id >= 0) {
            EXPECT_EQ(backend->getState(id), AudioState::Playing);
        }
    }
    // The first play found every channel free, so its id names a real play and stopping it frees
    // exactly one channel.
    backend->stop(ids[0]);
    EXPECT_GE(backend->play(s.longTone, false, 0.1f), 0) << "a stopped channel is free again";
}

// ---- the facade ---------------------------------------------------------------------------------

struct Call {
    // The defaults let each recorded call name only what it carries. A field the call does not
    // have stays empty, false or zero.
    Call(std::string o, std::string p = "", bool l = false, float v = 0.0f, int i = 0)
        : op(std::move(o)), path(std::move(p)), loop(l), volume(v), id(i) {}
    std::string op;
    std::string path;
    bool loop;
    float volume;  // or dt for update
    int id;
};

// Records what the facade hands over; answers like a back end with fixed ids.
class RecordingBackend final : public AudioBackend {
public:
    // The list belongs to the fixture and is only pointed to. The facade owns and destroys this
    // object, and the recorded calls have to survive that.
    explicit RecordingBackend(std::vector<Call>* calls) : calls_(calls) {}
    void preload(const std::string& p) override { calls_->emplace_back("preload", p); }
    int play(const std::string& p, bool loop, float v) override {
        calls_->emplace_back("play", p, loop, v);
        // A fixed id that the facade could not produce by chance, so a test can see that it passes
        // the back end's own id to the caller.
        return 7;
    }
    void stop(int id) override { calls_->emplace_back("stop", "", false, 0.0f, id); }
    void pause(int id) override { calls_->emplace_back("pause", "", false, 0.0f, id); }
    void resume(int id) override { calls_->emplace_back("resume", "", false, 0.0f, id); }
    void setVolume(int id, float v) override { calls_->emplace_back("volume", "", false, v, id); }
    // Not recorded, so asking for a state does not disturb the number of calls a test expects.
    AudioState getState(int) override { return AudioState::Playing; }
    void stopAll() override { calls_->emplace_back("stopAll"); }
    void pauseAll() override { calls_->emplace_back("pauseAll"); }
    void resumeAll() override { calls_->emplace_back("resumeAll"); }
    void update(float dt) override { calls_->emplace_back("update", "", false, dt); }

private:
    std::vector<Call>* calls_;
};

// Log, back end and media root are global to the program. SetUp points all three at this fixture
// and TearDown has to undo each, or a later test would write into a fixture that is gone.
class AudioFacade : public ::testing::Test {
protected:
    void SetUp() override {
        eng::EventLog::setEnabled(true);
        eng::EventLog::setStdoutEnabled(false);
        eng::EventLog::setSink([this](const std::string& line) { lines_.push_back(line); });
        // The facade takes ownership; the test keeps access to the calls through calls_.
        eng::Audio::setBackend(std::make_unique<RecordingBackend>(&calls_));
        savedRoot_ = eng::Files::getMediaRoot();
        // A known root makes full paths predictable. The Sound files need not exist in it, since
        // the recording back end opens nothing.
        eng::Files::setMediaRoot(sounds().dir.string());
    }
    void TearDown() override {
        eng::Files::setMediaRoot(savedRoot_);
        // Passing null destroys the recording back end while calls_ is still alive and puts the
        // silent default in its place.
        eng::Audio::setBackend(nullptr);
        // The sink writes to lines_ through this fixture's address, so it is removed before the
        // fixture goes.
        eng::EventLog::setSink(nullptr);
        eng::EventLog::setStdoutEnabled(true);
        eng::EventLog::setEnabled(false);
    }
    // The event without its "t=... " prefix.
    static std::string body(const std::string& line) {
        // Cuts at the first space only, because the event has spaces of its own: "t=1.5 sound
        // a.mp3 once 1.0" gives "sound a.mp3 once 1.0". A line without a space is returned whole.
        size_t space = line.find(' ');
        return space == std::string::npos ? line : line.substr(space + 1);
    }

    std::vector<Call> calls_;
    std::vector<std::string> lines_;
    std::string savedRoot_;
};

TEST_F(AudioFacade, PlayLogsTheMediaPathAndHandsOverTheFullPath) {
    struct Case {
        const char* path;
        bool loop;
        float volume;
        const char* event;
        float handedVolume;
    };
    // Volumes are brought into 0..1 before both the log and the back end see them: 1.7 becomes 1.0
    // and -0.3 becomes 0.0. NaN compares false with everything, so it needs a rule of its own and
    // counts as 0.0.
    const Case cases[] = {
        {"Sound/bg_sea.mp3", true, 1.0f, "sound Sound/bg_sea.mp3 loop 1.0", 1.0f},
        {"Sound/land.mp3", false, 0.0f, "sound Sound/land.mp3 once 0.0", 0.0f},
        {"Sound/bonus.mp3", false, 0.5f, "sound Sound/bonus.mp3 once 0.5", 0.5f},
        {"Sound/button.mp3", false, 1.7f, "sound Sound/button.mp3 once 1.0", 1.0f},
        {"Sound/button.mp3", false, -0.3f, "sound Sound/button.mp3 once 0.0", 0.0f},
        {"Sound/button.mp3", true, std::nanf(""), "sound Sound/button.mp3 loop 0.0", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        calls_.clear();
        lines_.clear();
        EXPECT_EQ(eng::Audio::play(c.path, c.loop, c.volume), 7);
        ASSERT_EQ(lines_.size(), 1u);
        // Searching backwards from position 0 can match only at the very start, so this checks the
        // prefix.
        EXPECT_EQ(lines_[0].rfind("t=", 0), 0u) << lines_[0];
        EXPECT_EQ(body(lines_[0]), c.event);
        ASSERT_EQ(calls_.size(), 1u);
        // The path is checked twice: against Files, which the facade should agree with, and
        // against the plain join of root and media path, which also pins down what Files returns.
        EXPECT_EQ(calls_[0].path, eng::Files::fullPath(c.path));
        EXPECT_EQ(calls_[0].path, sounds().dir.string() + "/" + c.path);
        EXPECT_EQ(calls_[0].loop, c.loop);
        EXPECT_EQ(calls_[0].volume, c.handedVolume);
    }
}

TEST_F(AudioFacade, OtherCallsReachTheBackendWithoutEvents) {
    eng::Audio::preload("Sound/land.mp3");
    eng::Audio::stop(3);
    eng::Audio::pause(4);
    eng::Audio::resume(5);
    // Above the range on purpose: setVolume has to clamp just as play does.
    eng::Audio::setVolume(6, 2.0f);
    eng::Audio::stopAll();
    eng::Audio::pauseAll();
    eng::Audio::resumeAll();
    eng::Audio::update(0.25f);
    ASSERT_EQ(calls_.size(), 9u);
    EXPECT_EQ(calls_[0].op, "preload");
    EXPECT_EQ(calls_[0].path, sounds().dir.string() + "/Sound/land.mp3");
    const char* ops[] = {"stop", "pause", "resume", "volume"};
    // The ids 3 to 6 were given in this order and the preload sits at index 0, so call 1 + i must
    // carry id 3 + i.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(calls_[1 + i].op, ops[i]);
        EXPECT_EQ(calls_[1 + i].id, 3 + i);
    }
    EXPECT_EQ(calls_[4].volume, 1.0f) << "volume is clamped to 0..1";
    EXPECT_EQ(calls_[5].op, "stopAll");
    EXPECT_EQ(calls_[6].op, "pauseAll");
    EXPECT_EQ(calls_[7].op, "resumeAll");
    EXPECT_EQ(calls_[8].op, "update");
    EXPECT_EQ(calls_[8].volume, 0.25f);
    // Of the facade's calls tested here only play writes an event line, so the nine above leave
    // the log empty.
    EXPECT_TRUE(lines_.empty());
}

TEST_F(AudioFacade, DefaultBackendIsSilent) {
    // Null does not leave the facade without a back end: it installs a silent one, so the calls
    // below need no check.
    eng::Audio::setBackend(nullptr);
    ASSERT_NE(eng::Audio::backend(), nullptr);
    int music = eng::Audio::play("Sound/bg_night.mp3", true, 1.0f);
    int effect = eng::Audio::play("Sound/land.mp3", false, 1.0f);
    EXPECT_EQ(eng::Audio::getState(music), AudioState::Playing);
    EXPECT_EQ(eng::Audio::getState(effect), AudioState::Playing);
    // One update ends the single play and leaves the loop running, which is how the silent back
    // end shows itself here.
    eng::Audio::update(1.0f / 60);
    EXPECT_EQ(eng::Audio::getState(music), AudioState::Playing);
    EXPECT_NE(eng::Audio::getState(effect), AudioState::Playing);
    EXPECT_NE(eng::Audio::getState(-99999), AudioState::Playing);
    // The two plays are logged under the default back end as well; the state queries and the
    // update add nothing.
    EXPECT_EQ(lines_.size(), 2u);
}

// The host's mute belongs to the player, not to a back end: a new back end takes it over.
TEST_F(AudioFacade, MutingIsKeptWhenTheBackEndIsReplaced) {
    eng::Audio::setBackend(nullptr);
    eng::Audio::setMuted(true);
    // The new back end is made without any word of the mute. The second check below passes only if
    // the facade hands its own setting over.
    eng::Audio::setBackend(eng::makeSilentAudioBackend());
    EXPECT_TRUE(eng::Audio::isMuted());
    EXPECT_TRUE(eng::Audio::backend()->isMuted());
    // Unmuting has to come before the end. The setting outlives every change of back end, so
    // TearDown would not clear it and later tests would start muted.
    eng::Audio::setMuted(false);
    eng::Audio::setBackend(nullptr);
    EXPECT_FALSE(eng::Audio::isMuted());
}

}  // namespace
