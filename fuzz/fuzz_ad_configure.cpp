// Fuzz target: the ad configuration applier over arbitrary bytes. Besides crashes and sanitizer
// reports it checks that the applier either switches ads off completely (flag set, the thirteen
// keys cleared in their order, nothing else written) or changes nothing at all.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "remote/RemoteFlags.h"
#include "remote/RemoteFormats.h"

namespace {
const char* const kAdKeys[] = {
    "Ad_SuperSonic", "Ad_Native_X", "Ad_Appodeal", "Ad_Tapjoy",  "Ad_Admob",
    "Ad_Url",        "Ad_TrialPay", "Ad_StartApp", "Ad_Fyber",   "Ad_Fyber_ST",
    "Ad_Mobrand",    "Ad_Adxmi",    "Ad_Adxmi_ST",
};
constexpr std::size_t kKeyCount = sizeof kAdKeys / sizeof kAdKeys[0];
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::resetStore();
    for (const char* key : kAdKeys) {
        fuzz::storedStrings()[key] = "stored-id";
    }
    g_is_Ad_Checked = false;

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const bool adsStillOn = applyAdConfigure(bytes);

    const auto& written = fuzz::writtenKeys();
    if (adsStillOn) {
        if (g_is_Ad_Checked) fuzz::fail("ads left on but the list marked as checked");
        if (!written.empty()) fuzz::fail("ads left on but settings written");
        for (const char* key : kAdKeys) {
            if (fuzz::storedStrings()[key] != "stored-id") fuzz::fail("ads left on but an id changed");
        }
    } else {
        if (!g_is_Ad_Checked) fuzz::fail("ads switched off without marking the list as checked");
        if (written.size() != kKeyCount) fuzz::fail("ads switched off with a wrong number of writes");
        for (std::size_t i = 0; i < kKeyCount; ++i) {
            if (written[i] != kAdKeys[i]) fuzz::fail("ad keys cleared out of order");
            if (!fuzz::storedStrings()[kAdKeys[i]].empty()) fuzz::fail("ad key not cleared");
        }
    }
    return 0;
}
