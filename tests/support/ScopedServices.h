#pragma once
// Platform services for one test: installed on construction, the ones installed before put back
// on destruction. recording() is the usual record: message boxes and opened links kept as text,
// connectivity answering `online`. Test thread only (the game thread of the test).
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/PlatformServices.h"

class ScopedServices {
public:
    explicit ScopedServices(eng::PlatformServices services) : saved_(eng::Platform::services()) {
        eng::Platform::installServices(std::move(services));
    }
    ~ScopedServices() { eng::Platform::installServices(std::move(saved_)); }
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

    // Message boxes go to `messages` as "title|text", links to `links` (and count as opened);
    // online, when given, answers the connectivity query.
    static eng::PlatformServices recording(std::vector<std::string>& messages, std::vector<std::string>& links,
                                           const bool* online = nullptr) {
        eng::PlatformServices s;
        s.showMessageBox = [&messages](const std::string& title, const std::string& text) {
            messages.push_back(title + "|" + text);
        };
        s.openLink = [&links](const std::string& url) {
            links.push_back(url);
            return true;
        };
        if (online) s.isInternetAvailable = [online] { return *online; };
        return s;
    }

private:
    eng::PlatformServices saved_;
};
