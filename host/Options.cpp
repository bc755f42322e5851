#include "host/Options.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {

bool parseInt(const char* text, long long low, long long high, long long& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    if (*end != '\0' || value < low || value > high) return false;
    out = value;
    return true;
}

}  // namespace

std::string usageText() {
    return "Usage: tavrilo-candy [options]\n"
           "  --headless             no window: virtual clock, scripted input (see --script)\n"
           "  --script FILE          script of timed commands (TIME COMMAND ARGS...; '#' comments)\n"
           "  --fps N                headless frames per second of game time (default 60)\n"
           "  --seed N               seed of the random source (same seed + script = same run)\n"
           "  --window WxH           window / headless screen size in pixels\n"
           "                         (defaults: window 540x960 or the largest of that shape that\n"
           "                         fits the screen, headless 640x1136)\n"
           "  --data-dir DIR         writable directory for settings and downloads\n"
#ifdef _WIN32
           "                         (default: %APPDATA%\\tavrilo-candy)\n"
           "  --media-dir DIR        media root (default: media\\ beside the .exe)\n"
#else
           "                         (default: $XDG_DATA_HOME/tavrilo-candy)\n"
           "  --media-dir DIR        media root (default: the repository's media/)\n"
#endif
           "  --event-log            one line per platform event on stdout\n"
           "  --ad-config-url URL    override the ad configuration endpoint\n"
           "  --ad-list-url URL      override the ad list endpoint\n"
           "  --autoplay             the game plays by itself; headless, it plays until --quit-after,\n"
           "                         a script's quit, or the process is stopped\n"
           "  --quit-after SECONDS   quit after that much game time (headless without it: 60 s after\n"
           "                         the script's last command)\n"
           "  --record FILE          write every input of the session to FILE (for --replay)\n"
           "  --replay FILE          play a recording back headless, frame by frame (implies\n"
           "                         --headless; seed, screen and options come from the file)\n"
           "  --ads test|none        test: stand-in ad networks show a card labelled \"Test ad\" and\n"
           "                         report rewards as the real ones would; none: ad requests do nothing\n"
           "                         (default: test in the window, none headless)\n"
           "  --online               headless: the connectivity check answers true (default: offline)\n"
           "  --help                 this text\n"
           "Window keys: mouse = touch, Left/Right or A/D = tilt, Escape/Backspace = back,\n"
           "P = pause/resume, F11 = fullscreen.\n";
}

bool parseOptions(int argc, char** argv, Options& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                error = flag + " needs " + what;
                return nullptr;
            }
            return argv[++i];
        };
        long long number = 0;
        if (flag == "--headless") {
            out.headless = true;
        } else if (flag == "--help" || flag == "-h") {
            out.help = true;
        } else if (flag == "--event-log") {
            out.eventLog = true;
        } else if (flag == "--autoplay") {
            out.autoplay = true;
        } else if (flag == "--online") {
            out.online = true;
        } else if (flag == "--ads") {
            const char* v = value("test or none");
            if (!v) return false;
            const std::string mode = v;
            if (mode == "test") {
                out.ads = Options::Ads::Test;
            } else if (mode == "none") {
                out.ads = Options::Ads::None;
            } else {
                error = "--ads takes test or none";
                return false;
            }
        } else if (flag == "--script") {
            const char* v = value("a file");
            if (!v) return false;
            out.scriptPath = v;
        } else if (flag == "--fps") {
            const char* v = value("a number");
            if (!v) return false;
            if (!parseInt(v, 1, 1000, number)) {
                error = "--fps takes a whole number from 1 to 1000";
                return false;
            }
            out.fps = static_cast<int>(number);
        } else if (flag == "--seed") {
            const char* v = value("a number");
            if (!v) return false;
            if (!parseInt(v, 0, (1LL << 62), number)) {
                error = "--seed takes a non-negative whole number";
                return false;
            }
            out.seed = static_cast<unsigned long long>(number);
            out.seedGiven = true;
        } else if (flag == "--window") {
            const char* v = value("WxH");
            if (!v) return false;
            const char* x = std::strchr(v, 'x');
            long long w = 0, h = 0;
            if (!x || !parseInt(std::string(v, x).c_str(), 16, 16384, w) || !parseInt(x + 1, 16, 16384, h)) {
                error = "--window takes WIDTHxHEIGHT in pixels, e.g. 540x960";
                return false;
            }
            out.windowWidth = static_cast<int>(w);
            out.windowHeight = static_cast<int>(h);
        } else if (flag == "--data-dir") {
            const char* v = value("a directory");
            if (!v) return false;
            out.dataDir = v;
        } else if (flag == "--media-dir") {
            const char* v = value("a directory");
            if (!v) return false;
            out.mediaDir = v;
        } else if (flag == "--ad-config-url") {
            const char* v = value("a URL");
            if (!v) return false;
            out.adConfigUrl = v;
        } else if (flag == "--ad-list-url") {
            const char* v = value("a URL");
            if (!v) return false;
            out.adListUrl = v;
        } else if (flag == "--quit-after") {
            const char* v = value("seconds");
            if (!v) return false;
            char* end = nullptr;
            double seconds = std::strtod(v, &end);
            if (*end != '\0' || !(seconds > 0) || !std::isfinite(seconds)) {
                error = "--quit-after takes a positive, finite number of seconds";
                return false;
            }
            out.quitAfter = seconds;
        } else if (flag == "--record") {
            const char* v = value("a file");
            if (!v) return false;
            out.recordPath = v;
        } else if (flag == "--replay") {
            const char* v = value("a file");
            if (!v) return false;
            out.replayPath = v;
            out.headless = true;
        } else {
            error = "unknown option " + flag;
            return false;
        }
    }
    if (!out.replayPath.empty() &&
        (!out.scriptPath.empty() || out.autoplay || out.seedGiven || out.windowWidth > 0)) {
        error = "--replay takes its inputs, seed and screen from the recording: no --script, "
                "--autoplay, --seed or --window with it";
        return false;
    }
    return true;
}

std::vector<std::vector<std::string>> recordedOptions(const Options& options) {
    std::vector<std::vector<std::string>> out;
    if (!options.adConfigUrl.empty()) out.push_back({"--ad-config-url", options.adConfigUrl});
    if (!options.adListUrl.empty()) out.push_back({"--ad-list-url", options.adListUrl});
    // As the host decided it (the window's default differs from the headless one's).
    out.push_back({"--ads", wantsTestAds(options) ? "test" : "none"});
    return out;
}

}  // namespace host
