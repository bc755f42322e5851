// SDL_mixer back end.
//
// Play ids: id = (generation << kSlotBits) | slot, where slots 0..kChannels-1 are the mixer's
// channels and slot kMusicSlot is the music stream. Each start on a slot bumps its generation,
// so an id kept from an earlier play on a reused channel no longer matches and is ignored.
// Finished plays are noticed by polling the mixer on the game thread (update(), getState(),
// and when a free channel is looked for); no mixer callbacks run on the audio thread.
#include "engine/audio/SdlMixerAudio.h"

#include "engine/base/Log.h"
#include "engine/os/Os.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <climits>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace eng {
namespace {

constexpr const char* kTag = "Audio";
constexpr int kChannels = 32;
constexpr int kMusicSlot = kChannels;
constexpr int kSlotBits = 6;  // 2^6 > kChannels + 1
constexpr int kSlotMask = (1 << kSlotBits) - 1;
constexpr int kMaxGeneration = INT_MAX >> kSlotBits;  // keeps every id positive
// Files above this size are not decoded by preload(): they are music tracks, which loop
// plays stream from the file instead (a decoded minute of 44.1 kHz stereo is about 10 MB).
// Effects are a few seconds at most; 128 KB is about 8 s of a 128 kbit/s MP3. Decoding the
// game's five 15-second tracks here cost some 80 ms of the intro and 13 MB never played.
constexpr long long kMaxPreloadBytes = 128 * 1024;

int toMixerVolume(float volume) {
    if (!(volume >= 0.0f)) return 0;
    if (volume >= 1.0f) return MIX_MAX_VOLUME;
    return static_cast<int>(volume * MIX_MAX_VOLUME + 0.5f);
}

bool live = false;  // one instance at a time: the mixer's channels and music are global

class SdlMixerAudioBackend final : public AudioBackend {
public:
    SdlMixerAudioBackend() { live = true; }

