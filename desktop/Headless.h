#pragma once
// The headless runner: no window, a virtual clock stepped at --fps frames per second of game time
// as fast as the machine allows, scripted input, screenshots into a software surface.
#include <string>
#include <vector>

#include "host/HostCore.h"
#include "host/Options.h"
#include "host/Recording.h"
#include "host/Script.h"

namespace desktop {

// Runs the game headless until `quit`, --quit-after, or (with neither) 60 s of game time after the
// last script command. Returns the process exit code: 1 when the launch failed or a screenshot
// could not be written whole (the run stops there, after a message naming the path).
int runHeadless(host::HostCore& host, const host::Options& options);

// --replay: reads the recording named by options.replayPath once, whole, to check it (keeping its
// head and connectivity answers), and makes options those of the recorded run (its seed, screen
// and recorded flags). False, with a message naming the file and line, for a file that is not a
// whole recording.
bool loadReplay(host::Options& options, host::Recording& recording, std::string& error);
// Plays a loaded recording back, reading the file again an input at a time: every input at its
// place between the frame steps, each step with its recorded time. Returns the process exit code.
int runReplay(host::HostCore& host, const host::Options& options, const host::Recording& recording);

}  // namespace desktop
