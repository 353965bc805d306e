#pragma once

#include <map>
#include <string>

#include "runtime/engine/CCObject.h"

NS_CC_BEGIN

class CCNodeLoader;

// The loaders of a scene-file reader by class name; holds each loader.
class CCNodeLoaderLibrary : public CCObject {
  public:
    // Autoreleased; empty, or with the default loaders ("CCNode", "CCControlButton").
    static CCNodeLoaderLibrary* library();
    static CCNodeLoaderLibrary* newDefaultCCNodeLoaderLibrary();
    ~CCNodeLoaderLibrary() override;

    void registerDefaultCCNodeLoaders();
    // Replaces an earlier loader of the name.
    void registerCCNodeLoader(const char* className, CCNodeLoader* loader);
    void unregisterCCNodeLoader(const char* className);
    CCNodeLoader* getCCNodeLoader(const std::string& className) const;

  private:
    std::map<std::string, CCNodeLoader*> m_loaders;
};

NS_CC_END
