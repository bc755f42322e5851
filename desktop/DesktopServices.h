#pragma once
// The desktop's platform services (there is no Java VM on the desktop): a real, instant
// connectivity check, links opened with the desktop's opener (xdg-open) and sharing through the
// Facebook web sharer in the browser. The test ad networks stand in for the ad SDKs
// (host/TestAdNetworks.h) and the in-frame panel for the message box; the host core adds both.
// Game thread only.
#include <string>
#include <vector>

#include "engine/platform/PlatformServices.h"

namespace desktop {

// The record the window fills (and a replay, with its own answers): connectivity, links, sharing.
eng::PlatformServices desktopServices();

// Link openers that have finished are reaped (their exit status is of no interest); the window
// calls this between frames.
void reapLinkOpeners();

// True when some non-loopback interface is up and running and carries a default route
// (IPv4 /proc/net/route or IPv6 /proc/net/ipv6_route). Reads kernel tables only; never touches the
// network, so it returns at once.
bool hasNetworkConnection();

// Names of the interfaces with a default route, from the text of /proc/net/route (IPv4) and of
// /proc/net/ipv6_route (IPv6). Only routes that are up count; loopback is left out.
std::vector<std::string> defaultRouteInterfaces(const std::string& ipv4RouteTable,
                                                const std::string& ipv6RouteTable);

}  // namespace desktop
