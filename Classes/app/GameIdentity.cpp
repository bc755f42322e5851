#include "app/GameIdentity.h"

#include "app/AppDelegate.h"

const eng::AppIdentity& gameIdentity() {
    static const eng::AppIdentity identity = [] {
        eng::AppIdentity id;
        id.canvas = eng::Size(AppDelegate::DESIGN_WIDTH, AppDelegate::DESIGN_HEIGHT);
        id.dataFolderName = "tavrilo-candy";
        id.userAgent = "TavriloCandy";
        id.storeId = 0x54434E44;  // "TCND"
        // Dark chocolate, the ground strip's brown (120, 66, 46) at half its light: the bars
        // frame the candy scenery without drawing the eye as a lighter colour would.
        id.barColour = eng::Color3B(60, 33, 23);
        return id;
    }();
    return identity;
}

void installGameIdentity() { eng::setAppIdentity(gameIdentity()); }
