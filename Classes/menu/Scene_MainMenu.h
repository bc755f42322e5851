#pragma once
// The main menu scene (being written; this declaration is the part other scenes use).
#include "framework/LayerAll.h"

class Scene_MainMenu : public LayerAll {
public:
    static eng::Scene* createScene();
};
