#pragma once
// The options a host-core test launches the game with, as the headless runner would: the source
// tree's media, a data folder of the test's own, a fixed seed, and the ad files on the discard
// port so nothing reaches a network.
#include <string>

#include "host/Options.h"
#include "support/TestPaths.h"

inline host::Options headlessTestOptions(const std::string& dataDir, unsigned long long seed) {
    host::Options options;
    options.headless = true;
    options.dataDir = dataDir;
    options.mediaDir = std::string(TC_SOURCE_DIR) + "/media";
    options.seedGiven = true;
    options.seed = seed;
    options.adConfigUrl = "http://127.0.0.1:9/c.xml";
    options.adListUrl = "http://127.0.0.1:9/l.xml";
    return options;
}
