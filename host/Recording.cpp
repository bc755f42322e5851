#include "host/Recording.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"

namespace host {

namespace {

constexpr const char* kTag = "record";
constexpr const char* kMagic = "tavrilo-candy recording";

using Phase = eng::EventDispatcher::TouchPhase;

struct KeySpelling {
    eng::KeyCode code;
    const char* name;
};
const KeySpelling kKeys[] = {
    {eng::KeyCode::Back, "back"}, {eng::KeyCode::Enter, "enter"}, {eng::KeyCode::Space, "space"},
    {eng::KeyCode::Left, "left"}, {eng::KeyCode::Right, "right"}, {eng::KeyCode::Up, "up"},
    {eng::KeyCode::Down, "down"}, {eng::KeyCode::Menu, "menu"},   {eng::KeyCode::Other, "other"},
    {eng::KeyCode::None, "none"},
};

const char* phaseName(Phase phase) {
    switch (phase) {
        case Phase::Began: return "began";
        case Phase::Moved: return "moved";
        case Phase::Ended: return "ended";
        case Phase::Cancelled: return "cancelled";
    }
    return "cancelled";
}

// Shortest texts that read back to the same value.
std::string floatText(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", double(v));
    return buf;
}
std::string doubleText(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// ---- reading ----------------------------------------------------------------------------------

// Splits a line into words; a word starting with '"' runs to its closing quote and is unquoted.
bool splitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] != '"') {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
            words.push_back(std::move(word));
            continue;
        }
        ++i;
        bool closed = false;
        while (i < line.size()) {
            const char c = line[i++];
            if (c == '"') {
                closed = true;
                break;
            }
            if (c != '\\') {
                word += c;
                continue;
            }
            if (i >= line.size()) break;
            const char e = line[i++];
            if (e == '"' || e == '\\') {
                word += e;
            } else if (e == 'x' && i + 2 <= line.size() && std::isxdigit(static_cast<unsigned char>(line[i])) &&
                       std::isxdigit(static_cast<unsigned char>(line[i + 1]))) {
                word += static_cast<char>(std::strtol(line.substr(i, 2).c_str(), nullptr, 16));
                i += 2;
            } else {
                error = std::string("an unknown escape \\") + e + " in a quoted string";
                return false;
            }
        }
        if (!closed) {
            error = "a quoted string without its closing quote";
            return false;
        }
        words.push_back(std::move(word));
    }
    return true;
}

bool toDouble(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && errno != ERANGE && std::isfinite(out);
}

bool toFloat(const std::string& text, float& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size() && errno != ERANGE && std::isfinite(out);
}

bool toWhole(const std::string& text, long long low, long long high, long long& out) {
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-')) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(text.c_str(), &end, 10);
    return end == text.c_str() + text.size() && errno != ERANGE && out >= low && out <= high;
}

bool toSeed(const std::string& text, unsigned long long& out) {
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoull(text.c_str(), &end, 10);
    return end == text.c_str() + text.size() && errno != ERANGE;
}

bool parsePhase(const std::string& text, Phase& out) {
    for (Phase p : {Phase::Began, Phase::Moved, Phase::Ended, Phase::Cancelled}) {
        if (text == phaseName(p)) {
            out = p;
            return true;
        }
    }
    return false;
}

bool parseKey(const std::string& text, eng::KeyCode& out) {
    for (const KeySpelling& k : kKeys) {
        if (text == k.name) {
            out = k.code;
            return true;
        }
    }
    return false;
}

