// The desktop game and the headless runner: one executable, `--headless` picks the runner.
#include <cstdio>
#include <string>

#include "desktop/Headless.h"
#include "desktop/Window.h"
#include "desktop/WindowsProcess.h"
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
    // A replay starts from the recorded settings alone: in a fresh folder unless one is given.
    std::string scratchDir;
    if (replaying && options.dataDir.empty()) {
        scratchDir = options.dataDir = eng::os::makeTempFolder("tavrilo-replay-");
        if (scratchDir.empty()) {
            std::fprintf(stderr, "tavrilo-candy: cannot make a folder for the replay's settings\n");
            return 1;
        }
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
    if (!scratchDir.empty()) eng::os::removeTree(scratchDir);
    return code;
}
