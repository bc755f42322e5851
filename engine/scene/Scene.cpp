/*
 * Builds the scene root and the plain containers. Scene and Layer copy the director's visible size
 * into their content size during init, and Menu inherits that from Layer.
 */
#include "engine/scene/Scene.h"

#include "engine/scene/Director.h"

namespace eng {

Scene* Scene::create() { return createAutoreleased<Scene>(); }

bool Scene::init() {
    if (!Node::init()) return false;
    setContentSize(Director::getInstance()->getVisibleSize());
    return true;
}

Layer* Layer::create() { return createAutoreleased<Layer>(); }

bool Layer::init() {
    if (!Node::init()) return false;
    setContentSize(Director::getInstance()->getVisibleSize());
    return true;
}

Menu* Menu::create() { return createAutoreleased<Menu>(); }

}  // namespace eng
