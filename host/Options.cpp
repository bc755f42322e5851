#include "host/Options.h"

#include <cctype>
#include <cstring>
#include <limits>

#include "engine/base/Numbers.h"
#include "host/Bounds.h"

namespace host {

namespace {

constexpr unsigned kCommandLine = kWindow | kHeadless | kReplay;
constexpr unsigned kEverywhere = kCommandLine | kBrowser | kPhone;

struct LevelName {
    eng::LogLevel level;
    const char* name;
};
const LevelName kLevels[] = {
    {eng::LogLevel::Debug, "debug"},
    {eng::LogLevel::Info, "info"},
    {eng::LogLevel::Warn, "warning"},
    {eng::LogLevel::Error, "error"},
};

bool fail(std::string& error, const std::string& why) {
    error = why;
    return false;
}

// A value that names something (a file, a folder, a URL): an empty one would quietly mean the
// default (for --data-dir, the player's own store).
bool nonEmpty(const char* flag, const char* what, const char* value, std::string& out, std::string& error) {
    if (!*value) return fail(error, std::string("--") + flag + " takes " + what + ", not an empty word");
    out = value;
    return true;
}

bool webUrl(const char* flag, const char* value, std::string& out, std::string& error) {
    const std::string text = value;
    auto startsWith = [&](const char* scheme) {
        const std::size_t n = std::strlen(scheme);
        if (text.size() <= n) return false;
        for (std::size_t i = 0; i < n; ++i) {
            if (std::tolower(static_cast<unsigned char>(text[i])) != scheme[i]) return false;
        }
        return true;
    };
    if (!startsWith("http://") && !startsWith("https://"))
        return fail(error, std::string("--") + flag + " takes an http:// or https:// URL");
    out = text;
    return true;
}

// The default folders differ by system (Files::defaultWritablePath, the media beside the .exe).
#ifdef _WIN32
constexpr const char* kDataDirHelp =
    "settings and downloads (default:\n%APPDATA%\\tavrilo-candy; a replay: a\nfresh temporary one)";
constexpr const char* kMediaDirHelp = "media root (default: media\\ beside the .exe)";
#else
constexpr const char* kDataDirHelp =
    "settings and downloads (default:\n$XDG_DATA_HOME/tavrilo-candy; a replay: a\nfresh temporary one)";
constexpr const char* kMediaDirHelp = "media root (default: the repository's media/)";
#endif

// Each flag's reader. A switch's reader is given no value.
const std::vector<Flag> kFlags = {
    {"headless", nullptr, nullptr, kHeadless | kReplay, false,
     "no window: virtual clock, scripted input",
     [](const char*, Options& o, std::string&) { return o.headless = true; }, nullptr},
    {"script", "FILE", "a file", kHeadless, false,
     "timed commands (TIME COMMAND ARGS...)",
     [](const char* v, Options& o, std::string& e) { return nonEmpty("script", "a file", v, o.scriptPath, e); },
     nullptr},
    {"fps", "N", "a number", kHeadless, false,
     "frames per second of game time, 4 to 1000\n(default 60)",
     [](const char* v, Options& o, std::string& e) {
         long long n = 0;
         if (!eng::parseWhole(v, kMinFps, kMaxFps, n))
             return fail(e, "--fps takes a whole number from " + std::to_string(kMinFps) + " to " +
                                std::to_string(kMaxFps));
         o.fps = int(n);
         return true;
     },
     nullptr},
    {"seed", "N", "a number", kWindow | kHeadless | kBrowser | kPhone, false,
     "seed of the random source (same seed and\nscript: the same run)",
     [](const char* v, Options& o, std::string& e) {
         long long n = 0;
         if (!eng::parseWhole(v, 0, kMaxSeed, n))
             return fail(e, "--seed takes a non-negative whole number up to " + std::to_string(kMaxSeed));
         o.seed = static_cast<unsigned long long>(n);
         o.seedGiven = true;
         return true;
     },
     nullptr},
    {"window", "WxH", "WxH", kWindow | kHeadless | kBrowser, false,
     "window or headless screen, pixels, each side\n"
     "16 to 8192, a window no larger than the\n"
     "display (default: window 540x960 or the\n"
     "largest of that shape that fits the screen;\n"
     "headless 640x1136)",
     [](const char* v, Options& o, std::string& e) {
         const char* x = std::strchr(v, 'x');
         long long w = 0, h = 0;
         if (!x || !eng::parseWhole(std::string(v, x), kMinWindowSide, kMaxWindowSide, w) ||
             !eng::parseWhole(x + 1, kMinWindowSide, kMaxWindowSide, h) || v[0] == '+' || v[0] == '-' ||
             x[1] == '+' || x[1] == '-')
             return fail(e, "--window takes WIDTHxHEIGHT in pixels, each from " + std::to_string(kMinWindowSide) +
                                " to " + std::to_string(kMaxWindowSide) + ", e.g. 540x960");
         o.windowWidth = int(w);
         o.windowHeight = int(h);
         return true;
     },
     nullptr},
    {"data-dir", "DIR", "a directory", kWindow | kHeadless | kReplay | kPhone, false,
     kDataDirHelp,
     [](const char* v, Options& o, std::string& e) { return nonEmpty("data-dir", "a directory", v, o.dataDir, e); },
     nullptr},
    {"media-dir", "DIR", "a directory", kWindow | kHeadless | kReplay | kPhone, false,
     kMediaDirHelp,
     [](const char* v, Options& o, std::string& e) { return nonEmpty("media-dir", "a directory", v, o.mediaDir, e); },
     nullptr},
    {"event-log", nullptr, nullptr, kEverywhere, false, "one line per platform event on stdout",
     [](const char*, Options& o, std::string&) { return o.eventLog = true; }, nullptr},
    {"log-level", "LEVEL", "debug, info, warning or error", kEverywhere, false,
     "the least severe stderr lines written: debug,\ninfo (default), warning or error",
     [](const char* v, Options& o, std::string& e) {
         for (const LevelName& l : kLevels) {
             if (std::strcmp(v, l.name) == 0) {
                 o.logLevel = l.level;
                 return true;
             }
         }
         return fail(e, "--log-level takes debug, info, warning or error");
     },
     nullptr},
    {"ad-config-url", "URL", "a URL", kWindow | kHeadless | kBrowser | kPhone, true, "the ad configuration's address (http, https)",
     [](const char* v, Options& o, std::string& e) { return webUrl("ad-config-url", v, o.adConfigUrl, e); },
     [](const Options& o) { return o.adConfigUrl; }},
    {"ad-list-url", "URL", "a URL", kWindow | kHeadless | kBrowser | kPhone, true, "the ad list's address (http, https)",
     [](const char* v, Options& o, std::string& e) { return webUrl("ad-list-url", v, o.adListUrl, e); },
     [](const Options& o) { return o.adListUrl; }},
    {"ads", "test|none", "test or none", kWindow | kHeadless | kBrowser | kPhone, true,
     "test: stand-in networks show a card labelled\n"
     "\"Test ad\" and report rewards as real ones\n"
     "would; none: ad requests do nothing (default:\n"
     "test in the window, none headless and on\nthe phone)",
     [](const char* v, Options& o, std::string& e) {
         if (std::strcmp(v, "test") == 0) o.ads = Options::Ads::Test;
         else if (std::strcmp(v, "none") == 0) o.ads = Options::Ads::None;
         else return fail(e, "--ads takes test or none");
         return true;
     },
     // As the host decided it (the window's default differs from the headless one's).
     [](const Options& o) { return std::string(wantsTestAds(o) ? "test" : "none"); }},
    {"autoplay", nullptr, nullptr, kWindow | kHeadless | kBrowser | kPhone, false,
     "the game plays by itself (headless: until\n--quit-after, the script's quit or a kill)",
     [](const char*, Options& o, std::string&) { return o.autoplay = true; }, nullptr},
    {"quit-after", "SECONDS", "seconds", kEverywhere, false,
     "quit after that much game time (headless\nwithout it: 60 s after the script's last\nline)",
     [](const char* v, Options& o, std::string& e) {
         double seconds = 0;
         if (!eng::parseReal(v, 0.0, std::numeric_limits<double>::max(), seconds) || !(seconds > 0))
             return fail(e, "--quit-after takes a positive, finite number of seconds");
         o.quitAfter = seconds;
         return true;
     },
     nullptr},
    {"record", "FILE", "a file", kCommandLine, false, "write every input of the session (for\n--replay)",
     [](const char* v, Options& o, std::string& e) { return nonEmpty("record", "a file", v, o.recordPath, e); },
     nullptr},
    {"replay", "FILE", "a file", kReplay, false,
     "play a recording back headless, frame by\nframe, in a fresh data folder",
     [](const char* v, Options& o, std::string& e) {
         o.headless = true;
         return nonEmpty("replay", "a file", v, o.replayPath, e);
     },
     nullptr},
    {"online", nullptr, nullptr, kHeadless, false, "the connectivity check answers true",
     [](const char*, Options& o, std::string&) { return o.online = true; }, nullptr},
    {"help", nullptr, nullptr, kCommandLine, false, "this text (also -h)",
     [](const char*, Options& o, std::string&) { return o.help = true; }, nullptr},
};

}  // namespace

const char* hostName(Host host) {
    switch (host) {
        case kWindow: return "the window";
        case kHeadless: return "headless runs";
        case kReplay: return "a replay";
        case kBrowser: return "the browser";
        case kPhone: return "the phone app";
    }
    return "this host";
}

const std::vector<Flag>& flagTable() { return kFlags; }

const Flag* findFlag(const std::string& name) {
    for (const Flag& f : kFlags) {
        if (name == f.name) return &f;
    }
    return nullptr;
}

std::string refusalFor(const Flag& flag, Host host) {
    if (flag.hosts & host) return "";
    std::string text = std::string("--") + flag.name + " is not used in " + hostName(host);
    if (host == kReplay) return text + ": the recording holds the seed, the screen, the inputs and the ad options";
    std::string where;
    for (Host h : {kWindow, kHeadless, kReplay, kBrowser, kPhone}) {
        if (!(flag.hosts & h)) continue;
        if (!where.empty()) where += ", ";
        where += hostName(h);
    }
    return text + " (only in " + where + ")";
}

std::string usageText() {
    std::string text =
        "Usage: tavrilo-candy [options]\n"
        "Each flag works where its letters say: W the window, H headless (--headless),\n"
        "R a replay (--replay), B the browser page's query (?name=value&...),\n"
        "P the phone (the activity's arguments to SDL_main).\n";
    const std::size_t helpColumn = 35;
    for (const Flag& f : kFlags) {
        std::string head = std::string("  --") + f.name;
        if (f.valueName) head += std::string(" ") + f.valueName;
        if (head.size() < 24) head.resize(24, ' ');
        else head += ' ';
        const unsigned bits[] = {kWindow, kHeadless, kReplay, kBrowser, kPhone};
        const char letters[] = {'W', 'H', 'R', 'B', 'P'};
        for (int i = 0; i < 5; ++i) {
            head += (f.hosts & bits[i]) ? letters[i] : '.';
            head += ' ';
        }
        head.resize(helpColumn, ' ');
        text += head;
        for (const char* c = f.help; *c; ++c) {
            text += *c;
            if (*c == '\n') text += std::string(helpColumn, ' ');
        }
        text += '\n';
    }
    text +=
        "Window keys: mouse = touch, Left/Right or A/D = tilt, Escape/Backspace = back,\n"
        "P = pause/resume, F11 = fullscreen.\n";
    return text;
}

namespace {

// Reads every word into out; the flags given, in order, into given.
bool readWords(int argc, char** argv, Options& out, std::vector<const Flag*>& given, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const Flag* flag = word == "-h" ? findFlag("help") : word.rfind("--", 0) == 0 ? findFlag(word.substr(2)) : nullptr;
        if (!flag) return fail(error, "unknown option " + word);
        const char* value = nullptr;
        if (flag->valueName) {
            if (i + 1 >= argc) return fail(error, word + " needs " + flag->needs);
            value = argv[++i];
        }
        if (!flag->read(value, out, error)) return false;
        given.push_back(flag);
    }
    return true;
}

bool allHonouredBy(Host host, const std::vector<const Flag*>& given, std::string& error) {
    for (const Flag* flag : given) {
        error = refusalFor(*flag, host);
        if (!error.empty()) return false;
    }
    return true;
}

}  // namespace

bool parseOptions(int argc, char** argv, Options& out, std::string& error) {
    std::vector<const Flag*> given;
    if (!readWords(argc, argv, out, given, error)) return false;
    if (out.help) return true;
    const Host host = !out.replayPath.empty() ? kReplay : out.headless ? kHeadless : kWindow;
    return allHonouredBy(host, given, error);
}

bool parseOptionsFor(Host host, int argc, char** argv, Options& out, std::string& error) {
    std::vector<const Flag*> given;
    return readWords(argc, argv, out, given, error) && allHonouredBy(host, given, error);
}

std::vector<std::vector<std::string>> recordedOptions(const Options& options) {
    std::vector<std::vector<std::string>> out;
    for (const Flag& f : kFlags) {
        if (!f.recorded) continue;
        const std::string value = f.recordedValue(options);
        if (!value.empty()) out.push_back({std::string("--") + f.name, value});
    }
    return out;
}

}  // namespace host
