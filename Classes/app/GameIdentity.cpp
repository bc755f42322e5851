#include "app/GameIdentity.h"

#include "app/AppDelegate.h"

const eng::AppIdentity& gameIdentity() {
    static const eng::AppIdentity identity = [] {
        eng::AppIdentity id;
        id.canvas = eng::Size(AppDelegate::DESIGN_WIDTH, AppDelegate::DESIGN_HEIGHT);
        id.dataFolderName = "tavrilo-candy";
        id.userAgent = "TavriloCandy";
        id.storeId = 0x54434E44;  // "TCND"
        return id;
    }();
    return identity;
}

void installGameIdentity() { eng::setAppIdentity(gameIdentity()); }
