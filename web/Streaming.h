#pragma once
// The media that the page streams after the first frame (web/page/boot.js fetches them; the
// site's table in index.html names them): until a file arrives, a picture is a transparent
// texture of its size (eng::TextureCache::expectImage) and a sound is one on its way
// (web/StreamedAudio.h); when it arrives, the page writes it into the media folder and tells the
// game here. Browser build only; the page's one thread.
#include <memory>
#include <string>

#include "engine/audio/Audio.h"

namespace web {

// The audio back end the page plays through: `inner` (the mixer) behind the stand-in for sounds
// on their way.
std::unique_ptr<eng::AudioBackend> streamingAudio(std::unique_ptr<eng::AudioBackend> inner);
// Announces every streamed file (mediaRoot: the media folder, e.g. "/media"). Before launch.
void announceStreamedFiles(const std::string& mediaRoot);

}  // namespace web
