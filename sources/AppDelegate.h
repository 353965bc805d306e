#pragma once

#include <string>
#include <vector>

#include "runtime/engine/CCApplication.h"

// The engine application object: boots the script engine, opens the host's script modules and runs the
// start-up script; forwards the application's background and foreground transitions to the engine.
class AppDelegate : public cocos2d::CCApplication {
public:
    AppDelegate();
    ~AppDelegate() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

namespace qz {

// The start-up script's folders, derived from its full path after backslashes became "/": the directory before
// the last separator and, when that holds a separator too, its parent. Empty entries are omitted.
struct StartupSearchPaths {
    std::string scriptPath;
    std::vector<std::string> directories;
};
StartupSearchPaths startupSearchPaths(std::string fullPath);

}  // namespace qz
