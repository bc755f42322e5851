#include "bridge/Sharing.h"

#include "bridge/Module.h"
#include "engine/base/Log.h"
#include "engine/platform/Application.h"
#include "engine/scene/Sprite.h"  // LayerAll.h uses eng::Sprite
#include "framework/LayerAll.h"

namespace {
constexpr const char* kTag = "Sharing";

bool startsWithNoCase(const std::string& s, const char* prefix) {
    std::size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= s.size()) {
            return false;
        }
        char c = s[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}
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

bool isOpenableLink(const std::string& url) {
    if (url.size() > kMaxOpenableLinkBytes) {
        return false;
    }
    std::size_t rest = 0;
    if (startsWithNoCase(url, "https://")) {
        rest = 8;
    } else if (startsWithNoCase(url, "http://")) {
        rest = 7;
    } else {
        return false;
    }
    if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#') {
        return false;  // no host
    }
    for (const char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

void perform_Open_URL(std::string url) {
    // Checked before connectivity: a link we would never open is not worth the user's warning.
    if (!isOpenableLink(url)) {
        // At most its first 200 bytes: the link may be huge.
        ENG_LOGW(kTag, "refused to open a link (%zu bytes) that is not an http(s) URL of at most %zu bytes: %.200s",
                 url.size(), kMaxOpenableLinkBytes, eng::EventLog::quote(url).c_str());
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
    if (link.empty()) {
        link = defaultShareLink();
    }
    Module::FB_Share(title, text, link);
    purchase_FB();
}

void purchase_FB() {
    if (LayerAll* layer = LayerAll::getRunningLayer()) {
        layer->update_FB();
    }
}
