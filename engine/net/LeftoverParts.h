#pragma once
// The downloader's temporary files ("<target>.part-XXXXXX", engine/net/Downloader.h) that an
// earlier run left behind when it was killed or crashed mid-transfer: nothing else ever removes
// them. Native and browser builds.
#include <string>

namespace eng {

// Removes the regular files in folder (not below it) named "<anything>.part-" and six letters or
// digits whose last change came before this process started; this process's own transfers are
// newer and stay. Returns how many were removed; a failure is logged and skipped. Call at start,
// once the folder is known to be this game's alone. Any thread.
int removeLeftoverPartFiles(const std::string& folder);

}  // namespace eng
