#pragma once
// For a headless run on its virtual clock: while a download is under way, game time must not
// outrun real time, so a script's timings hold against a real server. (A replay never waits:
// desktop/Headless.cpp, runReplay.) After a frame that put game time ahead of real time, the host waits for the downloads,
// never longer than one real clock step per frame (host/Bounds.h) and only while a transfer is
// still under way: no step, however long, makes it sleep for its length.
//
// Thread: the game thread, after each frame.
#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/net/Downloader.h"
#include "host/Bounds.h"

namespace host {

class DownloadPacing {
public:
    // gameTime: seconds of game time stepped so far.
    void afterFrame(double gameTime) {
        using Clock = std::chrono::steady_clock;
        using Seconds = std::chrono::duration<double>;
        if (eng::Downloader::activeTransferCount() == 0) {
            pacing_ = false;
            return;
        }
        const Clock::time_point now = Clock::now();
        if (!pacing_) {
            pacing_ = true;
            realStart_ = now;
            gameStart_ = gameTime;
        }
        const double ahead = (gameTime - gameStart_) - Seconds(now - realStart_).count();
        if (!(ahead > 0)) return;
        const Clock::time_point until =
            now + std::chrono::duration_cast<Clock::duration>(Seconds(std::min(ahead, kMaxStepSeconds)));
        while (eng::Downloader::activeTransferCount() > 0) {
            const Clock::time_point at = Clock::now();
            if (at >= until) break;
            std::this_thread::sleep_for(std::min<Clock::duration>(until - at, std::chrono::milliseconds(2)));
        }
    }

private:
    bool pacing_ = false;
    std::chrono::steady_clock::time_point realStart_;
    double gameStart_ = 0;
};

}  // namespace host
