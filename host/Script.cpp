#include "host/Script.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "engine/base/Numbers.h"
#include "host/Bounds.h"

namespace host {

namespace {

struct Argc {
    const char* name;
    std::size_t count;
};
// Commands and how many arguments each takes ("set" takes 3: KEY TYPE VALUE; VALUE may hold spaces).
const Argc kCommands[] = {
    {"tap", 2}, {"down", 2}, {"move", 2}, {"up", 2}, {"cancel", 2}, {"tilt", 1}, {"key", 1},
    {"background", 0}, {"foreground", 0}, {"pause", 0}, {"set", 3}, {"screenshot", 1}, {"quit", 0},
};

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Words of a line, split at blanks; the last one may be asked for as the rest of the line.
class Words {
public:
    explicit Words(const std::string& text) : text_(text) {}
    bool next(std::string& word) {
        skipBlanks();
        if (at_ >= text_.size()) return false;
        const std::size_t from = at_;
        while (at_ < text_.size() && !isBlank(text_[at_])) ++at_;
        word.assign(text_, from, at_ - from);
        return true;
    }
    // Everything left, without blanks around it; false when nothing is left.
    bool rest(std::string& out) {
        skipBlanks();
        std::size_t end = text_.size();
        while (end > at_ && isBlank(text_[end - 1])) --end;
        if (end == at_) return false;
        out.assign(text_, at_, end - at_);
        at_ = text_.size();
        return true;
    }

private:
    void skipBlanks() {
        while (at_ < text_.size() && isBlank(text_[at_])) ++at_;
    }
    const std::string& text_;
    std::size_t at_ = 0;
};

bool isBoolText(const std::string& text) { return text == "true" || text == "false" || text == "1" || text == "0"; }

bool toCoordinate(const std::string& text, float& out) {
    return eng::parseReal(text, -kMaxCanvasCoordinate, kMaxCanvasCoordinate, out);
}

// One line's command; false with the reason.
bool parseCommand(std::string line, ScriptCommand& command, bool& blank, std::string& why) {
    blank = false;
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    Words words(line);
    std::string timeText;
    if (!words.next(timeText)) {
        blank = true;
        return true;
    }
    double time = 0;
    if (!eng::parseReal(timeText, 0.0, kScriptTimeLimit, time) || time >= kScriptTimeLimit) {
        why = "a time in seconds (from 0, below a day: " + std::to_string(int(kScriptTimeLimit)) + ") comes first";
        return false;
    }
    command.time = time;
    if (!words.next(command.name)) return (why = "a command follows the time"), false;
    const Argc* shape = nullptr;
    for (const Argc& c : kCommands) {
        if (command.name == c.name) shape = &c;
    }
    if (!shape) return (why = "unknown command " + command.name), false;
    std::string word;
    while (command.args.size() + 1 < shape->count && words.next(word)) command.args.push_back(word);
    if (shape->count > 0) {
        if (words.rest(word)) command.args.push_back(word);
    } else if (words.next(word)) {
        return (why = command.name + " takes no arguments"), false;
    }
    if (command.args.size() != shape->count)
        return (why = command.name + " takes " + std::to_string(shape->count) + " argument(s)"), false;

    const std::string limit = std::to_string(int(kMaxCanvasCoordinate));
    if (shape->count == 2 && command.name != "set") {
        if (!toCoordinate(command.args[0], command.point.x) || !toCoordinate(command.args[1], command.point.y))
            return (why = command.name + " takes X Y in canvas points, each from -" + limit + " to " + limit), false;
    }
    if (command.name == "tilt" && !eng::parseReal(command.args[0], -kTiltLimitG, kTiltLimitG, command.tiltX)) {
        why = "tilt takes the x acceleration in g, from -" + std::to_string(int(kTiltLimitG)) + " to " +
              std::to_string(int(kTiltLimitG));
        return false;
    }
    if (command.name == "set") {
        const std::string& type = command.args[1];
        int ignored = 0;
        if (type != "bool" && type != "int" && type != "string") return (why = "set KEY bool|int|string VALUE"), false;
        if (type == "bool" && !isBoolText(command.args[2])) return (why = "a bool VALUE is true, false, 1 or 0"), false;
        if (type == "int" && !eng::parseInt(command.args[2], ignored)) {
            why = "an int VALUE is a whole number from " + std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX);
            return false;
        }
    }
    return true;
}

}  // namespace

bool parseScript(LineReader& lines, std::vector<ScriptCommand>& out, std::string& error) {
    std::string line;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lines.lineNumber()) + ": " + why;
        return false;
    };
    while (true) {
        const LineReader::Result got = lines.next(line);
        if (got == LineReader::Result::End) break;
        if (got == LineReader::Result::TooLong)
            return fail("longer than " + std::to_string(LineReader::kMaxLineBytes) + " bytes");
        if (got == LineReader::Result::Failed) return fail("cannot be read: " + lines.error());
        ScriptCommand command;
        command.line = lines.lineNumber();
        bool blank = false;
        std::string why;
        if (!parseCommand(line, command, blank, why)) return fail(why);
        if (!blank) out.push_back(std::move(command));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const ScriptCommand& a, const ScriptCommand& b) { return a.time < b.time; });
    return true;
}

bool parseScript(const std::string& text, std::vector<ScriptCommand>& out, std::string& error) {
    LineReader lines;
    lines.openText(text);
    return parseScript(lines, out, error);
}

bool loadScript(const std::string& path, std::vector<ScriptCommand>& out, std::string& error) {
    LineReader lines;
    std::string why;
    if (!lines.open(path, why)) {
        error = "cannot read script " + path + ": " + why;
        return false;
    }
    if (!parseScript(lines, out, why)) {
        error = lines.error().empty() ? path + ": " + why : "cannot read script " + path + ": " + lines.error();
        return false;
    }
    return true;
}

}  // namespace host
