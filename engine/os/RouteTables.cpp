#include "engine/os/RouteTables.h"

#include <algorithm>
#include <sstream>

namespace eng::os {

namespace {
constexpr unsigned long kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned long kRouteReject = 0x0200;  // RTF_REJECT: an "unreachable" route

bool isLoopbackName(const std::string& name) { return name == "lo"; }
}  // namespace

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

}  // namespace eng::os