// One input line (after its frame number): false with the reason.
bool parseInput(const std::vector<std::string>& w, RecordedInput& in, std::string& why) {
    using Kind = RecordedInput::Kind;
    const std::string& what = w[1];
    auto args = [&](std::size_t n, const char* shape) {
        if (w.size() == n + 2) return true;
        why = what + " takes " + shape;
        return false;
    };
    if (what == "touch") {
        if (!args(4, "PHASE ID X Y")) return false;
        long long id = 0;
        in.kind = Kind::Touch;
        if (!parsePhase(w[2], in.phase)) return (why = "a touch phase is began, moved, ended or cancelled"), false;
        if (!toWhole(w[3], -2147483647LL - 1, 2147483647LL, id) || !toFloat(w[4], in.point.x) ||
            !toFloat(w[5], in.point.y))
            return (why = "touch takes PHASE ID X Y: a whole ID, finite X and Y"), false;
        in.touchId = static_cast<int>(id);
    } else if (what == "key") {
        if (!args(2, "NAME down|up")) return false;
        in.kind = Kind::Key;
        if (!parseKey(w[2], in.key)) return (why = "unknown key " + w[2]), false;
        if (w[3] != "down" && w[3] != "up") return (why = "a key is down or up"), false;
        in.pressed = w[3] == "down";
    } else if (what == "tilt") {
        if (!args(4, "X Y Z TIMESTAMP")) return false;
        in.kind = Kind::Tilt;
        if (!toDouble(w[2], in.reading.x) || !toDouble(w[3], in.reading.y) || !toDouble(w[4], in.reading.z) ||
            !toDouble(w[5], in.reading.timestamp))
            return (why = "tilt takes four finite numbers"), false;
    } else if (what == "background" || what == "foreground" || what == "pause" || what == "resume") {
        if (!args(0, "no arguments")) return false;
        in.kind = what == "background"   ? Kind::Background
                  : what == "foreground" ? Kind::Foreground
                  : what == "pause"      ? Kind::Pause
                                         : Kind::Resume;
    } else if (what == "online") {
        if (!args(1, "true or false")) return false;
        in.kind = Kind::Online;
        if (w[2] != "true" && w[2] != "false") return (why = "online takes true or false"), false;
        in.pressed = w[2] == "true";
    } else if (what == "step") {
        if (!args(1, "DT")) return false;
        in.kind = Kind::Step;
        if (!toDouble(w[2], in.dt) || in.dt < 0) return (why = "a step takes a finite DT of 0 or more seconds"), false;
    } else {
        why = "unknown input " + what;
        return false;
    }
    return true;
}

}  // namespace

const char* keyName(eng::KeyCode code) {
    for (const KeySpelling& k : kKeys) {
        if (k.code == code) return k.name;
    }
    return "other";
}

std::string quoteRecorded(const std::string& bytes) {
    std::string out = "\"";
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7f) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        } else {
            out += ch;
        }
    }
    out += '"';
    return out;
}

bool parseRecording(const std::string& text, Recording& out, std::string& error) {
    out = Recording();
    // Split by hand, not with std::istringstream: iostreams would bring the locale library into
    // the browser's download.
    std::string line;
    std::size_t next = 0;  // start of the line after `line`
    int number = 0;
    enum class Part { Magic, Head, Inputs, Done } part = Part::Magic;
    bool haveSeed = false, haveScreen = false;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (next < text.size()) {
        const std::size_t end = std::min(text.find('\n', next), text.size());
        line.assign(text, next, end - next);
        next = end + 1;
        ++number;
        std::vector<std::string> w;
        std::string why;
        if (!splitWords(line, w, why)) return fail(why);
        if (w.empty()) continue;
        if (part == Part::Done) return fail("nothing may follow the end line");
        if (part == Part::Magic) {
            if (w.size() != 3 || w[0] + " " + w[1] != kMagic)
                return fail("not a recording of this game (it starts with \"" + std::string(kMagic) + " VERSION\")");
            long long version = 0;
            if (!toWhole(w[2], 0, 1000000, version) || version != kRecordingVersion)
                return fail("recording version " + w[2] + "; this build reads version " +
                            std::to_string(kRecordingVersion));
            part = Part::Head;
            continue;
        }
        if (part == Part::Head) {
            if (w[0] == "seed") {
                if (w.size() != 2 || !toSeed(w[1], out.seed)) return fail("seed takes a whole number");
                haveSeed = true;
            } else if (w[0] == "screen") {
                long long sw = 0, sh = 0;
                if (w.size() != 3 || !toWhole(w[1], 1, 65536, sw) || !toWhole(w[2], 1, 65536, sh))
                    return fail("screen takes WIDTH HEIGHT in pixels");
                out.screen = eng::Size(float(sw), float(sh));
                haveScreen = true;
            } else if (w[0] == "option") {
                if (w.size() < 2 || w.size() > 3 || w[1].rfind("--", 0) != 0)
                    return fail("option takes --NAME and at most one value");
                out.options.insert(out.options.end(), w.begin() + 1, w.end());
            } else if (w[0] == "setting") {
                if (w.size() != 4) return fail("setting takes KEY TYPE VALUE");
                eng::Settings::Entry e{w[1], w[2], w[3]};
                long long n = 0;
                if (e.type == "bool") {
                    if (e.text != "true" && e.text != "false") return fail("a bool setting is true or false");
                } else if (e.type == "int") {
                    if (!toWhole(e.text, -2147483647LL - 1, 2147483647LL, n)) return fail("an int setting is a whole number in the int range");
                } else if (e.type != "string") {
                    return fail("a setting's type is bool, int or string");
                }
                out.settings.push_back(std::move(e));
            } else if (w[0] == "inputs") {
                if (w.size() != 1) return fail("inputs takes no arguments");
                if (!haveSeed || !haveScreen) return fail("the seed and screen lines come before the inputs");
                part = Part::Inputs;
            } else {
                return fail("unknown line " + w[0] + " before the inputs");
            }
            continue;
        }
        // Inputs.
        if (w[0] == "end") {
            long long frames = 0;
            if (w.size() != 2 || !toWhole(w[1], 0, (1LL << 53), frames)) return fail("end takes the number of frames");
            if (frames != out.frames)
                return fail("end says " + w[1] + " frames; the file steps " + std::to_string(out.frames));
            part = Part::Done;
            continue;
        }
        long long frame = 0;
        if (!toWhole(w[0], 0, (1LL << 53), frame) || w.size() < 2) return fail("an input line starts with its frame number and a kind");
        if (frame != out.frames)
            return fail("frame " + w[0] + " out of order: " + std::to_string(out.frames) + " frames were stepped before it");
        RecordedInput in;
        in.frame = frame;
        in.line = number;
        if (!parseInput(w, in, why)) return fail(why);
        if (in.kind == RecordedInput::Kind::Step) ++out.frames;
        out.inputs.push_back(in);
    }
    if (part == Part::Magic) return fail("an empty file is no recording");
    if (part != Part::Done)
        return fail(part == Part::Head ? "the file ends before its inputs" : "the file ends without its end line (cut short?)");
    return true;
}

