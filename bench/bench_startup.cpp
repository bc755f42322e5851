// Start-up costs, measured cold: every iteration starts from empty texture and sprite-frame caches
// (and, where sound is decoded, a fresh audio back end), as a new process would. The operating
// system's file cache stays warm; that is what a player's second start sees too.
//
// BM_IntroLoadingStep/silent     the intro's loading step as the headless runner has it:
//                                SE_Manager::preloadAllSound (the silent back end reads nothing)
//                                and both sprite sheets into the sprite-frame cache.
// BM_IntroLoadingStep/sdl_mixer  the same with the desktop's SDL_mixer back end, which decodes the
//                                five effects into memory; SDL's "dummy" audio driver is chosen
//                                unless SDL_AUDIODRIVER names another.
//                                Counters: frames (sprite frames cached), textures.
// BM_StartupToFirstFrame         GameHost launch of the real AppDelegate (media root, writable
//                                directory with a fresh settings store, seed, the intro scene)
//                                through the first frame, drawn by a software renderer of the
//                                headless screen's size (640 x 1136 pixels) as a window would draw.
//                                Counters: draw_calls, quads of that first frame.
// Goal for both figures: under 100 ms.
//
// The remote checks the intro starts point at the discard port on loopback, so nothing leaves the
// machine; they are started once per process (first iteration only), as in the game.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "host/HostCore.h"
#include "host/Options.h"
#include "engine/assets/Files.h"
#include "engine/assets/Texture.h"
#include "engine/audio/Audio.h"
#include "engine/audio/SdlMixerAudio.h"
#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/storage/Settings.h"
#include "sound/SE_Manager.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

constexpr int kScreenWidth = 640, kScreenHeight = 1136;  // the headless screen, pixels
const char* const kDiscardConfigUrl = "http://127.0.0.1:9/Game_Ad_Configure.xml";
const char* const kDiscardListUrl = "http://127.0.0.1:9/Game_Ad.xml";

std::string mediaRoot() { return std::string(TC_SOURCE_DIR) + "/media"; }

void emptyCaches() {
    eng::SpriteFrameCache::getInstance()->removeAll();
    eng::TextureCache::getInstance()->removeAllTextures();
}

enum class Backend { Silent, SdlMixer };

// Installs a new back end of the kind asked for; the previous one (and what it decoded) is gone
// first, since only one SDL_mixer back end may exist at a time. False when no device opened.
bool freshBackend(Backend kind) {
    eng::Audio::setBackend(eng::makeSilentAudioBackend());
    if (kind == Backend::Silent) return true;
    std::unique_ptr<eng::AudioBackend> mixer = eng::makeSdlMixerAudioBackend();
    if (!mixer) return false;
    eng::Audio::setBackend(std::move(mixer));
    return true;
}

void BM_IntroLoadingStep(benchmark::State& state, Backend kind) {
    if (kind == Backend::SdlMixer) setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound out of the speakers
    eng::Director::reset();
    TempDir data;
    eng::Files::setMediaRoot(mediaRoot());
    eng::Files::setWritablePath(data.path());
    eng::Settings::open(data.path());
    eng::Settings::setBool("Sound", true);  // as after the first start
    std::size_t frames = 0, textures = 0;
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        emptyCaches();
        ok = freshBackend(kind);
        state.ResumeTiming();
        if (!ok) break;

        SE_Manager::preloadAllSound();
        eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("SpriteBatch/SpriteBatch.plist");
        eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("SpriteBatch/SpriteBatch_01.plist");

        state.PauseTiming();
        frames = eng::SpriteFrameCache::getInstance()->size();
        textures = eng::TextureCache::getInstance()->size();
        state.ResumeTiming();
    }
    if (!ok) state.SkipWithError("no SDL_mixer audio device could be opened");
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["textures"] = static_cast<double>(textures);
    if (frames == 0) state.SkipWithError("the sprite sheets did not load (media root?)");
    eng::Audio::setBackend(eng::makeSilentAudioBackend());
    emptyCaches();
    eng::Settings::close();
    eng::Director::reset();
}
BENCHMARK_CAPTURE(BM_IntroLoadingStep, silent, Backend::Silent)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IntroLoadingStep, sdl_mixer, Backend::SdlMixer)->Unit(benchmark::kMillisecond);

void BM_StartupToFirstFrame(benchmark::State& state) {
    eng::Audio::setBackend(eng::makeSilentAudioBackend());
    host::Options options;
    options.headless = true;
    options.seedGiven = true;
    options.seed = 1;
    options.mediaDir = mediaRoot();
    options.adConfigUrl = kDiscardConfigUrl;
    options.adListUrl = kDiscardListUrl;
    eng::RenderStats stats;
    bool launched = true;
    for (auto _ : state) {
        state.PauseTiming();
        eng::Director::reset();
        emptyCaches();
        auto data = std::make_unique<TempDir>();  // a first start: no settings yet
        options.dataDir = data->path();
        state.ResumeTiming();

        // Lifetimes: the renderer outlives the host's frames; both end with this iteration.
        std::unique_ptr<eng::Renderer> renderer = eng::Renderer::createSoftware(kScreenWidth, kScreenHeight);
        auto host = std::make_unique<host::HostCore>(options);
        launched = renderer && host->init(eng::Size(kScreenWidth, kScreenHeight), eng::PlatformServices()) ==
                                   host::AppResult::Continue;
        if (launched) {
            eng::Director* director = eng::Director::getInstance();
            eng::Renderer* target = renderer.get();
            director->setDrawHook([target, director](eng::Scene* scene) {
                target->draw(scene, *director->getView());
                target->present();
            });
            host->frame(1.0f / 60);
            director->setDrawHook(nullptr);
        }

        state.PauseTiming();
        if (renderer) stats = renderer->lastStats();
        host.reset();  // the scenes and the settings store go
        renderer.reset();
        data.reset();
        state.ResumeTiming();
        if (!launched) break;
    }
    if (!launched) state.SkipWithError("the game did not launch");
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["quads"] = stats.quads;
    if (stats.quads == 0 && launched) state.SkipWithError("the first frame drew nothing");
    emptyCaches();
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
