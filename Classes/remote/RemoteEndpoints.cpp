/*
 * Keeps both endpoints as replaceable strings behind read-only accessors; an override changes the
 * pair together or not at all.
 */
#include "remote/RemoteEndpoints.h"

#include "engine/base/Log.h"

namespace {

// Function-local statics: set before the first scene, read by the remote checks afterwards.
std::string& adConfigureUrl() {
    static std::string url = kDefault_URL_Ad_Configure;
    return url;
}

std::string& adListUrl() {
    static std::string url = kDefault_URL_Ad;
    return url;
}

}  // namespace

const std::string& URL_Ad_Configure() { return adConfigureUrl(); }

const std::string& URL_Ad() { return adListUrl(); }

void setRemoteEndpoints(const std::string& adConfigure, const std::string& adList) {
    // Copies, since the arguments may refer to the stored strings: swapping with (URL_Ad(),
    // URL_Ad_Configure()) would otherwise lose one.
    const std::string nextConfigure = adConfigure.empty() ? adConfigureUrl() : adConfigure;
    const std::string nextList = adList.empty() ? adListUrl() : adList;
    // Compares the resulting pair, so overriding just one endpoint with the other's current URL is
    // refused too.
    if (nextConfigure == nextList) {
        ENG_LOGW("remote", "ad configuration and ad list cannot share one URL (%s); keeping %s and %s",
                 nextConfigure.c_str(), adConfigureUrl().c_str(), adListUrl().c_str());
        return;
    }
    adConfigureUrl() = nextConfigure;
    adListUrl() = nextList;
}
