/*
 * Makes an initialised, autoreleased scene; callers who keep it must retain it.
 */
#include "runtime/engine/CCScene.h"

NS_CC_BEGIN

CCScene* CCScene::create() {
    auto* scene = new CCScene();
    scene->init();
    scene->autorelease();
    return scene;
}

NS_CC_END
