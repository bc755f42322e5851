#pragma once
// The desktop's platform services (there is no Java VM on the desktop): a real, instant
// connectivity check, links handed to the system's opener and sharing through the Facebook web
// sharer in the browser. The test ad networks stand in for the ad SDKs (host/TestAdNetworks.h)
// and the in-frame panel for the message box; the host core adds both. Game thread only.
#include "engine/platform/PlatformServices.h"

namespace desktop {

// The record the window fills (and a replay, with its own answers): connectivity, links, sharing.
eng::PlatformServices desktopServices();

// True when some non-loopback interface is up and carries a default route (eng::os::hasNetworkRoute:
// the kernel's routing tables on Linux, the adapters' gateways on Windows). Never touches the
// network, so it returns at once.
bool hasNetworkConnection();

}  // namespace desktop
