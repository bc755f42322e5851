#pragma once
// The base layer of every scene: life cycle (defaults, build, enter, leave), input routing with
// the touch lock, the scene's menu and button manager, scene-change transitions, the background
// rectangle, the remote-file downloader and the hooks through which ad events reach the scene.
// Game thread only.
#include <memory>
#include <string>

#include "bridge/AdTypes.h"
#include "engine/input/Events.h"
#include "engine/net/Downloader.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

class CustomButonManager;

class LayerAll : public eng::Layer {
public:
    static constexpr int LAYER_TAG = 9999;

    // Virtual hooks, in slot order.
    virtual void customTransitionDidFinish() {}
    virtual void BackButtonClick() = 0;
    virtual void onKey_Pressed(eng::KeyCode code) { (void)code; }
    virtual void onKey_Released(eng::KeyCode code) { (void)code; }
    virtual bool doTouchBegan(eng::Vec2 location) { (void)location; return true; }
    virtual void doTouchMoved(eng::Touch* touch) { (void)touch; }
    virtual void doTouchEnded(eng::Vec2 location) { (void)location; }
    virtual void doTouchCancelled(eng::Vec2 location) { doTouchEnded(location); }
    virtual void getDefaultVariable() {}
    virtual void initAllObject() {}
    virtual void releaseGame() {}
    virtual void update_FB() {}
    virtual void update_OfferWall_Init_Success(AD_TYPE type) { (void)type; }
    virtual void update_AwardedVideo_Init_Status(AD_TYPE type, bool available) { (void)type; (void)available; }
    virtual void update_Interstitial_Init_Status(AD_TYPE type, bool available) { (void)type; (void)available; }
    virtual void update_OfferWall_Reward(AD_TYPE type, int amount) { (void)type; (void)amount; }
    virtual void update_AwardedVideo_Reward(AD_TYPE type, int amount) { (void)type; (void)amount; }
    virtual void update_Interstitial_Reward(AD_TYPE type) { (void)type; }

    bool init() override;
    void onEnterTransitionDidFinish() override;

    bool isRunning() const { return layerRunning; }
    void enableTouch(bool on);
    void disableTouchAndEnableAgainAfter(float seconds);
    void prepareForPushPopScene();
    void prepareForChangeScene();
    // Direction codes: 4 from the right edge, 6 from the left, 2 from the top, 8 from the bottom.
    void replaceScene_Slide(eng::Scene* scene, int direction, float seconds);
    void replaceScene_Fade(eng::Scene* scene, const eng::Color3B& colour, float seconds);
    void replaceScene_CrossFade(eng::Scene* scene, float seconds);
    void setBackGroundColor(const eng::Color3B& colour);
    void setBackGroundOpacity(int opacity);

    // Remote checks (implemented in Classes/remote).
    void check_For_Ad_Configure();
    void check_For_Ad();
    void update_Download(std::string url, bool success);

    // The running scene's layer (its child tagged 9999, if it is a LayerAll), or null.
    static LayerAll* getRunningLayer();

    bool getCanTouch() const { return canTouch; }
    bool getKeyReleaseEnabled() const { return keyReleaseEnabled; }
    eng::Menu* getMenu() const { return menu; }
    CustomButonManager* getButtonManager() const { return buttonManager; }
    eng::Downloader* getFileDownloader() const { return fileDownloader.get(); }

protected:
    LayerAll() = default;
    ~LayerAll() override;

    eng::Sprite* backgroundRect = nullptr;
    bool canTouch = false;
    bool keyReleaseEnabled = false;
    bool layerRunning = false;
    eng::Menu* menu = nullptr;
    CustomButonManager* buttonManager = nullptr;
    // Owned outright; replacing it destroys the previous one, whose handlers then never run (the
    // downloader allows this even from inside its own handler).
    std::unique_ptr<eng::Downloader> fileDownloader;

private:
    void onKeyReleasedRouted(eng::KeyCode code);
    // Makes a fresh downloader the layer's (the previous one is destroyed and abandons its transfer)
    // and fetches url into the writable directory under fileName; its handlers report to
    // update_Download. Implemented with the remote checks.
    void startDownload(const std::string& url, const char* fileName);
};
