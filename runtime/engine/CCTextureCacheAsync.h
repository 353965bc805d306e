#pragma once
// Internal to CCTextureCache: one asynchronous load and the loader thread.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "runtime/engine/CCImage.h"
#include "runtime/engine/CCTextureCache.h"

NS_CC_BEGIN

// Made and finished on the main thread; between the two only the loader thread touches `image` and `decoded`
// (engine objects are never created or freed off the main thread).
struct CCTextureCache::AsyncRequest {
    std::string fullPath;
    CCObject* target = nullptr;  // retained
    SEL_CallFuncO selector = nullptr;
    int handler = 0;
    CCImage* image = nullptr;  // owned
    bool decoded = false;
};

struct CCTextureCache::Loader {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<AsyncRequest>> queue;  // guarded by mutex
    bool quit = false;                                // guarded by mutex
    std::thread thread;
    // Main thread only; null once the cache is purged.
    CCTextureCache* cache = nullptr;
};

NS_CC_END
