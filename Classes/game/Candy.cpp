#include "game/Candy.h"

#include <cstdio>

#include "engine/assets/Texture.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "game/Object_Pool.h"
#include "game/Scene_MainGame.h"

Candy* Candy::create() { return eng::createAutoreleased<Candy>(); }

// At creation and at every return to the pool.
void Candy::getDefaultVariable() { drawPicture(); }

void Candy::drawPicture() {
    pictureNumber_ = eng::Random::rangeInclusive(1, kPictureCount);
    showPicture();
}

void Candy::directorRebuilt() { showPicture(); }

void Candy::showPicture() {
    char name[32];
    std::snprintf(name, sizeof name, "bonus (%d).png", pictureNumber_);
    if (eng::SpriteFrame* frame = eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(name)) {
        setSpriteFrame(frame);
    } else {
        ENG_LOGW("Candy", "sprite frame \"%s\" is not loaded", name);
    }
}

void Candy::removeFromAnyArrayRelated() {
    if (Scene_MainGame* scene = Scene_MainGame::peekInstance()) scene->candies.eraseObject(this);
}

void Candy::pushToPool() { Object_Pool<Candy>::getInstance()->pushChild(this); }
