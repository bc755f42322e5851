#pragma once
// The audio player: integer play ids, one back end (SDL_mixer on the desktop, silent headless).
// Ids that name no current play are ignored and never report playing. Each play writes a `sound`
// event-log line. Game thread only.
#include <memory>
#include <string>

namespace eng {

enum class AudioState { Error = -1, Initialising = 0, Playing = 1, Paused = 2, Stopped = 3 };

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void preload(const std::string& fullPath) = 0;
    // Returns a new play id (>= 0), or -1 when the file could not be played.
    virtual int play(const std::string& fullPath, bool loop, float volume) = 0;
    virtual void stop(int id) = 0;
    virtual void pause(int id) = 0;
    virtual void resume(int id) = 0;
    virtual void setVolume(int id, float volume) = 0;
    virtual AudioState getState(int id) = 0;
    virtual void stopAll() = 0;
    virtual void pauseAll() = 0;
    virtual void resumeAll() = 0;
    // Called once per frame with the frame's dt, so a back end can retire finished plays.
    virtual void update(float dt) { (void)dt; }
    // Every sound silent (true) or at its own volume again (false), above the plays' volumes:
    // those stay as set, and plays started meanwhile are silent too. A back end that makes sound
    // applies it; the base only keeps the flag.
    virtual void setMuted(bool muted) { muted_ = muted; }
    bool isMuted() const { return muted_; }

protected:
    bool muted_ = false;
};

// Plays nothing, keeps the bookkeeping: a looping play stays Playing until stopped; a play once
// is Playing for the frame it started in and then ends. Pause and resume work on both.
std::unique_ptr<AudioBackend> makeSilentAudioBackend();

class Audio {
public:
    // Installs the back end (default: silent); it takes over the muting of the one before.
    static void setBackend(std::unique_ptr<AudioBackend> backend);
    static AudioBackend* backend();
    static void preload(const std::string& mediaPath);
    static int play(const std::string& mediaPath, bool loop, float volume);
    static void stop(int id);
    static void pause(int id);
    static void resume(int id);
    static void setVolume(int id, float volume);
    static AudioState getState(int id);
    static void stopAll();
    static void pauseAll();
    static void resumeAll();
    static void update(float dt);
    // The host's mute, at the back end (see AudioBackend::setMuted); kept across back ends.
    static void setMuted(bool muted);
    static bool isMuted();
};

}  // namespace eng
