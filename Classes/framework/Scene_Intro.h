#pragma once
// The first scene: a still picture for about 2.5 s while the first-run defaults are written, the
// sounds and both sprite sheets are loaded and the ad networks are created; then a fade through
// white to the main menu. It takes no input. Game thread only.
#include "framework/LayerAll.h"

class Scene_Intro : public LayerAll {
public:
    static eng::Scene* createScene();
    static Scene_Intro* create();

    void getDefaultVariable() override;
    void initAllObject() override;
    void customTransitionDidFinish() override;
    void BackButtonClick() override {}
    void changeScene();

    int getLoadedSteps() const { return loadedSteps; }

private:
    Scene_Intro() = default;
    void loadingStep();
    void onReplaceSceneTimer();
    int loadedSteps = 0;
};
