#pragma once
// The game's identity as the engine and the hosts need it: its design canvas, the name of its
// data folder, the User-Agent of its downloads and the id stamped into its settings store.
#include "engine/platform/AppIdentity.h"

const eng::AppIdentity& gameIdentity();
// Tells the engine (eng::setAppIdentity); every host calls it before launching the game.
void installGameIdentity();
