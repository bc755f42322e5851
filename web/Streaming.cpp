#include "web/Streaming.h"

#include <emscripten.h>

#include "engine/assets/Texture.h"
#include "web/StreamedAudio.h"

namespace web {

namespace {

std::string& mediaPrefix() {
    static std::string prefix;  // "<media root>/"
    return prefix;
}

StreamedAudio* g_audio = nullptr;  // owned by eng::Audio once installed

EM_JS(void, tc_js_announce_streamed, (), {
    var site = typeof TC_SITE != 'undefined' ? TC_SITE : null;
    if (!site) return;
    site.stream.files.concat(site.music).forEach(function(f) {
        Module.ccall('tc_page_expect', null, ['string', 'number', 'number'], [f.path, f.width || 0, f.height || 0]);
    });
});

EM_JS(void, tc_js_want, (const char* path), {
    if (Module.tcPage && Module.tcPage.want) Module.tcPage.want(UTF8ToString(path));
});

bool isPicture(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
}

}  // namespace

std::unique_ptr<eng::AudioBackend> streamingAudio(std::unique_ptr<eng::AudioBackend> inner) {
    auto audio = std::make_unique<StreamedAudio>(std::move(inner), [](const std::string& path) { tc_js_want(path.c_str()); });
    g_audio = audio.get();
    return audio;
}

void announceStreamedFiles(const std::string& mediaRoot) {
    mediaPrefix() = mediaRoot.empty() || mediaRoot.back() == '/' ? mediaRoot : mediaRoot + "/";
    tc_js_announce_streamed();
}

}  // namespace web

extern "C" {
// A streamed file, full path in the page's file system; pictures with their size in pixels.
EMSCRIPTEN_KEEPALIVE void tc_page_expect(const char* path, int width, int height) {
    const std::string full = path;
    const std::string& prefix = web::mediaPrefix();
    if (web::isPicture(full)) {
        if (full.compare(0, prefix.size(), prefix) == 0) {
            eng::TextureCache::getInstance()->expectImage(full.substr(prefix.size()), width, height);
        }
    } else if (web::g_audio) {
        web::g_audio->expect(full);
    }
}
// The page has written a streamed file into the media folder.
EMSCRIPTEN_KEEPALIVE void tc_page_arrived(const char* path) {
    const std::string full = path;
    const std::string& prefix = web::mediaPrefix();
    if (web::isPicture(full)) {
        if (full.compare(0, prefix.size(), prefix) == 0) eng::TextureCache::getInstance()->imageArrived(full.substr(prefix.size()));
    } else if (web::g_audio) {
        web::g_audio->arrived(full);
    }
}
}