// ---- writing ----------------------------------------------------------------------------------

Recorder::~Recorder() { finish(); }

bool Recorder::open(const std::string& path, std::string& error) {
    finish();
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    path_ = path;
    frames_ = 0;
    failed_ = false;
    return true;
}

void Recorder::line(const std::string& text) {
    if (!file_ || failed_) return;
    if (std::fputs(text.c_str(), file_) < 0 || std::fputc('\n', file_) == EOF) {
        failed_ = true;
        ENG_LOGE(kTag, "writing %s failed (%s); the rest of the session is not recorded", path_.c_str(),
                 std::strerror(errno));
    }
}

void Recorder::begin(unsigned long long seed, eng::Size screen,
                     const std::vector<std::vector<std::string>>& options,
                     const std::vector<eng::Settings::Entry>& settings) {
    line(std::string(kMagic) + " " + std::to_string(kRecordingVersion));
    line("seed " + std::to_string(seed));
    line("screen " + std::to_string(int(std::lround(screen.width))) + " " + std::to_string(int(std::lround(screen.height))));
    for (const std::vector<std::string>& option : options) {
        if (option.empty()) continue;
        std::string text = "option " + option[0];
        for (std::size_t i = 1; i < option.size(); ++i) text += " " + quoteRecorded(option[i]);
        line(text);
    }
    for (const eng::Settings::Entry& e : settings) {
        line("setting " + quoteRecorded(e.key) + " " + e.type + " " +
             (e.type == "string" ? quoteRecorded(e.text) : e.text));
    }
    line("inputs");
    if (file_) std::fflush(file_);
}

void Recorder::touch(eng::EventDispatcher::TouchPhase phase, int touchId, eng::Vec2 p) {
    line(std::to_string(frames_) + " touch " + phaseName(phase) + " " + std::to_string(touchId) + " " +
         floatText(p.x) + " " + floatText(p.y));
}

void Recorder::key(eng::KeyCode code, bool pressed) {
    line(std::to_string(frames_) + " key " + keyName(code) + (pressed ? " down" : " up"));
}

void Recorder::tilt(const eng::Acceleration& a) {
    line(std::to_string(frames_) + " tilt " + doubleText(a.x) + " " + doubleText(a.y) + " " + doubleText(a.z) + " " +
         doubleText(a.timestamp));
}

void Recorder::background() { line(std::to_string(frames_) + " background"); }
void Recorder::foreground() { line(std::to_string(frames_) + " foreground"); }
void Recorder::pause() { line(std::to_string(frames_) + " pause"); }
void Recorder::resume() { line(std::to_string(frames_) + " resume"); }
void Recorder::online(bool answer) { line(std::to_string(frames_) + " online " + (answer ? "true" : "false")); }

void Recorder::step(double dt) {
    line(std::to_string(frames_) + " step " + doubleText(dt));
    ++frames_;
    if (file_ && !failed_) std::fflush(file_);
}

void Recorder::finish() {
    if (!file_) return;
    line("end " + std::to_string(frames_));
    if (std::fclose(file_) != 0 && !failed_)
        ENG_LOGE(kTag, "closing %s failed: %s", path_.c_str(), std::strerror(errno));
    file_ = nullptr;
}

}  // namespace host