    ~SdlMixerAudioBackend() override {
        // At process exit SDL may already have been shut down by its owner; then the device
        // and the decoded samples went with it and nothing is left to release here.
        if (SDL_WasInit(SDL_INIT_AUDIO)) {
            Mix_HaltChannel(-1);
            Mix_HaltMusic();
            if (music_) Mix_FreeMusic(music_);
            for (auto& entry : chunks_) {
                if (entry.second) Mix_FreeChunk(entry.second);
            }
            Mix_CloseAudio();
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        live = false;
    }

    void preload(const std::string& fullPath) override {
        if (chunks_.count(fullPath)) return;
        if (os::fileSize(fullPath) > kMaxPreloadBytes) return;
        loadChunk(fullPath);
    }

    int play(const std::string& fullPath, bool loop, float volume) override {
        return loop ? playMusic(fullPath, volume) : playChunk(fullPath, volume);
    }

    void stop(int id) override {
        int slot = 0;
        if (!current(id, slot)) return;
        if (slot == kMusicSlot) {
            releaseMusic();
        } else {
            Mix_HaltChannel(slot);
            slots_[slot].active = false;
        }
    }

    void pause(int id) override {
        int slot = 0;
        if (!current(id, slot)) return;
        if (slot == kMusicSlot) {
            Mix_PauseMusic();
        } else {
            Mix_Pause(slot);
        }
    }

    void resume(int id) override {
        int slot = 0;
        if (!current(id, slot)) return;
        if (slot == kMusicSlot) {
            Mix_ResumeMusic();
        } else {
            Mix_Resume(slot);
        }
    }

    void setVolume(int id, float volume) override {
        int slot = 0;
        if (!current(id, slot)) return;
        if (slot == kMusicSlot) {
            setMusicVolume(toMixerVolume(volume));
        } else {
            Mix_Volume(slot, toMixerVolume(volume));
        }
    }

    // Effects through the mixer's master volume (their own volumes stay as set); the music stream,
    // which the master volume does not reach, by its own volume, put back on unmuting.
    void setMuted(bool muted) override {
        muted_ = muted;
        Mix_MasterVolume(muted ? 0 : MIX_MAX_VOLUME);
        Mix_VolumeMusic(muted ? 0 : musicVolume_);
    }


    AudioState getState(int id) override {
        if (id < 0) return AudioState::Error;
        int slot = 0;
        if (!current(id, slot)) return AudioState::Stopped;
        if (slot == kMusicSlot) return Mix_PausedMusic() ? AudioState::Paused : AudioState::Playing;
        return Mix_Paused(slot) ? AudioState::Paused : AudioState::Playing;
    }

    void stopAll() override {
        Mix_HaltChannel(-1);
        for (int ch = 0; ch < kChannels; ++ch) slots_[ch].active = false;
        releaseMusic();
    }

    void pauseAll() override {
        Mix_Pause(-1);
        Mix_PauseMusic();
    }

    void resumeAll() override {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }

    void update(float) override {
        for (int slot = 0; slot <= kMusicSlot; ++slot) retireIfFinished(slot);
    }

private:
    struct Slot {
        int generation = 0;
        bool active = false;  // a play was started here and has not been seen to end
    };

    // True when id names the play now on its slot (retiring it first if it has ended).
    bool current(int id, int& slot) {
        if (id < 0) return false;
        slot = id & kSlotMask;
        if (slot > kMusicSlot) return false;
        retireIfFinished(slot);
        const Slot& s = slots_[slot];
        return s.active && s.generation == (id >> kSlotBits);
    }

    void retireIfFinished(int slot) {
        Slot& s = slots_[slot];
        if (!s.active) return;
        if (slot == kMusicSlot) {
            if (!Mix_PlayingMusic() && !Mix_PausedMusic()) releaseMusic();
        } else if (!Mix_Playing(slot) && !Mix_Paused(slot)) {
            s.active = false;
        }
    }

    int start(int slot) {
        Slot& s = slots_[slot];
        s.generation = s.generation >= kMaxGeneration ? 1 : s.generation + 1;
        s.active = true;
        return (s.generation << kSlotBits) | slot;
    }

    void releaseMusic() {
        if (music_) {
            Mix_HaltMusic();
            Mix_FreeMusic(music_);
            music_ = nullptr;
        }
        slots_[kMusicSlot].active = false;
    }

    // Decodes the whole file into the cache. A file that fails is remembered (as null) so it
    // is logged once and not read again on every play.
    // The file is opened and closed here: SDL_mixer left a file it could not decode open
    // (on Windows it then cannot be deleted or replaced while the game runs).
    Mix_Chunk* loadChunk(const std::string& fullPath) {
        Mix_Chunk* chunk = nullptr;
        if (SDL_RWops* file = SDL_RWFromFile(fullPath.c_str(), "rb")) {
            chunk = Mix_LoadWAV_RW(file, 0);
            SDL_RWclose(file);  // a chunk is decoded whole: nothing reads the file afterwards
        }
        if (!chunk) ENG_LOGW(kTag, "cannot decode %s: %s", fullPath.c_str(), Mix_GetError());
        chunks_[fullPath] = chunk;
        return chunk;
    }

    int playChunk(const std::string& fullPath, float volume) {
        auto it = chunks_.find(fullPath);
        Mix_Chunk* chunk = it != chunks_.end() ? it->second : loadChunk(fullPath);
        if (!chunk) return -1;
        int channel = -1;
        for (int ch = 0; ch < kChannels && channel < 0; ++ch) {
            retireIfFinished(ch);
            if (!slots_[ch].active) channel = ch;
        }
        if (channel < 0) {
            ENG_LOGW(kTag, "all %d channels busy; %s not played", kChannels, fullPath.c_str());
            return -1;
        }
        // Volume first, so the first mixed buffer already has it.
        Mix_Volume(channel, toMixerVolume(volume));
        if (Mix_PlayChannel(channel, chunk, 0) < 0) {
            ENG_LOGW(kTag, "cannot play %s: %s", fullPath.c_str(), Mix_GetError());
            return -1;
        }
        return start(channel);
    }

    int playMusic(const std::string& fullPath, float volume) {
        Mix_Music* music = Mix_LoadMUS(fullPath.c_str());
        if (!music) {
            if (badMusic_.insert(fullPath).second) {
                ENG_LOGW(kTag, "cannot open %s: %s", fullPath.c_str(), Mix_GetError());
            }
            return -1;
        }
        releaseMusic();  // one music stream: the new loop replaces the old one
        setMusicVolume(toMixerVolume(volume));
        if (Mix_PlayMusic(music, -1) < 0) {
            ENG_LOGW(kTag, "cannot play %s: %s", fullPath.c_str(), Mix_GetError());
            Mix_FreeMusic(music);
            return -1;
        }
        music_ = music;
        return start(kMusicSlot);
    }

    // The music's volume as the game set it (mixer units); silent while muted.
    void setMusicVolume(int volume) {
        musicVolume_ = volume;
        Mix_VolumeMusic(muted_ ? 0 : volume);
    }

    Slot slots_[kChannels + 1];
    int musicVolume_ = MIX_MAX_VOLUME;
    Mix_Music* music_ = nullptr;                          // the streamed loop, owned
    std::unordered_map<std::string, Mix_Chunk*> chunks_;  // decoded effects, owned; null = failed
    std::unordered_set<std::string> badMusic_;            // music files already reported
};

}  // namespace

std::unique_ptr<AudioBackend> makeSdlMixerAudioBackend(std::string* whyNot) {
    auto refuse = [whyNot](const std::string& why) -> std::unique_ptr<AudioBackend> {
        if (whyNot) *whyNot = why;
        else ENG_LOGW(kTag, "no audio device: %s", why.c_str());
        return nullptr;
    };
    if (live) return refuse("an SDL_mixer back end is already open");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return refuse(SDL_GetError());
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        std::string why = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return refuse(why);
    }
    const int wanted = MIX_INIT_MP3 | MIX_INIT_OGG;
    const int got = Mix_Init(wanted);
    if ((got & MIX_INIT_MP3) == 0) {
        ENG_LOGW(kTag, "no MP3 decoder (%s): MP3 files will not play", Mix_GetError());
    }
    Mix_AllocateChannels(kChannels);
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    ENG_LOGI(kTag, "audio device open: %s, %d Hz, %d channels", SDL_GetCurrentAudioDriver(), freq,
             channels);
    return std::make_unique<SdlMixerAudioBackend>();
}

}  // namespace eng
