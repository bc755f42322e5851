#pragma once
// Background music and sound effects under the game's one sound switch (the persistent bool
// "Sound": both volumes 1.0 when on, 0.0 when off; sounds still start when off, silently).
// A class of static functions over four process-wide variables. Game thread only.
#include <string>
#include <vector>

class SE_Manager {
public:
    // Play id of the music most recently started; kNoPlay until the first start. Never reset,
    // not even by a stop.
    static int id_BG_Music;
    // Volumes 0.0..1.0 used for every start; 0.0 until preloadAllSound applies the switch.
    static float vol_BG;
    static float vol_Effect;
    // Play ids of the effects started with the remember flag, oldest first, that may still be
    // playing: each remembered start first drops the ids whose play has ended (the audio player
    // reports them stopped or failed), so the list holds the effects playing or paused, plus
    // ended ones only until the next remembered start.
    static std::vector<int> v_Effect;

    static constexpr int kNoPlay = -99999;

    static void preloadAllSound();
    static void preloadBG(std::string path);
    static void preloadEffect(std::string path);
    static void configureVollumn(bool on);
    static void setVolumn(float music, float effects);
    static void setBackgroundMusicVolume(float volume);
    static void setEffectsVolume(float volume);
    static void enableBGM(bool on);
    static void enableEffect(bool on);
    static bool isBackgroundMusicPlaying();
    // Keeps the current music if it is playing (even another track); otherwise starts path.
    static void customPlayBackgroundMusic(std::string path, bool loop);
    static int customPlayEffect(std::string path, bool loop, bool remember);
    // A random one of the five tracks, looping.
    static void play_BG_MainGame();
    static void playSoundButton();
    static void playSoundBonus();
    static void playSoundDead_Bottom();
    static void playSoundDead_Top();
    static void playSoundLand();
    static void stopBackgroundMusic();
    static void pauseBackgroundMusic();
    static void resumeBackgroundMusic();
    static void stopEffect(int id);
    static void stopAllEffect();
    static void stopLastEffect();
    static void stopAllSound();
    static void pauseAllSound();
    static void resumeAllSound();

    SE_Manager() = delete;
};
