#include "app/HostLaunch.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "runtime/device/AVAudioRecorder.h"
#include "runtime/engine/CCFileUtils.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/foundation/NSTimer.h"
#include "runtime/lua/CCLuaEngine.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIDriver.h"

namespace qz {

namespace {

bool parseSeconds(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && out > 0 && out < 1e9;
}

// os.exit(code) ends the process with that code at once. Workers may still be running, so the process does not
// unwind static objects under them.
int scriptExit(lua_State* L) {
    int code = EXIT_SUCCESS;
    if (lua_isboolean(L, 1)) {
        code = lua_toboolean(L, 1) ? EXIT_SUCCESS : EXIT_FAILURE;
    } else if (lua_isnumber(L, 1)) {
        code = static_cast<int>(lua_tointeger(L, 1));
    }
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace

bool parseHostOptions(int argc, char* argv[], HostOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--bundle" && hasValue) {
            options.bundle = argv[++i];
        } else if (arg == "--home" && hasValue) {
            options.home = argv[++i];
        } else if (arg == "--seconds" && hasValue) {
            if (!parseSeconds(argv[++i], options.seconds)) {
                error = std::string("--seconds needs a positive number, not \"") + argv[i] + "\"";
                return false;
            }
        } else if (arg == "--open-url" && hasValue) {
            options.openURLs.emplace_back(argv[++i]);
        } else if (arg == "--driver-script" && hasValue) {
            options.driverScript = argv[++i];
        } else {
            error = "unknown or incomplete argument \"" + arg + "\"";
            return false;
        }
    }
    if (options.bundle.empty() || options.home.empty()) {
        error = "--bundle and --home are required";
        return false;
    }
    return true;
}

bool prepareHost(const HostOptions& options, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path bundle = fs::absolute(options.bundle, ec);
    const fs::path home = fs::absolute(options.home, ec);

    NSSetHomeDirectory(home.string());
    if (!NSCreateHomeLayout()) {
        error = "cannot create the home folders under " + home.string();
        return false;
    }
    NSSetMainBundlePath(bundle.string());
    if (!fs::is_directory(bundle)) {
        std::fprintf(stderr, "qzhost: the bundle %s is not a folder\n", bundle.c_str());
    } else if (!fs::exists(bundle / "scripts/main.lua")) {
        std::fprintf(stderr, "qzhost: the bundle has no start-up script scripts/main.lua\n");
    }

    auto* fileUtils = cocos2d::CCFileUtils::sharedFileUtils();
    fileUtils->setResourceRoot(bundle.string() + "/");
    fileUtils->setWritablePath(NSDocumentsDirectory() + "/");

    // Headless there is no microphone: the recorder plays back this WAV file, or silence without one.
    if (const char* sample = std::getenv("QZ_VOICE_SAMPLE"); sample && *sample) {
        AVAudioRecorder::setSampleSource(sample);
    }

    lua_State* L = cocos2d::CCLuaEngine::defaultEngine()->getLuaStack()->getLuaState();
    lua_getglobal(L, "os");
    lua_pushcfunction(L, scriptExit);
    lua_setfield(L, -2, "exit");
    lua_pop(L, 1);

    std::string driverScript;
    if (!options.driverScript.empty()) {
        std::ifstream in(options.driverScript, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) {
            error = "cannot read the driver script " + options.driverScript;
            return false;
        }
        driverScript = text.str();
    }

    // Posted before the loop runs, so they happen on its first pass, right after the launch.
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    for (const auto& url : options.openURLs) {
        loop.post([url] { UIApplication::sharedApplication()->simulateOpenURL(url); });
    }
    if (options.seconds > 0) {
        const double seconds = options.seconds;
        loop.post([seconds] {
            NSTimer::scheduledTimerWithTimeInterval(seconds, false,
                                                    [](NSTimer&) { UIApplication::sharedApplication()->terminate(); });
        });
    }
    if (!options.driverScript.empty()) {
        loop.post([driverScript] {
            UIDriver driver;
            const auto result = driver.runScript(driverScript);
            auto app = UIApplication::sharedApplication();
            if (!result.ok) {
                std::fprintf(stderr, "qzhost: driver script failed at %s\n", result.message().c_str());
                app->stop(3);
                return;
            }
            app->terminate();
        });
    }
    return true;
}

}  // namespace qz
