#include "desktop/DesktopServices.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "engine/base/Log.h"
#include "engine/platform/Application.h"
#include "host/SharerLink.h"

extern char** environ;

namespace desktop {

namespace {

constexpr const char* kTag = "DesktopServices";
constexpr unsigned long kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned long kRouteReject = 0x0200;  // RTF_REJECT: an "unreachable" route

std::string readSmallFile(const char* path) {
    std::ifstream in(path);
    if (!in) {
        return "";
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool isLoopbackName(const std::string& name) { return name == "lo"; }

// Interfaces that are up and running and are not loopback.
std::set<std::string> runningInterfaces() {
    std::set<std::string> names;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        ENG_LOGW(kTag, "getifaddrs failed; assuming no network");
        return names;
    }
    for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
        const unsigned flags = it->ifa_flags;
        if (it->ifa_name != nullptr && (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK)) {
            names.insert(it->ifa_name);
        }
    }
    freeifaddrs(list);
    return names;
}

std::vector<pid_t>& linkOpeners() {
    static std::vector<pid_t> children;  // xdg-open processes not yet reaped
    return children;
}

// Starts `xdg-open URL` without a shell and without waiting; the child is reaped later. Only
// reached through Device::openURL, which hands over plain web links alone.
bool openWithSystem(const std::string& url) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdout may carry the event log; keep the opener's chatter out of it.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "xdg-open";
    std::vector<char*> argv = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ENG_LOGW(kTag, "cannot start xdg-open: error %d", rc);
        return false;
    }
    linkOpeners().push_back(pid);
    return true;
}

}  // namespace

void reapLinkOpeners() {
    std::vector<pid_t>& children = linkOpeners();
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [](pid_t pid) {
                                      int status = 0;
                                      const pid_t r = waitpid(pid, &status, WNOHANG);
                                      return r == pid || r < 0;
                                  }),
                   children.end());
}

std::vector<std::string> defaultRouteInterfaces(const std::string& ipv4RouteTable,
                                                const std::string& ipv6RouteTable) {
    std::vector<std::string> found;
    auto add = [&found](const std::string& name) {
        if (!isLoopbackName(name) && std::find(found.begin(), found.end(), name) == found.end()) {
            found.push_back(name);
        }
    };

    // IPv4: "Iface Destination Gateway Flags RefCnt Use Metric Mask ..." (hex fields), one header
    // line. A default route has destination and mask 0.
    {
        std::istringstream lines(ipv4RouteTable);
        std::string line;
        bool header = true;
        while (std::getline(lines, line)) {
            if (header) {
                header = false;
                continue;
            }
            std::istringstream fields(line);
            std::string iface, destination, gateway, flags, refCnt, use, metric, mask;
            if (!(fields >> iface >> destination >> gateway >> flags >> refCnt >> use >> metric >> mask)) {
                continue;
            }
            unsigned long flagBits = 0;
            try {
                flagBits = std::stoul(flags, nullptr, 16);
            } catch (...) {
                continue;
            }
            if (destination == "00000000" && mask == "00000000" && (flagBits & kRouteUp) && !(flagBits & kRouteReject)) {
                add(iface);
            }
        }
    }

    // IPv6: "dest destPrefixLen src srcPrefixLen nextHop metric refCnt use flags iface" (hex).
    // A default route has destination ::/0. Unreachable routes sit on "lo" and are skipped.
    {
        std::istringstream lines(ipv6RouteTable);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string destination, prefix, source, sourcePrefix, nextHop, metric, refCnt, use, flags, iface;
            if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> refCnt >> use >>
                  flags >> iface)) {
                continue;
            }
            unsigned long flagBits = 0;
            try {
                flagBits = std::stoul(flags, nullptr, 16);
            } catch (...) {
                continue;
            }
            if (destination == std::string(32, '0') && prefix == "00" && (flagBits & kRouteUp) && !(flagBits & kRouteReject)) {
                add(iface);
            }
        }
    }
    return found;
}

bool hasNetworkConnection() {
    const std::vector<std::string> routed =
        defaultRouteInterfaces(readSmallFile("/proc/net/route"), readSmallFile("/proc/net/ipv6_route"));
    if (routed.empty()) {
        return false;
    }
    const std::set<std::string> running = runningInterfaces();
    for (const std::string& name : routed) {
        if (running.count(name) != 0) {
            return true;
        }
    }
    return false;
}

eng::PlatformServices desktopServices() {
    eng::PlatformServices services;
    services.isInternetAvailable = [] { return hasNetworkConnection(); };
    services.openLink = [](const std::string& url) { return openWithSystem(url); };
    // The web sharer takes only the link; the title and text come from the linked page.
    services.shareLink = [](const std::string&, const std::string&, const std::string& link) {
        eng::Device::openURL(host::facebookSharerUrl(link));
    };
    return services;
}

}  // namespace desktop
