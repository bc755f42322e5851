// Fuzz target: the ad list applier over arbitrary bytes, applied twice to a store that starts
// empty (a first and a second run of the same file). Besides crashes and sanitizer reports it
// checks: only the ad keys are written; a network is started only with non-empty ids, a pair
// network only once both halves are known, a single-id network without a second key; bytes
// that do not parse change nothing.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include <pugixml.hpp>

#include "FuzzSupport.h"
#include "bridge/AdFlags.h"
#include "remote/RemoteFormats.h"

namespace {

const std::set<std::string>& adKeys() {
    static const std::set<std::string> keys = {
        "Ad_SuperSonic", "Ad_Native_X", "Ad_Appodeal", "Ad_Tapjoy", "Ad_Admob",
        "Ad_Url",        "Ad_TrialPay", "Ad_StartApp", "Ad_Fyber",  "Ad_Fyber_ST",
        "Ad_Mobrand",    "Ad_Adxmi",    "Ad_Adxmi_ST",
    };
    return keys;
}

void checkStart(AD_TYPE type, const std::string& id, const std::string& second) {
    if (type < AD_SUPERSONIC || type > AD_ADXMI) fuzz::fail("network type out of range");
    if (id.empty()) fuzz::fail("network started with an empty id");
    const bool pair = type == AD_FYBER || type == AD_ADXMI;
    if (pair && second.empty()) fuzz::fail("pair network started without its second key");
    if (!pair && !second.empty()) fuzz::fail("single-id network started with a second key");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::resetStore();
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    pugi::xml_document probe;
    const bool parses = static_cast<bool>(probe.load_buffer(bytes.data(), bytes.size()));

    for (int run = 0; run < 2; ++run) {
        fuzz::writtenKeys().clear();
        g_is_ad_enable = true;
        int starts = 0;
        applyAdList(bytes, [&](AD_TYPE type, const std::string& id, const std::string& second) {
            ++starts;
            checkStart(type, id, second);
        });
        for (const std::string& key : fuzz::writtenKeys()) {
            if (!adKeys().count(key)) fuzz::fail("a key outside the ad keys was written");
        }
        if (!parses && (starts != 0 || !fuzz::writtenKeys().empty() || !g_is_ad_enable)) {
            fuzz::fail("an unparseable list changed something");
        }
    }
    return 0;
}
