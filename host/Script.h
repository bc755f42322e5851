#pragma once
// Headless scripts: timed commands, one a line (`TIME COMMAND ARGS...`, '#' starts a comment),
// read before the run starts.
//
// Threads: any; the functions keep no state.
#include <string>
#include <vector>

namespace host {

struct ScriptCommand {
    double time = 0;      // seconds of game time since launch
    std::string name;     // tap, down, move, up, cancel, tilt, key, background, foreground, set, screenshot, quit
    std::vector<std::string> args;
    int line = 0;
};

// Parses a script; returns false with a message naming the line on the first bad line. The
// commands come out in time order (commands of one time keep their order in the file).
bool parseScript(const std::string& text, std::vector<ScriptCommand>& out, std::string& error);

// A decimal int in the int range, as `set KEY int VALUE` stores it.
bool scriptInt(const std::string& text, int& out);

}  // namespace host
