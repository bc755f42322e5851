#pragma once
// Sounds that the page streams after the first frame (web/page/boot.js): an audio back end in
// front of the real one, for which a sound on its way is no error.
//
// - A sound that is expected and has not arrived is not opened: a preload waits for its arrival;
//   an effect played meanwhile is not heard (the play fails quietly, as a play of a missing file
//   does, without a log line).
// - A loop played before its file has arrived is a play that is still loading: it has an id of
//   its own, reports Initialising (so it does not count as playing), keeps its volume and its
//   pause, and starts when the file arrives, unless it was stopped or another loop was played
//   since (one music stream, as the mixer has). The page is told which loop is wanted, so that
//   one comes next.
//
// Every play gets an id of this back end's own, mapped onto the real one's; ids of plays that have
// ended are forgotten as they are found, so the map holds about as many ids as sounds play.
// Lifetime: installed as the audio back end for the page's life. Thread: the page's only thread.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/audio/Audio.h"

namespace web {

class StreamedAudio final : public eng::AudioBackend {
public:
    // inner: the real back end. want(fullPath): called once for each loop played before it arrived.
    StreamedAudio(std::unique_ptr<eng::AudioBackend> inner, std::function<void(const std::string&)> want);

    // A sound file that will arrive later (full path, as the back end is given paths).
    void expect(const std::string& fullPath) { expected_.insert(fullPath); }
    // It has arrived: preloads that waited for it are made, and the wanted loop starts.
    void arrived(const std::string& fullPath);

    void preload(const std::string& fullPath) override;
    int play(const std::string& fullPath, bool loop, float volume) override;
    void stop(int id) override;
    void pause(int id) override;
    void resume(int id) override;
    void setVolume(int id, float volume) override;
    eng::AudioState getState(int id) override;
    void stopAll() override;
    void pauseAll() override;
    void resumeAll() override;
    void update(float dt) override;

private:
    struct Play {
        int inner = -1;       // the real back end's id; -1 while the loop waits for its file
        std::string waiting;  // the file a waiting loop wants ("" once started)
        float volume = 0;
        bool paused = false;
    };
    Play* find(int id);
    int remember(Play play);

    std::unique_ptr<eng::AudioBackend> inner_;
    std::function<void(const std::string&)> want_;
    std::unordered_set<std::string> expected_;
    std::unordered_set<std::string> preloadLater_;
    std::unordered_map<int, Play> plays_;
    int waitingLoop_ = -1;  // the one loop waiting for its file, if any (our id)
    int playingLoop_ = -1;  // the last loop started on the real back end (its id)
    int nextId_ = 0;
    int framesSincePrune_ = 0;
};

}  // namespace web
