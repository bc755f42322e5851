#include "web/StreamedAudio.h"

#include <climits>
#include <utility>
#include <vector>

namespace web {

namespace {
// Ended plays are looked for this often (frames): each look asks the real back end about every
// remembered id, a few dozen at most.
constexpr int kPruneEveryFrames = 120;
}  // namespace

StreamedAudio::StreamedAudio(std::unique_ptr<eng::AudioBackend> inner, std::function<void(const std::string&)> want)
    : inner_(std::move(inner)), want_(std::move(want)) {}

StreamedAudio::Play* StreamedAudio::find(int id) {
    auto it = plays_.find(id);
    return it == plays_.end() ? nullptr : &it->second;
}

int StreamedAudio::remember(Play play) {
    const int id = nextId_;
    nextId_ = nextId_ == INT_MAX ? 0 : nextId_ + 1;
    plays_[id] = std::move(play);
    return id;
}

void StreamedAudio::arrived(const std::string& fullPath) {
    expected_.erase(fullPath);
    if (preloadLater_.erase(fullPath)) inner_->preload(fullPath);
    Play* waiting = waitingLoop_ >= 0 ? find(waitingLoop_) : nullptr;
    if (!waiting || waiting->waiting != fullPath) return;
    waiting->inner = inner_->play(fullPath, true, waiting->volume);
    waiting->waiting.clear();
    playingLoop_ = waiting->inner;
    if (waiting->paused) inner_->pause(waiting->inner);
    waitingLoop_ = -1;
}

void StreamedAudio::preload(const std::string& fullPath) {
    if (expected_.count(fullPath)) {
        preloadLater_.insert(fullPath);
        return;
    }
    inner_->preload(fullPath);
}

int StreamedAudio::play(const std::string& fullPath, bool loop, float volume) {
    const bool waits = expected_.count(fullPath) != 0;
    if (waits && !loop) return -1;
    if (loop) {
        // One music stream: a new loop ends the one waiting, and the one playing (which the
        // real back end would do itself, were the new one there to play).
        if (Play* old = waitingLoop_ >= 0 ? find(waitingLoop_) : nullptr) old->waiting.clear();
        waitingLoop_ = -1;
        if (waits && playingLoop_ >= 0) inner_->stop(playingLoop_);
        playingLoop_ = -1;
    }
    Play play;
    play.volume = volume;
    if (waits) {
        play.waiting = fullPath;
        waitingLoop_ = remember(std::move(play));
        if (want_) want_(fullPath);
        return waitingLoop_;
    }
    play.inner = inner_->play(fullPath, loop, volume);
    if (play.inner < 0) return -1;
    if (loop) playingLoop_ = play.inner;
    return remember(std::move(play));
}

void StreamedAudio::stop(int id) {
    Play* p = find(id);
    if (!p) return;
    if (p->inner >= 0) inner_->stop(p->inner);
    if (id == waitingLoop_) waitingLoop_ = -1;
    plays_.erase(id);
}

void StreamedAudio::pause(int id) {
    Play* p = find(id);
    if (!p) return;
    p->paused = true;
    if (p->inner >= 0) inner_->pause(p->inner);
}

void StreamedAudio::resume(int id) {
    Play* p = find(id);
    if (!p) return;
    p->paused = false;
    if (p->inner >= 0) inner_->resume(p->inner);
}

void StreamedAudio::setVolume(int id, float volume) {
    Play* p = find(id);
    if (!p) return;
    p->volume = volume;
    if (p->inner >= 0) inner_->setVolume(p->inner, volume);
}

eng::AudioState StreamedAudio::getState(int id) {
    if (id < 0) return eng::AudioState::Error;
    Play* p = find(id);
    if (!p) return eng::AudioState::Stopped;
    if (p->inner < 0) return p->waiting.empty() ? eng::AudioState::Stopped : eng::AudioState::Initialising;
    return inner_->getState(p->inner);
}

void StreamedAudio::stopAll() {
    inner_->stopAll();
    plays_.clear();
    waitingLoop_ = playingLoop_ = -1;
}

void StreamedAudio::pauseAll() {
    for (auto& entry : plays_) entry.second.paused = true;
    inner_->pauseAll();
}

void StreamedAudio::resumeAll() {
    for (auto& entry : plays_) entry.second.paused = false;
    inner_->resumeAll();
}

void StreamedAudio::update(float dt) {
    inner_->update(dt);
    if (++framesSincePrune_ < kPruneEveryFrames) return;
    framesSincePrune_ = 0;
    for (auto it = plays_.begin(); it != plays_.end();) {
        const Play& p = it->second;
        const bool over = p.inner >= 0 ? inner_->getState(p.inner) == eng::AudioState::Stopped : p.waiting.empty();
        it = over && it->first != waitingLoop_ ? plays_.erase(it) : std::next(it);
    }
}

}  // namespace web
