// The system's changes to CCTextureCache: pixel formats registered per path for synchronous loads, and a
// per-full-path format remembered for asynchronous ones.
#include <algorithm>
#include <cctype>

#include "runtime/engine/CCFileUtils.h"
#include "runtime/engine/CCLog.h"
#include "runtime/engine/CCScriptSupport.h"
#include "runtime/engine/CCTextureCache.h"
#include "runtime/engine/CCTextureCacheAsync.h"

NS_CC_BEGIN

namespace {

bool isPixelFormat(int format) {
    return format >= kCCTexture2DPixelFormat_RGBA8888 && format <= kCCTexture2DPixelFormat_PVRTC2;
}

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

void CCTextureCache::setTexturesPixelForMat(const std::string& path, int format) {
    if (!isPixelFormat(format)) {
        CCLog("CCTextureCache: unknown pixel format %d for %s", format, path.c_str());
        return;
    }
    m_texturesPixelFormat[path] = format;
}

int CCTextureCache::getTexturesPixelForMat(const std::string& path) const {
    auto it = m_texturesPixelFormat.find(path);
    return it != m_texturesPixelFormat.end() ? it->second : CCTexture2D::defaultAlphaPixelFormat();
}

CCTexture2D* CCTextureCache::addImage(const char* path) {
    if (!path || !*path) return nullptr;
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(path);
    if (CCTexture2D* cached = textureForKey(fullPath.c_str())) return cached;

    std::string lower = fullPath;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // Compressed kinds keep their own loaders and the file's own format.
    if (contains(lower, ".pvr")) {
        CCTexture2D* result = nullptr;
        auto* texture = new CCTexture2D();
        if (texture->initWithPVRFile(fullPath.c_str())) result = cacheTexture(fullPath, texture);
        texture->release();
        return result;
    }
    if (contains(lower, ".pkm")) {
        // ETC1 textures exist only on other platforms' GPUs.
        CCLog("CCTextureCache: ETC textures are not supported on this platform: %s", path);
        return nullptr;
    }

    // The format is chosen through the default alpha pixel format, which every texture made from a picture
    // reads; it is put back whatever happens below.
    const CCTexture2DPixelFormat savedDefault = CCTexture2D::defaultAlphaPixelFormat();
    if (contains(lower, ".png")) {
        // Keyed by the text the caller wrote, not by the resolved path.
        CCTexture2D::setDefaultAlphaPixelFormat(
            static_cast<CCTexture2DPixelFormat>(getTexturesPixelForMat(path)));
    } else if (contains(lower, ".jpg") || contains(lower, ".jpeg")) {
        CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGB565);
    }

    CCTexture2D* result = nullptr;
    auto* image = new CCImage();
    if (image->initWithImageFile(fullPath.c_str())) {
        auto* texture = new CCTexture2D();
        if (texture->initWithImage(image, 0)) {
            result = cacheTexture(fullPath, texture);
        } else {
            CCLog("CCTextureCache: cannot make a texture of %s", path);
        }
        texture->release();
    } else {
        CCLog("CCTextureCache: cannot load %s", path);
    }
    image->release();
    CCTexture2D::setDefaultAlphaPixelFormat(savedDefault);
    return result;
}

void CCTextureCache::addImageAsync(const char* path, int handler, CCTexture2DPixelFormat format) {
    if (!path || !*path) {
        AsyncRequest nothing;
        nothing.handler = handler;
        dropRequest(nothing);
        return;
    }
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(path);
    // Only a switch: whatever non-zero value is passed, the load takes the path's registered format (or the
    // default alpha pixel format of this moment).
    if (format != 0) m_asyncPixelFormats[fullPath] = getTexturesPixelForMat(path);
    startAsync(fullPath, nullptr, nullptr, handler);
}

void CCTextureCache::addImageAsyncCallBack(AsyncRequest& request) {
    if (m_pendingAsync > 0) --m_pendingAsync;
    if (!request.decoded) {
        dropRequest(request);
        return;
    }
    // Loaded meanwhile (synchronously or by an earlier request): keep the texture others may already hold.
    CCTexture2D* texture = textureForKey(request.fullPath.c_str());
    if (!texture) {
        // Entries are never removed, so a later load of the same full path takes the same format.
        auto it = m_asyncPixelFormats.find(request.fullPath);
        const int format = it != m_asyncPixelFormats.end() ? it->second : 0;
        auto* made = new CCTexture2D();
        if (made->initWithImage(request.image, format)) {
            texture = cacheTexture(request.fullPath, made);
        } else {
            CCLog("CCTextureCache: cannot make a texture of %s", request.fullPath.c_str());
        }
        made->release();
    }
    if (texture) complete(request, texture);
    dropRequest(request);
}

NS_CC_END
