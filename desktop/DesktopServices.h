#pragma once
// Desktop stand-ins for the Java side's services (there is no Java VM on the desktop): a real,
// instant connectivity check and sharing through the Facebook web sharer in the browser (the test
// ad networks stand in for the ad SDKs: host/TestAdNetworks.h). Game thread only.
#include <string>
#include <vector>

#include "engine/os/RouteTables.h"
#include "host/SharerLink.h"

namespace desktop {

// Installs the stand-ins into the bridge (PlatformFallbacks), keeping any others. Call once at start.
void installDesktopServices();

// True when some non-loopback interface is up and carries a default route (eng::os::hasNetworkRoute:
// the kernel's routing tables on Linux, the adapters' gateways on Windows). Never touches the
// network, so it returns at once.
bool hasNetworkConnection();

// The Linux routing tables' reader, where its tests have always found it.
using eng::os::defaultRouteInterfaces;

// Shared with the browser page (host/SharerLink.h).
using host::facebookSharerUrl;
using host::urlEncode;

}  // namespace desktop
