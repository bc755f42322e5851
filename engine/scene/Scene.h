#pragma once
// Scene (the root of what is on screen), Layer and Menu (plain containers).
#include "engine/scene/Node.h"

namespace eng {

class Scene : public Node {
public:
    static Scene* create();
    bool init() override;  // content size = the visible canvas
};

class Layer : public Node {
public:
    static Layer* create();
    bool init() override;  // content size = the visible canvas
};

// A container of menu items. It holds an enabled flag that items would obey; no item type is
// needed by the game, so it is a plain layer with that flag.
class Menu : public Layer {
public:
    static Menu* create();
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }

private:
    bool enabled_ = true;
};

}  // namespace eng
