#pragma once
// Headless scripts: timed commands, one a line (`TIME COMMAND ARGS...`, '#' starts a comment),
// read whole before the run starts, line by line (host/LineReader.h), each number through the
// shared parsers and within the bounds of host/Bounds.h.
//
// Threads: any; the functions keep no state.
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "host/LineReader.h"

namespace host {

struct ScriptCommand {
    double time = 0;      // seconds of game time since launch: 0 up to a day
    std::string name;     // tap, down, move, up, cancel, tilt, key, background, foreground, pause, set, screenshot, quit
    std::vector<std::string> args;  // as written; `set`'s VALUE is the rest of the line
    eng::Vec2 point;      // tap, down, move, up, cancel: canvas points
    double tiltX = 0;     // tilt: the x acceleration, g
    int line = 0;
};

// Reads a script; false with a message naming the line on the first bad line. The commands come
// out in time order (commands of one time keep their order in the file).
bool parseScript(LineReader& lines, std::vector<ScriptCommand>& out, std::string& error);
bool parseScript(const std::string& text, std::vector<ScriptCommand>& out, std::string& error);
// The script file at path; the message names the file ("cannot read script PATH: why" or
// "PATH: line N: why").
bool loadScript(const std::string& path, std::vector<ScriptCommand>& out, std::string& error);

}  // namespace host
