#include "host/Recording.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/base/Numbers.h"
#include "engine/os/Os.h"
#include "host/Bounds.h"
#include "host/Options.h"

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

bool toCoordinate(const std::string& text, float& out) {
    return eng::parseReal(text, -kMaxCanvasCoordinate, kMaxCanvasCoordinate, out);
}
bool toG(const std::string& text, double& out) { return eng::parseReal(text, -kTiltLimitG, kTiltLimitG, out); }
// Frame numbers and counts: exact in a double, never near overflow.
bool toFrame(const std::string& text, long long& out) { return eng::parseWhole(text, 0, 1LL << 53, out); }

std::string limitText(double limit) { return doubleText(limit); }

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
        in.kind = Kind::Touch;
        if (!parsePhase(w[2], in.phase)) return (why = "a touch phase is began, moved, ended or cancelled"), false;
        if (!eng::parseInt(w[3], in.touchId) || !toCoordinate(w[4], in.point.x) || !toCoordinate(w[5], in.point.y))
            return (why = "touch takes PHASE ID X Y: a whole ID, X and Y from -" + limitText(kMaxCanvasCoordinate) +
                          " to " + limitText(kMaxCanvasCoordinate)),
                   false;
    } else if (what == "key") {
        if (!args(2, "NAME down|up")) return false;
        in.kind = Kind::Key;
        if (!parseKey(w[2], in.key)) return (why = "unknown key " + w[2]), false;
        if (w[3] != "down" && w[3] != "up") return (why = "a key is down or up"), false;
        in.pressed = w[3] == "down";
    } else if (what == "tilt") {
        if (!args(4, "X Y Z TIMESTAMP")) return false;
        in.kind = Kind::Tilt;
        if (!toG(w[2], in.reading.x) || !toG(w[3], in.reading.y) || !toG(w[4], in.reading.z) ||
            !eng::parseReal(w[5], 0.0, kMaxTimestampSeconds, in.reading.timestamp))
            return (why = "tilt takes X Y Z in g, each from -" + limitText(kTiltLimitG) + " to " +
                          limitText(kTiltLimitG) + ", and a TIMESTAMP from 0 to " + limitText(kMaxTimestampSeconds) +
                          " seconds"),
                   false;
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
        if (!eng::parseReal(w[2], 0.0, kMaxStepSeconds, in.dt))
            return (why = "a step takes DT seconds, from 0 to " + limitText(kMaxStepSeconds)), false;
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

bool RecordingReader::open(const std::string& path, std::string& error) { return lines_.open(path, error); }

void RecordingReader::openText(std::string text) { lines_.openText(std::move(text)); }

bool RecordingReader::fail(const std::string& why, std::string& error) const {
    error = "line " + std::to_string(lines_.lineNumber()) + ": " + why;
    return false;
}

// The next line that holds words.
RecordingReader::Read RecordingReader::nextWords(std::vector<std::string>& words, std::string& error) {
    std::string line, why;
    while (true) {
        switch (lines_.next(line)) {
            case LineReader::Result::End: return Read::End;
            case LineReader::Result::TooLong:
                fail("longer than " + std::to_string(LineReader::kMaxLineBytes) + " bytes", error);
                return Read::Error;
            case LineReader::Result::Failed:
                fail("cannot be read: " + lines_.error(), error);
                return Read::Error;
            case LineReader::Result::Line: break;
        }
        words.clear();
        if (!splitWords(line, words, why)) {
            fail(why, error);
            return Read::Error;
        }
        if (!words.empty()) return Read::Words;
    }
}

bool RecordingReader::readHead(Recording& head, std::string& error) {
    head = Recording();
    frames_ = 0;
    ended_ = false;
    std::vector<std::string> w;
    switch (nextWords(w, error)) {
        case Read::Error: return false;
        case Read::End: return fail("an empty file is no recording", error);
        case Read::Words: break;
    }
    if (w.size() != 3 || w[0] + " " + w[1] != kMagic)
        return fail("not a recording of this game (it starts with \"" + std::string(kMagic) + " VERSION\")", error);
    long long version = 0;
    if (!eng::parseWhole(w[2], 0, 1000000, version) || version != kRecordingVersion)
        return fail("recording version " + w[2] + "; this build reads version " + std::to_string(kRecordingVersion),
                    error);
    bool haveSeed = false, haveScreen = false;
    while (true) {
        switch (nextWords(w, error)) {
            case Read::Error: return false;
            case Read::End: return fail("the file ends before its inputs", error);
            case Read::Words: break;
        }
        if (w[0] == "seed") {
            long long seed = 0;
            if (w.size() != 2 || !eng::parseWhole(w[1], 0, kMaxSeed, seed))
                return fail("seed takes a whole number from 0 to " + std::to_string(kMaxSeed), error);
            head.seed = static_cast<unsigned long long>(seed);
            haveSeed = true;
        } else if (w[0] == "screen") {
            long long sw = 0, sh = 0;
            if (w.size() != 3 || !eng::parseWhole(w[1], 1, kMaxWindowSide, sw) ||
                !eng::parseWhole(w[2], 1, kMaxWindowSide, sh))
                return fail("screen takes WIDTH HEIGHT in pixels, each from 1 to " + std::to_string(kMaxWindowSide),
                            error);
            head.screen = eng::Size(float(sw), float(sh));
            haveScreen = true;
        } else if (w[0] == "option") {
            if (w.size() != 3) return fail("option takes --NAME and its value", error);
            const Flag* flag = w[1].rfind("--", 0) == 0 ? findFlag(w[1].substr(2)) : nullptr;
            if (!flag || !flag->recorded) {
                std::string carried;
                for (const Flag& f : flagTable()) {
                    if (f.recorded) carried += std::string(carried.empty() ? "" : ", ") + "--" + f.name;
                }
                return fail(w[1] + " is not an option a recording carries (those are " + carried + ")", error);
            }
            Options scratch;  // the reader checks the value; the replay applies it
            std::string why;
            if (!flag->read(w[2].c_str(), scratch, why) || w[2].find('\0') != std::string::npos)
                return fail(why.empty() ? w[1] + " takes no NUL byte" : why, error);
            head.options.emplace_back(w[1], w[2]);
        } else if (w[0] == "setting") {
            if (w.size() != 4) return fail("setting takes KEY TYPE VALUE", error);
            eng::Settings::Entry e{w[1], w[2], w[3]};
            int n = 0;
            if (e.type == "bool") {
                if (e.text != "true" && e.text != "false") return fail("a bool setting is true or false", error);
            } else if (e.type == "int") {
                if (!eng::parseInt(e.text, n)) return fail("an int setting is a whole number in the int range", error);
            } else if (e.type != "string") {
                return fail("a setting's type is bool, int or string", error);
            }
            head.settings.push_back(std::move(e));
        } else if (w[0] == "inputs") {
            if (w.size() != 1) return fail("inputs takes no arguments", error);
            if (!haveSeed || !haveScreen) return fail("the seed and screen lines come before the inputs", error);
            return true;
        } else {
            return fail("unknown line " + w[0] + " before the inputs", error);
        }
    }
}

RecordingReader::Next RecordingReader::next(RecordedInput& in, std::string& error) {
    std::vector<std::string> w;
    switch (nextWords(w, error)) {
        case Read::Error: return Next::Error;
        case Read::End:
            if (ended_) return Next::End;
            fail("the file ends without its end line (cut short?)", error);
            return Next::Error;
        case Read::Words: break;
    }
    if (ended_) {
        fail("nothing may follow the end line", error);
        return Next::Error;
    }
    if (w[0] == "end") {
        long long frames = 0;
        if (w.size() != 2 || !toFrame(w[1], frames)) {
            fail("end takes the number of frames", error);
            return Next::Error;
        }
        if (frames != frames_) {
            fail("end says " + w[1] + " frames; the file steps " + std::to_string(frames_), error);
            return Next::Error;
        }
        ended_ = true;
        return next(in, error);  // only blank lines may follow
    }
    long long frame = 0;
    if (!toFrame(w[0], frame) || w.size() < 2) {
        fail("an input line starts with its frame number and a kind", error);
        return Next::Error;
    }
    if (frame != frames_) {
        fail("frame " + w[0] + " out of order: " + std::to_string(frames_) + " frames were stepped before it", error);
        return Next::Error;
    }
    in = RecordedInput();
    in.frame = frame;
    in.line = lines_.lineNumber();
    std::string why;
    if (!parseInput(w, in, why)) {
        fail(why, error);
        return Next::Error;
    }
    if (in.kind == RecordedInput::Kind::Step) ++frames_;
    return Next::Input;
}

namespace {

// Reads every input of an opened recording, handing each to `each`.
template <typename Each>
bool readRecording(RecordingReader& reader, Recording& out, std::string& error, Each each) {
    if (!reader.readHead(out, error)) return false;
    RecordedInput in;
    while (true) {
        switch (reader.next(in, error)) {
            case RecordingReader::Next::Error: return false;
            case RecordingReader::Next::End: out.frames = reader.frames(); return true;
            case RecordingReader::Next::Input: each(in); break;
        }
    }
}

}  // namespace

bool parseRecording(const std::string& text, Recording& out, std::string& error) {
    RecordingReader reader;
    reader.openText(text);
    return readRecording(reader, out, error, [&out](const RecordedInput& in) { out.inputs.push_back(in); });
}

bool checkRecording(const std::string& path, Recording& head, std::string& error) {
    RecordingReader reader;
    std::string why;
    if (!reader.open(path, why)) {
        error = "cannot read recording " + path + ": " + why;
        return false;
    }
    std::vector<bool> answers;
    const bool whole = readRecording(reader, head, why, [&answers](const RecordedInput& in) {
        if (in.kind == RecordedInput::Kind::Online) answers.push_back(in.pressed);
    });
    head.onlineAnswers = std::move(answers);
    if (!whole) error = path + ": " + why;
    return whole;
}

void applyRecording(const Recording& head, Options& options) {
    for (const auto& [name, value] : head.options) {
        std::string ignored;  // checked when read
        if (const Flag* flag = findFlag(name.substr(2))) flag->read(value.c_str(), options, ignored);
    }
    options.headless = true;
    options.seedGiven = true;
    options.seed = head.seed;
    options.windowWidth = int(head.screen.width);
    options.windowHeight = int(head.screen.height);
}

// ---- writing ----------------------------------------------------------------------------------

Recorder::~Recorder() { finish(); }

bool Recorder::open(const std::string& path, std::string& error) {
    finish();
    file_ = eng::os::openFile(path, "w");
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
