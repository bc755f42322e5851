#pragma once
// In-memory stand-ins for what the appliers touch outside themselves, for the fuzz targets only.
#include <map>
#include <string>
#include <vector>

namespace fuzz {

// The string values of the stand-in settings store (bools and ints are kept apart, unused here).
std::map<std::string, std::string>& storedStrings();
// Every key written since the last reset, in order.
std::vector<std::string>& writtenKeys();
// Empties the store and the write record.
void resetStore();

// Aborts with a message: a broken property is a finding, like a crash.
[[noreturn]] void fail(const char* what);

}  // namespace fuzz
