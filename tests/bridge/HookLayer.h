#pragma once
// A scene layer for the bridge tests that records every ad and share hook that reaches it.
#include <string>
#include <vector>

#include "engine/scene/Sprite.h"
#include "framework/LayerAll.h"

// A scene layer that records every ad hook that reaches it, e.g. "OfferWallReward 0 70".
class HookLayer : public LayerAll {
public:
    static HookLayer* create() {
        auto* layer = new HookLayer();
        if (!layer->init()) {
            delete layer;
            return nullptr;
        }
        layer->autorelease();
        return layer;
    }
    static eng::Scene* scene(HookLayer** out) {
        eng::Scene* s = eng::Scene::create();
        HookLayer* layer = create();
        s->addChild(layer, 0, LayerAll::LAYER_TAG);
        *out = layer;
        return s;
    }

    void BackButtonClick() override {}
    void update_FB() override { hooks.push_back("FB"); }
    void update_OfferWall_Init_Success(AD_TYPE type) override { add("OfferWallInit", type); }
    void update_AwardedVideo_Init_Status(AD_TYPE type, bool available) override {
        add("VideoStatus", type, available ? "true" : "false");
    }
    void update_Interstitial_Init_Status(AD_TYPE type, bool available) override {
        add("InterstitialStatus", type, available ? "true" : "false");
    }
    void update_OfferWall_Reward(AD_TYPE type, int amount) override {
        add("OfferWallReward", type, std::to_string(amount));
    }
    void update_AwardedVideo_Reward(AD_TYPE type, int amount) override {
        add("VideoReward", type, std::to_string(amount));
    }
    void update_Interstitial_Reward(AD_TYPE type) override { add("InterstitialReward", type); }

    std::vector<std::string> hooks;

private:
    void add(const char* hook, AD_TYPE type, const std::string& extra = "") {
        std::string line = std::string(hook) + " " + std::to_string(static_cast<int>(type));
        if (!extra.empty()) line += " " + extra;
        hooks.push_back(line);
    }
};
