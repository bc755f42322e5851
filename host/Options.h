#pragma once
// The game's flags, one table for every host: the command line of the window and the headless
// runner, a replay's command line, the browser page's query string, the help text and the
// recording's `option` lines all come from it (host/Options.cpp).
#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace host {

struct Options {
    bool headless = false;
    bool help = false;
    std::string scriptPath;      // --script FILE
    int fps = 60;                // --fps N: headless virtual clock rate
    bool seedGiven = false;
    unsigned long long seed = 0; // --seed N
    int windowWidth = 0;         // --window WxH (pixels); 0 = the mode's default
    int windowHeight = 0;
    std::string dataDir;         // --data-dir DIR
    std::string mediaDir;        // --media-dir DIR
    bool eventLog = false;       // --event-log
    eng::LogLevel logLevel = eng::LogLevel::Info;  // --log-level: the least severe line written
    std::string adConfigUrl;     // --ad-config-url URL
    std::string adListUrl;       // --ad-list-url URL
    bool autoplay = false;       // --autoplay
    double quitAfter = 0;        // --quit-after SECONDS of game time (0 = never)
    std::string recordPath;      // --record FILE: the session's inputs, for --replay
    std::string replayPath;      // --replay FILE: plays a recording back (headless)
    enum class Ads { HostDefault, Test, None };
    Ads ads = Ads::HostDefault;  // --ads test|none
    bool online = false;         // --online: headless, the connectivity query answers true
};

// Whether the test-mode ad networks stand in for the ad SDKs: asked for with --ads, else in the
// window and the browser but not headless.
inline bool wantsTestAds(const Options& options) {
    return options.ads == Options::Ads::Test || (options.ads == Options::Ads::HostDefault && !options.headless);
}

// Where a flag can be given. A flag given where it has no meaning is refused, never ignored.
enum Host : unsigned {
    kWindow = 1,    // the desktop window (the command line without --headless or --replay)
    kHeadless = 2,  // --headless
    kReplay = 4,    // --replay FILE: seed, screen, inputs and recorded flags come from the file
    kBrowser = 8,   // the page's query string (web/QueryOptions.h)
    kPhone = 16,    // the phone: the activity's arguments to SDL_main (android/AndroidMain.cpp)
};
const char* hostName(Host host);  // "the window", "headless runs", "a replay", "the browser", "the phone app"

struct Flag {
    const char* name;       // without the dashes, e.g. "seed"
    const char* valueName;  // what it takes, e.g. "N", "WxH"; null for a switch
    const char* needs;      // the value in words, for "--NAME needs ...", e.g. "a number"
    unsigned hosts;         // Host bits
    bool recorded;          // a recording carries it (as an `option` line) and its replay applies it
    const char* help;       // for usageText; '\n' starts an indented line
    // Reads the flag into out: value is null for a switch. False with a message naming the flag.
    bool (*read)(const char* value, Options& out, std::string& error);
    // Recorded flags: the value a recording of a run with these options writes ("" for none).
    std::string (*recordedValue)(const Options& options);
};

const std::vector<Flag>& flagTable();
// The flag of that name (without the dashes), or null.
const Flag* findFlag(const std::string& name);
// Why the flag cannot be given there, or "" when it can.
std::string refusalFor(const Flag& flag, Host host);

// Parses argv; returns false (with a message in error) on a bad flag or a flag the host chosen by
// the command line (--headless, --replay or else the window) cannot honour. --help skips the
// host check.
bool parseOptions(int argc, char** argv, Options& out, std::string& error);
// As parseOptions, for a host its platform chose rather than the command line (the phone): every
// flag given must be that host's, --help included.
bool parseOptionsFor(Host host, int argc, char** argv, Options& out, std::string& error);
std::string usageText();

// The recorded flags of a run with these options, each as {name with its dashes, value}.
std::vector<std::vector<std::string>> recordedOptions(const Options& options);

}  // namespace host
