#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "runtime/engine/CCObject.h"
#include "runtime/engine/CCTexture2D.h"

NS_CC_BEGIN

// Loads pictures into textures and keeps them by full path. Synchronous loads decode on the caller's (main)
// thread; asynchronous loads decode on one loader thread, and the texture is made, cached and handed to the
// caller on the main thread (the completion is posted to the main run loop). Main thread only, except the
// loader thread's decoding.
//
// System additions (engine-additions/CCTextureCacheAdditions.cpp): a pixel format registered per path and
// a pixel format remembered per full path for asynchronous loads.
class CCTextureCache : public CCObject {
  public:
    static CCTextureCache* sharedTextureCache();
    // Stops the loader thread (after the picture it is decoding), drops the textures and both format tables.
    // Completions still waiting on the main run loop then do nothing but free what they hold.
    static void purgeSharedTextureCache();

    // The cached texture for the path's full path, else a new one; null when the picture cannot be read,
    // decoded or made into a texture. The texture belongs to the cache.
    CCTexture2D* addImage(const char* path);

    // Decodes on the loader thread, then on the main thread makes and caches the texture and calls
    // target's selector with it. A path already cached completes at once. The target is retained until then.
    // A picture that cannot be read or decoded is logged and completes nothing.
    void addImageAsync(const char* path, CCObject* target, SEL_CallFuncO selector);
    // The script form: the handler gets the event "addImageAsync" and the texture (script type "CCTexture2D")
    // and is released after the call. A non-zero `format` remembers the registered pixel format of `path`
    // (getTexturesPixelForMat) for the load; its own value is not used.
    void addImageAsync(const char* path, int handler, CCTexture2DPixelFormat format);

    // By full path.
    CCTexture2D* textureForKey(const char* key) const;
    void removeTexture(CCTexture2D* texture);
    void removeTextureForKey(const char* key);
    void removeAllTextures();
    // Drops the textures no one else holds.
    void removeUnusedTextures();
    std::size_t cachedTextureCount() const { return m_textures.size(); }

    // Registers or replaces the pixel format of one path, keyed by the text exactly as written (another
    // spelling of the same file is another key). Formats outside 0..9 are refused.
    void setTexturesPixelForMat(const std::string& path, int format);
    // The registered format, else the current default alpha pixel format.
    int getTexturesPixelForMat(const std::string& path) const;

    // How script handlers are called; the script layer installs it (the engine layer knows no script
    // engine). Without it a handler is only released.
    typedef int (*ScriptEventCaller)(int handler, const char* event, CCObject* source,
                                     const char* sourceType);
    static void setScriptEventCaller(ScriptEventCaller caller);

    // Asynchronous loads requested and not yet completed on the main thread.
    std::size_t pendingAsyncCount() const { return m_pendingAsync; }

    struct AsyncRequest;
    struct Loader;

  private:
    CCTextureCache();
    ~CCTextureCache() override;

    CCTexture2D* cacheTexture(const std::string& fullPath, CCTexture2D* texture);
    void startAsync(const std::string& fullPath, CCObject* target, SEL_CallFuncO selector, int handler);
    // Main thread: the loader thread's result for one request.
    void addImageAsyncCallBack(AsyncRequest& request);
    static void complete(AsyncRequest& request, CCTexture2D* texture);
    static void dropRequest(AsyncRequest& request);
    static void runLoader(std::shared_ptr<Loader> loader);

    std::map<std::string, CCTexture2D*> m_textures;  // retained
    std::map<std::string, int> m_texturesPixelFormat;
    std::map<std::string, int> m_asyncPixelFormats;
    std::shared_ptr<Loader> m_loader;
    std::size_t m_pendingAsync = 0;
};

NS_CC_END
