#include "game/GunPurse.h"

#include "engine/storage/Settings.h"

int addToGun(long long delta) {
    const int next = saturatingAdd(eng::Settings::getInt("Gun"), delta);
    eng::Settings::setInt("Gun", next);
    return next;
}
