/*
 * Keeps one texture reference per sprite and sizes the node to that texture. The factories that
 * take a file or a texture both pass through initWithTexture to setTexture, which swaps the
 * reference and updates the content size; when init fails, the new sprite is released and the
 * caller gets null.
 */
#include "runtime/engine/CCSprite.h"

#include "runtime/engine/CCTexture2D.h"
#include "runtime/engine/CCTextureCache.h"

NS_CC_BEGIN

CCSprite::CCSprite() {
    m_obAnchorPoint = CCPoint(0.5f, 0.5f);
}

CCSprite::~CCSprite() {
    CC_SAFE_RELEASE(m_pobTexture);
}

CCSprite* CCSprite::create() {
    auto* sprite = new CCSprite();
    sprite->autorelease();
    return sprite;
}

CCSprite* CCSprite::create(const char* file) {
    auto* sprite = new CCSprite();
    if (!sprite->initWithFile(file)) {
        sprite->release();
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* texture) {
    auto* sprite = new CCSprite();
    if (!sprite->initWithTexture(texture)) {
        sprite->release();
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

bool CCSprite::initWithFile(const char* file) {
    if (!file || !*file) return false;
    return initWithTexture(CCTextureCache::sharedTextureCache()->addImage(file));
}

bool CCSprite::initWithTexture(CCTexture2D* texture) {
    if (!texture) return false;
    setTexture(texture);
    return true;
}

void CCSprite::setTexture(CCTexture2D* texture) {
    if (texture == m_pobTexture) return;
    CC_SAFE_RETAIN(texture);
    // Released only after the new texture is retained, so the new one survives even if the old one
    // held it.
    CC_SAFE_RELEASE(m_pobTexture);
    m_pobTexture = texture;
    setContentSize(texture ? texture->getContentSize() : CCSizeZero);
}

NS_CC_END
