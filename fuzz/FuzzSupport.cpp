// Stand-ins for eng::Settings, the engine log and the ad switch, so the fuzz targets link only the
// appliers and pugixml. Single-threaded, like the game thread they replace.
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

#include "bridge/AdFlags.h"
#include "engine/base/Log.h"
#include "engine/storage/Settings.h"

// Keeps settings in one map per value type and records the key of each setter call, so a fuzz
// target can run an applier and then check what it stored and in which order. The state outlives a
// single input, so targets call resetStore() first. This flag is outside that reset; the ad list
// target sets it before each run.
bool g_is_ad_enable = true;

namespace fuzz {

namespace {
std::map<std::string, bool> bools;
std::map<std::string, int> ints;
}  // namespace

// The mutable reference lets a target seed values without adding to writtenKeys(), so thirteen
// seeded ids still leave the record empty before the applier runs.
std::map<std::string, std::string>& storedStrings() {
    static std::map<std::string, std::string> strings;
    return strings;
}

std::vector<std::string>& writtenKeys() {
    static std::vector<std::string> keys;
    return keys;
}

void resetStore() {
    bools.clear();
    ints.clear();
    storedStrings().clear();
    writtenKeys().clear();
}

void fail(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

}  // namespace fuzz

namespace eng {

void logMessage(LogLevel, const char*, const char*, ...) {}

bool Settings::open(const std::string&) { return true; }
void Settings::close() {}

bool Settings::getBool(const std::string& key, bool defaultValue) {
    auto it = fuzz::bools.find(key);
    return it == fuzz::bools.end() ? defaultValue : it->second;
}

// Searches the ints only: after setBool(k, true) this returns the default, not 1.
int Settings::getInt(const std::string& key, int defaultValue) {
    auto it = fuzz::ints.find(key);
    return it == fuzz::ints.end() ? defaultValue : it->second;
}

std::string Settings::getString(const std::string& key, const std::string& defaultValue) {
    auto it = fuzz::storedStrings().find(key);
    return it == fuzz::storedStrings().end() ? defaultValue : it->second;
}

void Settings::setBool(const std::string& key, bool value) {
    fuzz::bools[key] = value;
    fuzz::writtenKeys().push_back(key);
}

void Settings::setInt(const std::string& key, int value) {
    fuzz::ints[key] = value;
    fuzz::writtenKeys().push_back(key);
}

// Records unchanged values too: setting one key twice leaves one map entry but two records.
void Settings::setString(const std::string& key, const std::string& value) {
    fuzz::storedStrings()[key] = value;
    fuzz::writtenKeys().push_back(key);
}

bool Settings::hasKey(const std::string& key) {
    return fuzz::bools.count(key) || fuzz::ints.count(key) || fuzz::storedStrings().count(key);
}

std::string Settings::path() { return ""; }

}  // namespace eng
