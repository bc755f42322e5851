#include "desktop/Headless.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <memory>
#include <thread>

#include "desktop/DesktopServices.h"
#include "engine/assets/Files.h"
#include "engine/base/Log.h"
#include "engine/base/Numbers.h"
#include "engine/input/Events.h"
#include "engine/net/Downloader.h"
#include "engine/platform/Application.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/storage/Settings.h"
#include "host/DownloadPacing.h"
#include "host/Recording.h"

namespace desktop {

namespace {

const char* const kTag = "headless";
constexpr double kTapLength = 0.05;      // seconds between a tap's down and up
constexpr double kIdleTail = 60.0;       // seconds run after the last command when nothing quits
constexpr int kScreenWidth = 640, kScreenHeight = 1136;  // pixels, unless --window says otherwise

}  // namespace

namespace {

// Headless, the message box is logged (by the platform call) and dismissed at once; a link is
// logged and not opened; the connectivity query answers --online.
eng::PlatformServices headlessServices(const host::Options& options) {
    eng::PlatformServices services;
    const bool online = options.online;
    services.isInternetAvailable = [online] { return online; };
    services.openLink = [](const std::string&) { return true; };
    services.showMessageBox = [](const std::string&, const std::string&) {};
    return services;
}

// A launch that did not happen: headless says why on stderr when the player must act.
int launchFailed(const host::HostCore& host, host::AppResult result) {
    if (result == host::AppResult::FolderInUse) {
        const host::HostMessage message = host::folderInUseMessage(host.dataFolder());
        std::fprintf(stderr, "tavrilo-candy: %s: %s\n", message.title.c_str(), message.text.c_str());
    }
    return host::exitCode(result);
}

eng::Size headlessScreen(const host::Options& options) {
    return eng::Size(float(options.windowWidth > 0 ? options.windowWidth : kScreenWidth),
                     float(options.windowHeight > 0 ? options.windowHeight : kScreenHeight));
}

class Runner {
public:
    Runner(host::HostCore& host, const host::Options& options) : host_(host), options_(options) {}

    int run(std::vector<host::ScriptCommand> commands) {
        screen_ = headlessScreen(options_);
        const host::AppResult launched = host_.init(screen_, headlessServices(options_));
        if (launched != host::AppResult::Continue) return launchFailed(host_, launched);

        // Touch-ups of taps are queued as commands of their own.
        for (const host::ScriptCommand& c : commands) {
            if (c.name == "tap") {
                host::ScriptCommand down = c, up = c;
                down.name = "down";
                up.name = "up";
                up.time = c.time + kTapLength;
                queue_.push_back(down);
                queue_.push_back(up);
            } else {
                queue_.push_back(c);
            }
        }
        std::stable_sort(queue_.begin(), queue_.end(),
                         [](const host::ScriptCommand& a, const host::ScriptCommand& b) { return a.time < b.time; });
        const double lastTime = queue_.empty() ? 0.0 : queue_.back().time;
        // The bot plays until --quit-after (or a script's quit, or a kill).
        const double endTime = options_.quitAfter > 0 ? options_.quitAfter
                               : options_.autoplay    ? std::numeric_limits<double>::infinity()
                                                      : lastTime + kIdleTail;

        const double dt = 1.0 / options_.fps;
        long long frame = 0;
        std::size_t next = 0;
        while (true) {
            const double now = frame * dt;  // virtual clock, including time spent in the background
            while (next < queue_.size() && queue_[next].time <= now + 1e-9) {
                const host::AppResult r = execute(queue_[next]);
                if (r != host::AppResult::Continue) return host::exitCode(r);
                ++next;
            }
            if (now >= endTime - 1e-9) break;
            const host::AppResult r = host_.iterate(dt);
            if (r != host::AppResult::Continue) return host::exitCode(r);
            ++frame;
            pace_.afterFrame(frame * dt);
        }
        return 0;
    }

private:
    host::AppResult execute(const host::ScriptCommand& c) {
        using Phase = eng::EventDispatcher::TouchPhase;
        if (c.name == "down") {
            activeTouch_ = nextTouchId_++;
            host_.touch(Phase::Began, activeTouch_, c.point);
        } else if (c.name == "move") {
            host_.touch(Phase::Moved, activeTouch_, c.point);
        } else if (c.name == "up") {
            host_.touch(Phase::Ended, activeTouch_, c.point);
        } else if (c.name == "cancel") {
            host_.touch(Phase::Cancelled, activeTouch_, c.point);
        } else if (c.name == "tilt") {
            // The device's accelerometer, lying flat but for its x.
            eng::Acceleration reading;
            reading.x = c.tiltX;
            reading.z = -1;
            host_.setDeviceTilt(reading);
        } else if (c.name == "key") {
            const eng::KeyCode code = scriptKey(c.args[0]);
            host_.key(code, true);
            host_.key(code, false);
        } else if (c.name == "background") {
            host_.enterBackground();
        } else if (c.name == "foreground") {
            host_.enterForeground();
        } else if (c.name == "pause") {
            host_.togglePause();
        } else if (c.name == "set") {
            const std::string& key = c.args[0];
            const std::string& type = c.args[1];
            const std::string& value = c.args[2];
            int number = 0;
            if (type == "bool") eng::Settings::setBool(key, value == "true" || value == "1");
            else if (type == "int" && eng::parseInt(value, number)) eng::Settings::setInt(key, number);
            else if (type == "string") eng::Settings::setString(key, value);
        } else if (c.name == "screenshot") {
            if (!screenshot(c.args[0])) return host::AppResult::Failure;
        } else if (c.name == "quit") {
            host_.requestQuit();
            return host::AppResult::Success;
        }
        return host::AppResult::Continue;
    }

