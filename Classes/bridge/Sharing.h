#pragma once
// Connectivity check with its user warning, opening links, and sharing a link on Facebook through
// the Java side. Game thread only.
#include <cstddef>
#include <string>

// Texts and values of these services.
constexpr const char* kNoInternetTitle = "Error";
constexpr const char* kNoInternetText = "No Internet access!\nPlease check your network connection and try again.";
constexpr const char* kDefaultShareTitle = "Tavrilo Candy";
constexpr const char* kAppPackageId = "com.Ostrevant.TavriloCandy";
// The host of the public app store's website, for the share link.
constexpr const char* kStoreWebHost = "play.google.com";

// "https://<store host>/store/apps/details?id=com.Ostrevant.TavriloCandy"
std::string defaultShareLink();

// The Java side's answer (or the desktop's own check without Java); false when unknown.
bool isInternetAvailable();
// True when connected; otherwise shows the "Error" message box and returns false.
bool check_Internet_Access();
// Hands an http(s) link to the system when connected (else the warning is shown). Any other link
// is refused with a log line and no warning.
void perform_Open_URL(std::string url);
// Shares a link when connected; an empty title or link is replaced by the defaults above. Then
// tells the scene on screen (purchase_FB) without waiting for the share's outcome.
void perform_ShareFB(std::string title, std::string text, std::string link);
// Calls the update_FB hook of the layer on screen, if there is one.
void purchase_FB();
