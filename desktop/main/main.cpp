// The desktop game and the headless runner: one executable, `--headless` picks the runner.
#include <cstdio>
#include <string>

#include "desktop/Headless.h"
#include "desktop/Window.h"
#include "desktop/WindowsProcess.h"
#include "desktop/main/ReplayFolder.h"
#include "engine/base/Log.h"
#include "engine/os/Os.h"
#include "host/HostCore.h"
#include "host/Options.h"
#include "host/Recording.h"

int main(int argc, char** argv) {
#ifdef _WIN32
    desktop::WindowsProcess process(argc, argv);  // UTF-8 arguments; the console or redirection
    argc = process.argc();
    argv = process.argv();
#endif
    host::Options options;
    std::string error;
    if (!host::parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "tavrilo-candy: %s\n\n%s", error.c_str(), host::usageText().c_str());
        return 2;
    }
    eng::setLogLevel(options.logLevel);
    if (options.help) {
        std::fputs(host::usageText().c_str(), stdout);
        return 0;
    }
    const bool replaying = !options.replayPath.empty();
    host::Recording recording;
    if (replaying && !desktop::loadReplay(options, recording, error)) {
        std::fprintf(stderr, "tavrilo-candy: %s\n", error.c_str());
        return 2;
    }
    desktop::removeLeftoverReplayFolders();
    // A replay starts from the recorded settings alone: in a fresh folder unless one is given.
    // Declared before the game so that it goes after the store is closed.
    desktop::ReplayFolder scratch;
    if (replaying && options.dataDir.empty()) {
        if (!scratch.create(error)) {
            std::fprintf(stderr, "tavrilo-candy: no folder for the replay's settings: %s\n", error.c_str());
            return 1;
        }
        options.dataDir = scratch.path();
    }
    int code = 0;
    {
        host::HostCore host(options);
        if (!options.recordPath.empty() && !host.record(options.recordPath, error)) {
            std::fprintf(stderr, "tavrilo-candy: --record: %s\n", error.c_str());
            return 2;
        }
        if (replaying) code = desktop::runReplay(host, options, recording);
        else if (options.headless) code = desktop::runHeadless(host, options);
        else code = desktop::runWindowed(host, options);
        host.quit();  // scenes, downloads (cancelled), recording, settings store
    }
    std::fflush(stdout);
    return code;
}
