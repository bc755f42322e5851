#pragma once
// The game scene (being written; this declaration is the part other scenes use).
#include "framework/LayerAll.h"

class Scene_MainGame : public LayerAll {
public:
    static eng::Scene* createScene();
};
