#pragma once
// Who the application is, as far as the engine needs to know: told once by the game at start-up
// (before the first scene, the first settings open and the first download), never guessed by the
// engine. Game thread; read from any thread once set (it is not changed while the game runs).
#include <string>

#include "engine/base/Geometry.h"

namespace eng {

struct AppIdentity {
    // The design canvas in points: the canvas a director without a view reports, and the screen
    // size a host reports until it knows its own.
    Size canvas;
    // The folder under the user's data folder that holds the settings and downloads
    // ("~/.local/share/NAME", "%APPDATA%\NAME").
    std::string dataFolderName;
    // The HTTP User-Agent of every download; none is sent when empty.
    std::string userAgent;
    // Stamped into the settings store's header: a store with another id belongs to another
    // program and is set aside, never written into. 0 is no id (SQLite's own default).
    int storeId = 0;
    // What the surface shows outside the canvas (letterbox strips, the bars beside a portrait
    // game on a wide surface, the bars of a resized window); black until the game says.
    Color3B barColour = Color3B(0, 0, 0);
};

void setAppIdentity(const AppIdentity& identity);
// Empty values until set.
const AppIdentity& appIdentity();

}  // namespace eng
