#pragma once
// Where the two remote XML files come from and where they are kept. The endpoints are constants
// of the build; the desktop runner may override them once at start (--ad-config-url,
// --ad-list-url) for tests and QA. Game thread only.
#include <string>

// Build defaults. Both are HTTPS: the ad list decides which link the menu opens, so it must not
// be rewritable on the way.
inline constexpr const char* kDefault_URL_Ad_Configure =
    "https://raw.githubusercontent.com/tavrilo-studio/config/main/Ad_Configure_Android.xml";
inline constexpr const char* kDefault_URL_Ad =
    "https://ads.tavrilo-studio.example/OT_MorbeloCandy_Ad_Android.xml";

// Local file names in the writable directory; each also names its download task.
inline constexpr const char* kFile_Ad_Configure = "Game_Ad_Configure.xml";
inline constexpr const char* kFile_Ad = "Game_Ad.xml";

// The endpoints in effect (the build defaults unless overridden).
const std::string& URL_Ad_Configure();
const std::string& URL_Ad();

// Overrides the endpoints; an empty argument keeps the current value. An override that would make
// both endpoints the same URL is refused (logged): the completion handler tells the two files
// apart by their URL, and one URL for both would make the list download count as the
// configuration again and again.
void setRemoteEndpoints(const std::string& adConfigure, const std::string& adList);
