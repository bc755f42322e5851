#pragma once
// The platform's services, as one record the host fills once and installs for the whole run:
// connectivity, opening a link, sharing, the system message box and the stand-in for the Java
// side. The engine's device calls (Device::openURL, Device::showMessageBox) and the game's Java
// bridge reach the platform only through it. An empty service does nothing (a query answers
// false); each caller still writes its event-log line.
//
// To add a service: a member here, filled by the hosts that have it; callers treat it as empty
// elsewhere.
//
// Lifetime: installed by the host core at launch and removed when the run ends; nothing else
// installs one (tests install their own). Thread: the game thread; no service may block.
#include <functional>
#include <string>
#include <vector>

namespace eng {

// One static Java call as the bridge would have made it, for a stand-in of the Java side.
struct JavaCall {
    const char* classPath = "";        // e.g. "module/FyberAd"
    const char* method = "";           // e.g. "showAwardedVideo"
    std::vector<std::string> strings;  // the string arguments, in order (UTF-8 as given)
    bool hasFlag = false;              // the "(Z)V" shape: its boolean argument is `flag`
    bool flag = false;
    bool query = false;                // a "()Z" method: the stand-in's answer is its result
};

struct PlatformServices {
    // Whether the device has a usable network connection. Where there is a Java VM the Java side
    // answers instead.
    std::function<bool()> isInternetAvailable;
    // Hands a web link to the system (a browser); true when it was handed over. Only links that
    // pass Device::isOpenableLink reach it.
    std::function<bool(const std::string& url)> openLink;
    // Shares a link with a title and a description text (where there is no Java VM).
    std::function<void(const std::string& title, const std::string& text, const std::string& link)> shareLink;
    // Shows the system message box without waiting for it to close.
    std::function<void(const std::string& title, const std::string& text)> showMessageBox;
    // Every Java call the bridge would make where there is no Java VM, after its `java` event line
    // (connectivity and sharing too, when the two above are empty). The answer is a query's result
    // and is ignored otherwise.
    std::function<bool(const JavaCall& call)> javaStandIn;
};

class Platform {
public:
    // Replaces the installed record (an empty record removes every service).
    static void installServices(PlatformServices services);
    static void removeServices() { installServices(PlatformServices()); }
    static const PlatformServices& services();
};

}  // namespace eng
