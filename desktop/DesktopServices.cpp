#include "desktop/DesktopServices.h"

#include "engine/base/Log.h"
#include "engine/os/Os.h"
#include "engine/platform/Application.h"
#include "host/SharerLink.h"

namespace desktop {

bool hasNetworkConnection() { return eng::os::hasNetworkRoute(); }

eng::PlatformServices desktopServices() {
    eng::PlatformServices services;
    services.isInternetAvailable = [] { return hasNetworkConnection(); };
    // Only reached through Device::openURL, which hands over plain web links alone.
    services.openLink = [](const std::string& url) {
        if (eng::os::openWithSystem(url)) return true;
        ENG_LOGW("DesktopServices", "cannot hand the link to the system's opener");
        return false;
    };
    // The web sharer takes only the link; the title and text come from the linked page.
    services.shareLink = [](const std::string&, const std::string&, const std::string& link) {
        eng::Device::openURL(host::facebookSharerUrl(link));
    };
    return services;
}

}  // namespace desktop
