/*
 * Builds a node around one picture sprite, which becomes its child and gives it its first content
 * size. The create functions return null when there is no picture to show, except the one without
 * arguments.
 */
#include "runtime/engine/CCScale9Sprite.h"

#include "runtime/engine/CCSprite.h"
#include "runtime/engine/CCTexture2D.h"
#include "runtime/engine/CCTextureCache.h"

NS_CC_BEGIN

CCScale9Sprite::CCScale9Sprite() {
    m_obAnchorPoint = CCPoint(0.5f, 0.5f);
}

CCScale9Sprite* CCScale9Sprite::create() {
    auto* sprite = new CCScale9Sprite();
    sprite->autorelease();
    return sprite;
}

CCScale9Sprite* CCScale9Sprite::create(const char* file) {
    if (!file || !*file) return nullptr;
    return createWithTexture(CCTextureCache::sharedTextureCache()->addImage(file));
}

CCScale9Sprite* CCScale9Sprite::createWithTexture(CCTexture2D* texture) {
    auto* sprite = new CCScale9Sprite();
    if (!sprite->initWithTexture(texture)) {
        // Drops the only reference, which deletes the half-built sprite.
        sprite->release();
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

bool CCScale9Sprite::initWithTexture(CCTexture2D* texture) {
    CCSprite* picture = CCSprite::createWithTexture(texture);
    if (!picture) return false;
    m_sprite = picture;
    addChild(picture);
    // The texture is read only after the picture was made from it.
    m_originalSize = texture->getContentSize();
    setContentSize(m_originalSize);
    return true;
}

void CCScale9Sprite::setPreferredSize(const CCSize& size) {
    // Remembered separately, since a plain setContentSize leaves the preferred size unchanged.
    m_preferredSize = size;
    setContentSize(size);
}

NS_CC_END
