// The audio facade (media path resolution, volume clamping, the `sound` event) and the silent
// back end used headless. Game thread only.
#include "engine/audio/Audio.h"

#include "engine/assets/Files.h"
#include "engine/base/Log.h"

#include <cstdio>
#include <unordered_map>

namespace eng {
namespace {

// Plays nothing; keeps the same bookkeeping a real back end would, so the game behaves the
// same headless: loops play until stopped, a play once ends at the next update().
class SilentAudioBackend final : public AudioBackend {
public:
    void preload(const std::string&) override {}

    int play(const std::string&, bool loop, float volume) override {
        int id = nextId_++;
        plays_.emplace(id, Play{loop, false, volume});
        return id;
    }
    void stop(int id) override { plays_.erase(id); }
    void pause(int id) override {
        if (Play* p = find(id)) p->paused = true;
    }
    void resume(int id) override {
        if (Play* p = find(id)) p->paused = false;
    }
    void setVolume(int id, float volume) override {
        if (Play* p = find(id)) p->volume = volume;
    }
    AudioState getState(int id) override {
        if (id < 0) return AudioState::Error;
        const Play* p = find(id);
        if (!p) return AudioState::Stopped;
        return p->paused ? AudioState::Paused : AudioState::Playing;
    }
    void stopAll() override { plays_.clear(); }
    void pauseAll() override {
        for (auto& entry : plays_) entry.second.paused = true;
    }
    void resumeAll() override {
        for (auto& entry : plays_) entry.second.paused = false;
    }
    // A play once lasts until the frame after the one it started in; a paused one waits.
    void update(float) override {
        for (auto it = plays_.begin(); it != plays_.end();) {
            if (!it->second.loop && !it->second.paused) {
                it = plays_.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    struct Play {
        bool loop;
        bool paused;
        float volume;  // 0..1, kept only for symmetry with real back ends
    };
    Play* find(int id) {
        auto it = plays_.find(id);
        return it == plays_.end() ? nullptr : &it->second;
    }

    std::unordered_map<int, Play> plays_;
    int nextId_ = 0;
};

// The installed back end; lives until replaced or until process exit.
std::unique_ptr<AudioBackend>& installed() {
    static std::unique_ptr<AudioBackend> backend;
    return backend;
}

AudioBackend& current() {
    std::unique_ptr<AudioBackend>& b = installed();
    if (!b) b = makeSilentAudioBackend();
    return *b;
}

// 0..1; NaN counts as silence.
float clampVolume(float v) {
    if (!(v >= 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

}  // namespace

std::unique_ptr<AudioBackend> makeSilentAudioBackend() {
    return std::make_unique<SilentAudioBackend>();
}

void Audio::setBackend(std::unique_ptr<AudioBackend> backend) {
    installed() = backend ? std::move(backend) : makeSilentAudioBackend();
}

AudioBackend* Audio::backend() { return &current(); }

void Audio::preload(const std::string& mediaPath) { current().preload(Files::fullPath(mediaPath)); }

// The event records the play the game asked for, also when the back end cannot play the file,
// so a desktop run and a headless run of the same script log the same lines.
int Audio::play(const std::string& mediaPath, bool loop, float volume) {
    const float v = clampVolume(volume);
    char volumeText[16];
    std::snprintf(volumeText, sizeof volumeText, "%.1f", static_cast<double>(v));
    std::string args = mediaPath;
    args += loop ? " loop " : " once ";
    args += volumeText;
    EventLog::emit("sound", args);
    return current().play(Files::fullPath(mediaPath), loop, v);
}

void Audio::stop(int id) { current().stop(id); }
void Audio::pause(int id) { current().pause(id); }
void Audio::resume(int id) { current().resume(id); }
void Audio::setVolume(int id, float volume) { current().setVolume(id, clampVolume(volume)); }
AudioState Audio::getState(int id) { return current().getState(id); }
void Audio::stopAll() { current().stopAll(); }
void Audio::pauseAll() { current().pauseAll(); }
void Audio::resumeAll() { current().resumeAll(); }
void Audio::update(float dt) { current().update(dt); }

}  // namespace eng