    // The key names a script may use, as the window's keys reach the game.
    static eng::KeyCode scriptKey(const std::string& name) {
        if (name == "back") return eng::KeyCode::Back;
        if (name == "enter") return eng::KeyCode::Enter;
        if (name == "space") return eng::KeyCode::Space;
        if (name == "menu") return eng::KeyCode::Menu;
        if (name == "left") return eng::KeyCode::Left;
        if (name == "right") return eng::KeyCode::Right;
        if (name == "up") return eng::KeyCode::Up;
        if (name == "down") return eng::KeyCode::Down;
        return eng::KeyCode::Other;
    }

    // The frame as the window would show it, into a software surface of the screen's size. False,
    // after a message naming the path, when it cannot be written whole.
    bool screenshot(const std::string& path) {
        if (!renderer_) renderer_ = eng::Renderer::createSoftware(int(screen_.width), int(screen_.height));
        eng::Director* director = eng::Director::getInstance();
        if (!renderer_ || !host_.drawFrame(*renderer_, director->getRunningScene()) || !renderer_->saveScreenshot(path)) {
            ENG_LOGE(kTag, "the screenshot %s could not be written", path.c_str());
            return false;
        }
        return true;
    }

    host::HostCore& host_;
    const host::Options& options_;
    host::DownloadPacing pace_;
    std::vector<host::ScriptCommand> queue_;
    std::unique_ptr<eng::Renderer> renderer_;  // made by the first screenshot
    eng::Size screen_;
    int nextTouchId_ = 1;
    int activeTouch_ = 0;
};

}  // namespace

int runHeadless(host::HostCore& host, const host::Options& options) {
    std::vector<host::ScriptCommand> commands;
    std::string error;
    if (!options.scriptPath.empty() && !host::loadScript(options.scriptPath, commands, error)) {
        ENG_LOGE(kTag, "%s", error.c_str());
        return 2;
    }
    Runner runner(host, options);
    return runner.run(std::move(commands));
}

bool loadReplay(host::Options& options, host::Recording& recording, std::string& error) {
    if (!host::checkRecording(options.replayPath, recording, error)) return false;
    host::applyRecording(recording, options);
    return true;
}

int runReplay(host::HostCore& host, const host::Options& options, const host::Recording& recording) {
    using Kind = host::RecordedInput::Kind;
    // The window's platform, as far as the game can tell: its services, but links are logged and
    // not opened, and the connectivity query answers what it answered then, in the same order.
    auto answers = std::make_shared<std::deque<bool>>(recording.onlineAnswers.begin(), recording.onlineAnswers.end());
    eng::PlatformServices services = desktopServices();
    services.openLink = [](const std::string&) { return true; };
    services.isInternetAvailable = [answers] {
        if (answers->empty()) {
            ENG_LOGW(kTag, "the game asks for connectivity more often than the recorded session did; answering false");
            return false;
        }
        const bool answer = answers->front();
        answers->pop_front();
        return answer;
    };
    // The file was checked whole by loadReplay; it is read again as it plays, an input at a time.
    host::RecordingReader reader;
    host::Recording head;
    std::string error;
    if (!reader.open(options.replayPath, error) || !reader.readHead(head, error)) {
        ENG_LOGE(kTag, "%s: %s", options.replayPath.c_str(), error.c_str());
        return 2;
    }
    host.presetSettings(recording.settings);
    const host::AppResult launched = host.init(recording.screen, std::move(services));
    if (launched != host::AppResult::Continue) return launchFailed(host, launched);
    // Frames follow one another as fast as they run, never held for the real clock, downloads in
    // flight or not: a step's length costs no real time, and a recording from anyone cannot make
    // the replay wait. A result arrives in whichever frame runs when it comes; the event log
    // compared against the recorded session's leaves the download lines out.
    host::RecordedInput in;
    while (true) {
        switch (reader.next(in, error)) {
            case host::RecordingReader::Next::End: return 0;
            case host::RecordingReader::Next::Error:
                // Changed since it was checked.
                ENG_LOGE(kTag, "%s: %s", options.replayPath.c_str(), error.c_str());
                return 2;
            case host::RecordingReader::Next::Input: break;
        }
        switch (in.kind) {
            case Kind::Touch: host.touch(in.phase, in.touchId, in.point); break;
            case Kind::Key: host.key(in.key, in.pressed); break;
            case Kind::Tilt: host.tilt(in.reading); break;
            case Kind::Background: host.enterBackground(); break;
            case Kind::Foreground: host.enterForeground(); break;
            case Kind::Pause: host.pause(); break;
            case Kind::Resume: host.resume(); break;
            case Kind::Online: break;  // answered when asked, above
            case Kind::Step:
                if (options.quitAfter > 0 && eng::Director::getInstance()->getTotalTime() >= options.quitAfter) return 0;
                // Only what the recording holds: its tilt lines are the frames' tilt.
                host.frame(in.dt);
                break;
        }
    }
}

}  // namespace desktop
