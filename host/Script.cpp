#include "host/Script.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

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

// Each parser takes the whole word: trailing bytes (an embedded NUL among them) make it invalid.
bool toFloat(const std::string& text, float& out) {
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

// A time in seconds: finite and not negative (a NaN or infinite time would never come due).
bool toTime(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite(out) && out >= 0;
}

bool isBoolText(const std::string& text) { return text == "true" || text == "false" || text == "1" || text == "0"; }

}  // namespace

bool scriptInt(const std::string& text, int& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno == ERANGE || end != text.c_str() + text.size() || value < INT_MIN || value > INT_MAX) return false;
    out = static_cast<int>(value);
    return true;
}

bool parseScript(const std::string& text, std::vector<ScriptCommand>& out, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string timeText;
        if (!(words >> timeText)) continue;  // blank or comment
        ScriptCommand command;
        command.line = number;
        if (!toTime(timeText, command.time)) {
            error = "line " + std::to_string(number) + ": a time in seconds (finite, not negative) comes first";
            return false;
        }
        if (!(words >> command.name)) {
            error = "line " + std::to_string(number) + ": a command follows the time";
            return false;
        }
        const Argc* shape = nullptr;
        for (const Argc& c : kCommands) {
            if (command.name == c.name) shape = &c;
        }
        if (!shape) {
            error = "line " + std::to_string(number) + ": unknown command " + command.name;
            return false;
        }
        std::string word;
        while (command.args.size() + 1 < shape->count && words >> word) command.args.push_back(word);
        if (shape->count > 0) {
            std::string rest;
            std::getline(words >> std::ws, rest);
            while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.pop_back();
            if (!rest.empty()) command.args.push_back(rest);
        } else if (words >> word) {
            error = "line " + std::to_string(number) + ": " + command.name + " takes no arguments";
            return false;
        }
        if (command.args.size() != shape->count) {
            error = "line " + std::to_string(number) + ": " + command.name + " takes " +
                    std::to_string(shape->count) + " argument(s)";
            return false;
        }
        if (shape->count == 2 && command.name != "set") {
            float x, y;
            if (!toFloat(command.args[0], x) || !toFloat(command.args[1], y)) {
                error = "line " + std::to_string(number) + ": " + command.name + " takes X Y in canvas points";
                return false;
            }
        }
        if (command.name == "tilt") {
            float ax;
            if (!toFloat(command.args[0], ax)) {
                error = "line " + std::to_string(number) + ": tilt takes the x acceleration in g";
                return false;
            }
        }
        if (command.name == "set") {
            const std::string& type = command.args[1];
            if (type != "bool" && type != "int" && type != "string") {
                error = "line " + std::to_string(number) + ": set KEY bool|int|string VALUE";
                return false;
            }
            int ignored = 0;
            if (type == "bool" && !isBoolText(command.args[2])) {
                error = "line " + std::to_string(number) + ": a bool VALUE is true, false, 1 or 0";
                return false;
            }
            if (type == "int" && !scriptInt(command.args[2], ignored)) {
                error = "line " + std::to_string(number) + ": an int VALUE is a whole number from " +
                        std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX);
                return false;
            }
        }
        out.push_back(std::move(command));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const ScriptCommand& a, const ScriptCommand& b) { return a.time < b.time; });
    return true;
}

}  // namespace host
