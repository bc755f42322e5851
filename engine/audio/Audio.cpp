// The audio facade (media path resolution, volume clamping, the `sound` event) and the silent
// back end used headless. Game thread only.
#include "engine/audio/Audio.h"

#include "engine/assets/Files.h"
#include "engine/base/Log.h"

#include <cstdio>
#include <unordered_map>
#include <vector>

namespace eng {
namespace {

// Plays nothing; keeps the same bookkeeping a real back end would, so the game behaves the
// same headless: loops play until stopped, a play once ends at the next update().
class SilentAudioBackend final : public AudioBackend {
public:
    SilentAudioBackend() { plays_.reserve(64); }  // a music track and a handful of effects at once

    void preload(const std::string&) override {}

    int play(const std::string&, bool loop, float volume) override {
        int id = nextId_++;
        plays_.push_back(Play{id, loop, false, volume});
        return id;
    }
    void stop(int id) override {
        for (std::size_t i = 0; i < plays_.size(); ++i) {
            if (plays_[i].id == id) {
                plays_.erase(plays_.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }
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
        for (Play& p : plays_) p.paused = true;
    }
    void resumeAll() override {
        for (Play& p : plays_) p.paused = false;
    }
    // A play once lasts until the frame after the one it started in; a paused one waits.
    void update(float) override {
        std::size_t kept = 0;
        for (const Play& p : plays_) {
            if (p.loop || p.paused) plays_[kept++] = p;
        }
        plays_.resize(kept);
    }

private:
    struct Play {
        int id;
        bool loop;
        bool paused;
        float volume;  // 0..1, kept only for symmetry with real back ends
    };
    Play* find(int id) {
        for (Play& p : plays_) {
            if (p.id == id) return &p;
        }
        return nullptr;
    }

    // Current plays in order of start; a plain vector so a play allocates nothing once warm.
    std::vector<Play> plays_;
    int nextId_ = 0;
};

// Media path -> full path, so a play does not rebuild the string each time. Cleared when the
// media root changes.
const std::string& resolvedPath(const std::string& mediaPath) {
    static std::unordered_map<std::string, std::string>& cache = *new std::unordered_map<std::string, std::string>();
    static std::string& root = *new std::string();
    if (root != Files::getMediaRoot()) {
        cache.clear();
        root = Files::getMediaRoot();
    }
    auto it = cache.find(mediaPath);
    if (it == cache.end()) it = cache.emplace(mediaPath, Files::fullPath(mediaPath)).first;
    return it->second;
}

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
    const bool muted = isMuted();
    installed() = backend ? std::move(backend) : makeSilentAudioBackend();
    if (muted) installed()->setMuted(true);
}

void Audio::setMuted(bool muted) { current().setMuted(muted); }

bool Audio::isMuted() { return current().isMuted(); }

AudioBackend* Audio::backend() { return &current(); }

void Audio::preload(const std::string& mediaPath) { current().preload(resolvedPath(mediaPath)); }

// The event records the play the game asked for, also when the back end cannot play the file,
// so a desktop run and a headless run of the same script log the same lines.
int Audio::play(const std::string& mediaPath, bool loop, float volume) {
    const float v = clampVolume(volume);
    if (EventLog::active()) {  // the text is built only when someone reads it
        char volumeText[16];
        std::snprintf(volumeText, sizeof volumeText, "%.1f", static_cast<double>(v));
        std::string args = mediaPath;
        args += loop ? " loop " : " once ";
        args += volumeText;
        EventLog::emit("sound", args);
    }
    return current().play(resolvedPath(mediaPath), loop, v);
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
