#pragma once
// Reading Linux's routing tables (text of /proc/net/route and /proc/net/ipv6_route): which
// interfaces carry a default route. Plain text parsing, built everywhere so it is tested
// everywhere; only the Linux seam reads the real tables.
#include <string>
#include <vector>

namespace eng::os {

// Names of the interfaces with a default route, in table order without repeats. Only routes that
// are up (and not "reject" routes) count; loopback is left out.
std::vector<std::string> defaultRouteInterfaces(const std::string& ipv4RouteTable,
                                                const std::string& ipv6RouteTable);

}  // namespace eng::os
