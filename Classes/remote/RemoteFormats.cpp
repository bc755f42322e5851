#include "remote/RemoteFormats.h"

#include <cstdio>
#include <cstring>
#include <pugixml.hpp>

#include "bridge/AdFlags.h"
#include "engine/base/Log.h"
#include "engine/os/Os.h"
#include "engine/storage/Settings.h"
#include "remote/RemoteFlags.h"

namespace {

// This game's id in the shared ad configuration, and the value that switches its ads off.
constexpr const char* kGameId = "Game_06";
constexpr const char* kAdsOff = "No";

// Cleared, in this order, when the configuration switches ads off.
constexpr const char* kAdKeys[] = {
    "Ad_SuperSonic", "Ad_Native_X", "Ad_Appodeal", "Ad_Tapjoy",  "Ad_Admob",
    "Ad_Url",        "Ad_TrialPay", "Ad_StartApp", "Ad_Fyber",   "Ad_Fyber_ST",
    "Ad_Mobrand",    "Ad_Adxmi",    "Ad_Adxmi_ST",
};

// How an ad-list element is stored: a single id, or one half of an (id, second key) pair.
enum class IdKind { Single, PairId, PairSecond };

struct IdElement {
    const char* name;     // element name in the list
    const char* key;      // settings key the value is stored under
    const char* partner;  // the other key of a pair; null for a single id
    IdKind kind;
    AD_TYPE type;
};

constexpr IdElement kIdElements[] = {
    {"SuperSonic", "Ad_SuperSonic", nullptr, IdKind::Single, AD_SUPERSONIC},
    {"NativeX", "Ad_Native_X", nullptr, IdKind::Single, AD_NATIVEX},
    {"Appodeal", "Ad_Appodeal", nullptr, IdKind::Single, AD_APPODEAL},
    {"Tapjoy", "Ad_Tapjoy", nullptr, IdKind::Single, AD_TAPJOY},
    {"Admob", "Ad_Admob", nullptr, IdKind::Single, AD_ADMOB},
    {"StartApp", "Ad_StartApp", nullptr, IdKind::Single, AD_STARTAPP},
    {"TrialPay", "Ad_TrialPay", nullptr, IdKind::Single, AD_TRIALPAY},
    {"Fyber", "Ad_Fyber", "Ad_Fyber_ST", IdKind::PairId, AD_FYBER},
    {"FyberST", "Ad_Fyber_ST", "Ad_Fyber", IdKind::PairSecond, AD_FYBER},
    {"Mobrand", "Ad_Mobrand", nullptr, IdKind::Single, AD_MOBRAND},
    {"Adxmi", "Ad_Adxmi", "Ad_Adxmi_ST", IdKind::PairId, AD_ADXMI},
    {"AdxmiST", "Ad_Adxmi_ST", "Ad_Adxmi", IdKind::PairSecond, AD_ADXMI},
};

// Parses with pugixml's defaults and automatic encoding; null root when anything went wrong.
pugi::xml_node parseRoot(pugi::xml_document& doc, const std::string& bytes, const char* what) {
    const pugi::xml_parse_result result = doc.load_buffer(bytes.data(), bytes.size());
    if (!result) {
        ENG_LOGW("remote", "%s does not parse (%s at byte %lld); ignored", what,
                 result.description(), static_cast<long long>(result.offset));
        return pugi::xml_node();
    }
    return doc.document_element();
}

// A network whose id arrives for the first time is started now; a changed id only takes effect
// at the next launch, when the intro starts the networks from the stored ids.
void applyId(const IdElement& e, const std::string& value, const AdNetworkStarter& start) {
    const std::string old = eng::Settings::getString(e.key);
    if (value == old) {
        return;
    }
    if (old.empty()) {
        if (e.kind == IdKind::Single) {
            start(e.type, value, "");
        } else {
            // A pair starts once both halves are known; the id always goes first.
            const std::string partner = eng::Settings::getString(e.partner);
            if (!partner.empty()) {
                if (e.kind == IdKind::PairId) {
                    start(e.type, value, partner);
                } else {
                    start(e.type, partner, value);
                }
            }
        }
    }
    eng::Settings::setString(e.key, value);
}

}  // namespace

bool applyAdConfigure(const std::string& bytes) {
    pugi::xml_document doc;
    const pugi::xml_node root = parseRoot(doc, bytes, "ad configuration");
    if (!root) {
        return true;
    }
    for (const pugi::xml_node child : root.children()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        if (std::strcmp(child.name(), kGameId) == 0 && std::strcmp(child.child_value(), kAdsOff) == 0) {
            g_is_Ad_Checked = true;
            for (const char* key : kAdKeys) {
                eng::Settings::setString(key, "");
            }
            return false;
        }
    }
    return true;
}

void applyAdList(const std::string& bytes, const AdNetworkStarter& start) {
    pugi::xml_document doc;
    const pugi::xml_node root = parseRoot(doc, bytes, "ad list");
    if (!root) {
        return;
    }
    for (const pugi::xml_node child : root.children()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        const char* name = child.name();
        const std::string value = child.child_value();
        if (std::strcmp(name, "url") == 0) {
            if (value != eng::Settings::getString("Ad_Url")) {
                eng::Settings::setString("Ad_Url", value);
            }
            continue;
        }
        if (std::strcmp(name, "enable") == 0) {
            g_is_ad_enable = value == "y" || value == "yes";
            continue;
        }
        for (const IdElement& e : kIdElements) {
            if (std::strcmp(name, e.name) == 0) {
                applyId(e, value, start);
                break;
            }
        }
    }
}

bool readRemoteFile(const std::string& path, std::string& out) {
    out.clear();
    std::FILE* in = eng::os::openFile(path, "rb");  // stdio, not iostreams (see Files::readFile)
    if (!in) {
        ENG_LOGW("remote", "cannot open %s", path.c_str());
        return false;
    }
    // Read one byte past the cap so an oversized file is told apart from one of exactly the cap.
    out.resize(kRemoteFileMaxBytes + 1);
    const std::size_t got = std::fread(&out[0], 1, out.size(), in);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        ENG_LOGW("remote", "cannot read %s", path.c_str());
        out.clear();
        return false;
    }
    if (got > kRemoteFileMaxBytes) {
        ENG_LOGW("remote", "%s is larger than %zu bytes; ignored", path.c_str(), kRemoteFileMaxBytes);
        out.clear();
        return false;
    }
    out.resize(got);
    return true;
}
