#pragma once
// Applying the two downloaded XML files. Both have one shape: a root element of any name with a
// flat list of children, each child's name a key and its first text its value; names and values
// are compared exactly (case-sensitive, no trimming). Pure functions of the file's bytes apart
// from the persistent settings and the process-wide flags they write. Game thread only.
#include <cstddef>
#include <functional>
#include <string>

#include "bridge/AdTypes.h"

// Starts an ad network with its id and second key (the second one used by Fyber only).
using AdNetworkStarter =
    std::function<void(AD_TYPE type, const std::string& id, const std::string& second)>;

// Largest downloaded file the remote checks read, in bytes (the downloader caps bodies alike).
inline constexpr std::size_t kRemoteFileMaxBytes = 1024 * 1024;

// The ad configuration. At the first child "Game_06" whose value is "No": sets g_is_Ad_Checked,
// stores "" under the thirteen ad keys in their fixed order and returns false (ads switched off:
// the list must not be fetched). Otherwise, and for bytes that do not parse, changes nothing and
// returns true (the caller goes on to the ad list).
bool applyAdConfigure(const std::string& bytes);

// The ad list. Stores the networks' ids (starting a network through `start` when its id arrives
// for the first time), the free-candy link "Ad_Url" and the ad switch g_is_ad_enable. Bytes that
// do not parse change nothing.
void applyAdList(const std::string& bytes, const AdNetworkStarter& start);

// Reads a downloaded file whole into out. Returns false (out emptied, logged) when it cannot be
// opened or is larger than kRemoteFileMaxBytes; such a file is then applied as empty bytes,
// which do not parse.
bool readRemoteFile(const std::string& path, std::string& out);
