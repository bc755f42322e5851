#include "sound/SE_Manager.h"

#include <algorithm>

#include "engine/audio/Audio.h"
#include "engine/base/Random.h"
#include "engine/storage/Settings.h"

int SE_Manager::id_BG_Music = SE_Manager::kNoPlay;
float SE_Manager::vol_BG = 0.0f;
float SE_Manager::vol_Effect = 0.0f;
std::vector<int> SE_Manager::v_Effect;

namespace {

const char* const kMusicBamboo = "Sound/bg_bamboo.mp3";
const char* const kMusicCountry = "Sound/bg_country.mp3";
const char* const kMusicNight = "Sound/bg_night.mp3";
const char* const kMusicSea = "Sound/bg_sea.mp3";
const char* const kMusicSnow = "Sound/bg_snow.mp3";
const char* const kEffectButton = "Sound/button.mp3";
const char* const kEffectBonus = "Sound/bonus.mp3";
const char* const kEffectDeadTop = "Sound/dead_top.mp3";
const char* const kEffectDeadBottom = "Sound/dead_bottom.mp3";
const char* const kEffectLand = "Sound/land.mp3";

// Room for more effects than ever play at once (a landing, a candy and a button at most, each
// a fraction of a second long), so remembering an effect during play does not grow the list.
constexpr std::size_t kEffectIdsReserved = 64;

// A play that has ended (or never started) is no use to stop or to set a volume on.
bool mayStillPlay(int id) {
    const eng::AudioState state = eng::Audio::getState(id);
    return state == eng::AudioState::Playing || state == eng::AudioState::Paused ||
           state == eng::AudioState::Initialising;
}

}  // namespace

void SE_Manager::preloadAllSound() {
    if (v_Effect.capacity() < kEffectIdsReserved) v_Effect.reserve(kEffectIdsReserved);
    preloadBG(kMusicBamboo);
    preloadBG(kMusicCountry);
    preloadBG(kMusicNight);
    preloadBG(kMusicSea);
    preloadBG(kMusicSnow);
    preloadEffect(kEffectButton);
    preloadEffect(kEffectBonus);
    preloadEffect(kEffectDeadTop);
    preloadEffect(kEffectDeadBottom);
    preloadEffect(kEffectLand);
    configureVollumn(eng::Settings::getBool("Sound", false));
}

void SE_Manager::preloadBG(std::string path) { eng::Audio::preload(path); }

void SE_Manager::preloadEffect(std::string path) { eng::Audio::preload(path); }

void SE_Manager::configureVollumn(bool on) {
    if (on) {
        setVolumn(1.0f, 1.0f);
    } else {
        setVolumn(0.0f, 0.0f);
    }
}

void SE_Manager::setVolumn(float music, float effects) {
    setBackgroundMusicVolume(music);
    setEffectsVolume(effects);
}

void SE_Manager::setBackgroundMusicVolume(float volume) {
    vol_BG = volume;
    eng::Audio::setVolume(id_BG_Music, volume);
}

void SE_Manager::setEffectsVolume(float volume) {
    vol_Effect = volume;
    for (int id : v_Effect) eng::Audio::setVolume(id, volume);
}

void SE_Manager::enableBGM(bool on) { setBackgroundMusicVolume(on ? 1.0f : 0.0f); }

void SE_Manager::enableEffect(bool on) { setEffectsVolume(on ? 1.0f : 0.0f); }

bool SE_Manager::isBackgroundMusicPlaying() {
    return eng::Audio::getState(id_BG_Music) == eng::AudioState::Playing;
}

void SE_Manager::customPlayBackgroundMusic(std::string path, bool loop) {
    if (isBackgroundMusicPlaying()) return;
    id_BG_Music = eng::Audio::play(path, loop, vol_BG);
}

int SE_Manager::customPlayEffect(std::string path, bool loop, bool remember) {
    const int id = eng::Audio::play(path, loop, vol_Effect);
    if (remember) {
        // Kept to the effects that may still play: the list once grew by one id per effect for
        // the life of the process (megabytes over a long session) and every volume change
        // walked all of it.
        v_Effect.erase(std::remove_if(v_Effect.begin(), v_Effect.end(), [](int old) { return !mayStillPlay(old); }),
                       v_Effect.end());
        v_Effect.push_back(id);
    }
    return id;
}

void SE_Manager::play_BG_MainGame() {
    const char* track = kMusicNight;
    switch (eng::Random::rangeInclusive(0, 4)) {
        case 0: track = kMusicNight; break;
        case 1: track = kMusicSea; break;
        case 2: track = kMusicCountry; break;
        case 3: track = kMusicBamboo; break;
        case 4: track = kMusicSnow; break;
        default: break;
    }
    customPlayBackgroundMusic(track, true);
}

void SE_Manager::playSoundButton() { customPlayEffect(kEffectButton, false, true); }
void SE_Manager::playSoundBonus() { customPlayEffect(kEffectBonus, false, true); }
void SE_Manager::playSoundDead_Bottom() { customPlayEffect(kEffectDeadBottom, false, true); }
void SE_Manager::playSoundDead_Top() { customPlayEffect(kEffectDeadTop, false, true); }
void SE_Manager::playSoundLand() { customPlayEffect(kEffectLand, false, true); }

void SE_Manager::stopBackgroundMusic() { eng::Audio::stop(id_BG_Music); }
void SE_Manager::pauseBackgroundMusic() { eng::Audio::pause(id_BG_Music); }
void SE_Manager::resumeBackgroundMusic() { eng::Audio::resume(id_BG_Music); }
void SE_Manager::stopEffect(int id) { eng::Audio::stop(id); }

void SE_Manager::stopAllEffect() {
    for (int id : v_Effect) eng::Audio::stop(id);
}

void SE_Manager::stopLastEffect() {
    if (!v_Effect.empty()) eng::Audio::stop(v_Effect.back());
}

void SE_Manager::stopAllSound() { eng::Audio::stopAll(); }
void SE_Manager::pauseAllSound() { eng::Audio::pauseAll(); }
void SE_Manager::resumeAllSound() { eng::Audio::resumeAll(); }
