/*
 * Owns the shared map from full path to texture and runs the background decoding for asynchronous
 * loads. A request goes from startAsync into the loader's queue, is decoded in runLoader, and
 * returns to the main thread as a posted closure. Each map entry holds one reference, which every
 * removal gives back. The queue and the quit flag are the state both threads use under the mutex;
 * the map and the cache pointer are for the main thread.
 */
#include "runtime/engine/CCTextureCache.h"

#include "runtime/engine/CCFileUtils.h"
#include "runtime/engine/CCLog.h"
#include "runtime/engine/CCScriptSupport.h"
#include "runtime/engine/CCTextureCacheAsync.h"
#include "runtime/foundation/NSRunLoop.h"

NS_CC_BEGIN

namespace {

CCTextureCache* g_sharedTextureCache = nullptr;
CCTextureCache::ScriptEventCaller g_scriptEventCaller = nullptr;

}  // namespace

void CCTextureCache::runLoader(std::shared_ptr<Loader> loader) {
    for (;;) {
        std::shared_ptr<AsyncRequest> request;
        {
            std::unique_lock<std::mutex> lock(loader->mutex);
            // The condition is tested before sleeping and after each wake, so a notify sent before
            // the wait began is not lost and a spurious wake does no harm.
            loader->wake.wait(lock, [&] { return loader->quit || !loader->queue.empty(); });
            // Quit wins over queued work; what is left in the queue is freed by the cache's
            // destructor.
            if (loader->quit) return;
            request = loader->queue.front();
            loader->queue.pop_front();
        }
        // Decoding runs without the lock, so the main thread can go on queueing meanwhile.
        request->decoded = request->image->initWithImageFileThreadSafe(request->fullPath.c_str());
        if (!request->decoded) CCLog("CCTextureCache: cannot load %s", request->fullPath.c_str());
        // Posted after a failed decode too, because the request must be freed on the main thread.
        // The closure shares ownership of loader and request, so both outlive a purged cache, and
        // loader->cache is read only when the closure runs.
        NSRunLoop::mainRunLoop().post([loader, request] {
            if (loader->cache) {
                loader->cache->addImageAsyncCallBack(*request);
            } else {
                dropRequest(*request);
            }
        });
    }
}

CCTextureCache* CCTextureCache::sharedTextureCache() {
    if (!g_sharedTextureCache) g_sharedTextureCache = new CCTextureCache();
    return g_sharedTextureCache;
}

void CCTextureCache::purgeSharedTextureCache() {
    CC_SAFE_RELEASE_NULL(g_sharedTextureCache);
}

void CCTextureCache::setScriptEventCaller(ScriptEventCaller caller) {
    g_scriptEventCaller = caller;
}

CCTextureCache::CCTextureCache() = default;

CCTextureCache::~CCTextureCache() {
    if (m_loader) {
        {
            std::lock_guard<std::mutex> lock(m_loader->mutex);
            // Set under the mutex so the loader cannot miss it between testing the condition and
            // going to sleep.
            m_loader->quit = true;
        }
        m_loader->wake.notify_all();
        if (m_loader->thread.joinable()) m_loader->thread.join();
        // After the join no other thread uses the queue, so it is emptied without the lock. The
        // null pointer makes completions still posted drop their requests instead of calling into
        // this cache.
        m_loader->cache = nullptr;
        for (auto& request : m_loader->queue) dropRequest(*request);
        m_loader->queue.clear();
    }
    for (auto& entry : m_textures) entry.second->release();
}

CCTexture2D* CCTextureCache::textureForKey(const char* key) const {
    if (!key) return nullptr;
    auto it = m_textures.find(key);
    return it == m_textures.end() ? nullptr : it->second;
}

CCTexture2D* CCTextureCache::cacheTexture(const std::string& fullPath, CCTexture2D* texture) {
    auto it = m_textures.find(fullPath);
    if (it != m_textures.end()) {
        // Storing the same texture again must not retain it twice, as an entry gives back only one
        // reference.
        if (it->second == texture) return texture;
        it->second->release();
        m_textures.erase(it);
    }
    texture->retain();
    m_textures[fullPath] = texture;
    return texture;
}

void CCTextureCache::removeTexture(CCTexture2D* texture) {
    if (!texture) return;
    // Scans the whole map, since one texture may be stored under several paths, each with its own
    // reference.
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (it->second == texture) {
            it->second->release();
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

void CCTextureCache::removeTextureForKey(const char* key) {
    if (!key) return;
    auto it = m_textures.find(key);
    if (it == m_textures.end()) return;
    it->second->release();
    m_textures.erase(it);
}

void CCTextureCache::removeAllTextures() {
    for (auto& entry : m_textures) entry.second->release();
    m_textures.clear();
}

void CCTextureCache::removeUnusedTextures() {
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        // A single reference is the map's own, so nobody else holds the texture.
        if (it->second->isSingleReference()) {
            it->second->release();
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

void CCTextureCache::addImageAsync(const char* path, CCObject* target, SEL_CallFuncO selector) {
    if (!path || !*path) return;
    startAsync(CCFileUtils::sharedFileUtils()->fullPathForFilename(path), target, selector, 0);
}

void CCTextureCache::startAsync(const std::string& fullPath, CCObject* target, SEL_CallFuncO selector,
                                int handler) {
    auto request = std::make_shared<AsyncRequest>();
    request->fullPath = fullPath;
    request->target = target;
    request->selector = selector;
    request->handler = handler;
    CC_SAFE_RETAIN(target);

    if (CCTexture2D* texture = textureForKey(fullPath.c_str())) {
        // On a cache hit the callback runs before addImageAsync returns, so callers must be ready
        // for it by then.
        complete(*request, texture);
        dropRequest(*request);
        return;
    }
    // The loader thread must not resolve names (the path cache is the main thread's).
    if (fullPath.empty() || fullPath[0] != '/') {
        CCLog("CCTextureCache: cannot find %s", fullPath.c_str());
        dropRequest(*request);
        return;
    }
    request->image = new CCImage();
    if (!m_loader) {
        m_loader = std::make_shared<Loader>();
        // Set before the thread starts and before any completion can be posted.
        m_loader->cache = this;
        m_loader->thread = std::thread(runLoader, m_loader);
    }
    // Only queued loads are counted; cache hits and unresolved paths have returned by now.
    ++m_pendingAsync;
    {
        std::lock_guard<std::mutex> lock(m_loader->mutex);
        m_loader->queue.push_back(std::move(request));
    }
    m_loader->wake.notify_one();
}

void CCTextureCache::complete(AsyncRequest& request, CCTexture2D* texture) {
    if (request.target && request.selector) (request.target->*request.selector)(texture);
    if (request.handler) {
        if (g_scriptEventCaller)
            g_scriptEventCaller(request.handler, "addImageAsync", texture, "CCTexture2D");
    }
}

// Destroying an AsyncRequest frees none of its engine objects, so a request has to be passed here,
// on the main thread. Fields are cleared as they are released, so a second drop finds nothing to
// free.
void CCTextureCache::dropRequest(AsyncRequest& request) {
    if (request.handler) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
            engine->removeScriptHandler(request.handler);
        request.handler = 0;
    }
    CC_SAFE_RELEASE_NULL(request.target);
    CC_SAFE_RELEASE_NULL(request.image);
}

NS_CC_END
