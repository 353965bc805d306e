/*
 * Keeps a map from class names to node loaders and holds one reference to each loader in it.
 * Registering takes the reference; replacing, unregistering or destroying the library gives it
 * back. Lookup hands out the stored pointer without a retain, so a caller who keeps it past
 * unregistration needs its own reference.
 */
#include "runtime/engine/CCNodeLoaderLibrary.h"

#include "runtime/engine/CCControlButtonLoader.h"
#include "runtime/engine/CCNodeLoader.h"

NS_CC_BEGIN

CCNodeLoaderLibrary* CCNodeLoaderLibrary::library() {
    auto* library = new CCNodeLoaderLibrary();
    library->autorelease();
    return library;
}

CCNodeLoaderLibrary* CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary() {
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::library();
    library->registerDefaultCCNodeLoaders();
    return library;
}

CCNodeLoaderLibrary::~CCNodeLoaderLibrary() {
    for (auto& entry : m_loaders) entry.second->release();
}

void CCNodeLoaderLibrary::registerDefaultCCNodeLoaders() {
    registerCCNodeLoader("CCNode", CCNodeLoader::loader());
    registerCCNodeLoader("CCControlButton", CCControlButtonLoader::loader());
}

void CCNodeLoaderLibrary::registerCCNodeLoader(const char* className, CCNodeLoader* loader) {
    if (!className || !loader) return;
    // Retained before the old loader is released, so registering the same loader again under its
    // name cannot drop it to zero: 1, 2, then 1 again.
    loader->retain();
    auto it = m_loaders.find(className);
    if (it != m_loaders.end()) {
        it->second->release();
        it->second = loader;
    } else {
        m_loaders[className] = loader;
    }
}

void CCNodeLoaderLibrary::unregisterCCNodeLoader(const char* className) {
    if (!className) return;
    auto it = m_loaders.find(className);
    if (it == m_loaders.end()) return;
    it->second->release();
    m_loaders.erase(it);
}

CCNodeLoader* CCNodeLoaderLibrary::getCCNodeLoader(const std::string& className) const {
    // An unknown name gives null and adds no entry, as operator[] would.
    auto it = m_loaders.find(className);
    return it == m_loaders.end() ? nullptr : it->second;
}

NS_CC_END
