/*
 * Puts link opening and Facebook sharing behind a connectivity check, so both stop early with a
 * message box when the device is offline. Module answers the connectivity question and carries the
 * share, and LayerAll supplies the scene to notify.
 */
#include "bridge/Sharing.h"

#include "bridge/Module.h"
#include "engine/base/Log.h"
#include "engine/platform/Application.h"
#include "framework/LayerAll.h"

namespace {
constexpr const char* kTag = "Sharing";

}  // namespace

std::string defaultShareLink() {
    return std::string("https://") + kStoreWebHost + "/store/apps/details?id=" + kAppPackageId;
}

bool isInternetAvailable() { return Module::isInternetAvailable(); }

bool check_Internet_Access() {
    if (isInternetAvailable()) {
        return true;
    }
    eng::Device::showMessageBox(kNoInternetText, kNoInternetTitle);
    return false;
}

void perform_Open_URL(std::string url) {
    // Checked before connectivity: a link we would never open is not worth the user's warning.
    if (!eng::Device::isOpenableLink(url)) {
        // At most its first 200 bytes: the link may be huge.
        ENG_LOGW(kTag, "refused to open a link (%zu bytes) that is not an http(s) URL of at most %zu bytes: %.200s",
                 url.size(), eng::Device::kMaxLinkBytes, eng::EventLog::quote(url).c_str());
        return;
    }
    if (check_Internet_Access()) {
        eng::Device::openURL(url);
    }
}

void perform_ShareFB(std::string title, std::string text, std::string link) {
    if (!check_Internet_Access()) {
        return;
    }
    if (title.empty()) {
        title = kDefaultShareTitle;
    }
    // Filled in after the connectivity check, so an offline call ends before any default is built.
    if (link.empty()) {
        link = defaultShareLink();
    }
    Module::FB_Share(title, text, link);
    purchase_FB();
}

void purchase_FB() {
    // Null when no scene runs or its tagged child is not a LayerAll; the notification is then
    // dropped, not kept for a later scene.
    if (LayerAll* layer = LayerAll::getRunningLayer()) {
        layer->update_FB();
    }
}
