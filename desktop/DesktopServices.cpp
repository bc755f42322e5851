#include "desktop/DesktopServices.h"

#include <utility>

#include "bridge/Module.h"
#include "engine/os/Os.h"
#include "engine/platform/Application.h"
#include "host/SharerLink.h"

namespace desktop {

bool hasNetworkConnection() { return eng::os::hasNetworkRoute(); }

void installDesktopServices() {
    PlatformFallbacks fallbacks = getPlatformFallbacks();  // the other stand-ins stay
    fallbacks.isInternetAvailable = [] { return hasNetworkConnection(); };
    // The web sharer takes only the link; the title and text come from the linked page.
    fallbacks.shareLink = [](const std::string&, const std::string&, const std::string& link) {
        eng::Device::openURL(host::facebookSharerUrl(link));
    };
    setPlatformFallbacks(std::move(fallbacks));
}

}  // namespace desktop
