/*
 * Turns the command line and the QZ_ environment variables into a configured host before the
 * application starts. Parsing only fills HostOptions; prepareHost then sets the servers, the
 * simulated device, the home and bundle paths and the Lua state, in that order. Device variables
 * are first gathered into a plan and applied only once all of them have passed. Work that needs a
 * launched application, such as opening URLs, the timed end and the driver script, is posted to
 * the main run loop and waits there until the loop runs.
 */
#include "app/HostLaunch.h"

#include <csignal>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <optional>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "runtime/device/ASIdentifierManager.h"
#include "runtime/device/AVAudioRecorder.h"
#include "runtime/device/CLLocationManager.h"
#include "runtime/device/CMMotionManager.h"
#include "runtime/device/CTTelephonyNetworkInfo.h"
#include "runtime/device/SCNetworkReachability.h"
#include "runtime/engine/CCFileUtils.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/foundation/PlatformEndpoints.h"
#include "runtime/foundation/NSTimer.h"
#include "runtime/lua/CCLuaEngine.h"
#include "runtime/providers/PaymentProviders.h"
#include "runtime/storekit/SKStoreConfiguration.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIApplicationSignals.h"
#include "runtime/uikit/UIDriver.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UIScreen.h"

namespace qz {

namespace {

// The whole text must be one number above 0 and below 1e9: "2.5" passes, while "", "5s", "0",
// "inf" and "nan" fail. `out` is written even on failure, so callers must go by the result.
bool parseSeconds(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && out > 0 && out < 1e9;
}

// os.exit(code) ends the process with that code at once. Workers may still be running, so the process does not
// unwind static objects under them.
int scriptExit(lua_State* L) {
    // With no argument, or one that is neither boolean nor numeric, the code stays 0. true gives 0
    // and false gives 1; Lua also counts numeric strings as numbers, so "3" gives 3.
    int code = EXIT_SUCCESS;
    if (lua_isboolean(L, 1)) {
        code = lua_toboolean(L, 1) ? EXIT_SUCCESS : EXIT_FAILURE;
    } else if (lua_isnumber(L, 1)) {
        code = static_cast<int>(lua_tointeger(L, 1));
    }
    // _Exit does not flush stdio buffers, so output still waiting in them would be lost without
    // this.
    std::fflush(nullptr);
    std::_Exit(code);
}

// Keeps empty pieces and returns at least one: "a,,b" gives "a", "", "b", and "" gives a single
// "". Callers can therefore use the first piece unchecked.
std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        size_t next = text.find(by, at);
        // At the last piece `next` is npos; the count is then larger than what remains, and substr
        // stops at the end of the text.
        parts.push_back(text.substr(at, next - at));
        if (next == std::string::npos) return parts;
        at = next + 1;
    }
}

bool allDigits(const std::string& s, size_t min, size_t max) {
    return s.size() >= min && s.size() <= max && s.find_first_not_of("0123456789") == std::string::npos;
}

// Both limits are included. A NaN fails the comparisons, and trailing characters fail the end
// check, so "320px" is refused.
bool parseNumber(const std::string& s, double lo, double hi, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == '\0' && out >= lo && out <= hi;
}

// The pieces of the device as planned from the variables, applied only when every variable is good.
struct DevicePlan {
    std::optional<std::uint32_t> network;  // nothing: the machine's own
    std::optional<CTCarrier> carrier;
    std::optional<std::string> radio, sim;
    std::optional<CGRect> screenBounds;
    // Meaningful only while screenBounds is set; the two are filled and applied together.
    double screenScale = 0;
    std::optional<CLLocation> location;
    std::string advertisingId, systemVersion, machine;
};

// Checks the variables in a fixed order and stops at the first bad one, so `error` names just that
// one. Nothing outside `plan` and `error` is changed here.
bool planDevice(const std::function<const char*(const char*)>& lookup, DevicePlan& plan, std::string& error) {
    // A variable set to the empty string counts as unset, so the checks below can rely on at least
    // one character.
    auto get = [&](const char* name) -> std::optional<std::string> {
        const char* v = lookup(name);
        if (!v || !*v) return std::nullopt;
        return std::string(v);
    };
    // Returns false so that a failing check can fill the message and leave in one statement.
    auto bad = [&](const char* name, const std::string& value, const char* expected) {
        error = std::string(name) + " is \"" + value + "\"; expected " + expected;
        return false;
    };
    if (auto v = get("QZ_NETWORK")) {
        if (*v == "wifi") {
            plan.network = SCNetworkReachability::wifiFlags();
        } else if (*v == "mobile") {
            plan.network = SCNetworkReachability::mobileFlags();
        } else if (*v == "none") {
            // A present value of zero flags, unlike an empty optional: the later test asks whether
            // a value exists, so "none" is still applied.
            plan.network = 0u;
        } else {
            return bad("QZ_NETWORK", *v, "wifi, mobile or none");
        }
    }
    if (auto v = get("QZ_CARRIER")) {
        auto parts = split(*v, ',');
        // "Test,001,01" gives the name "Test", country code "001" and network code "01". The codes
        // stay text, which keeps their leading zeros; a comma inside the name makes four pieces
        // and is refused.
        if (parts.size() != 3 || parts[0].empty() || !allDigits(parts[1], 3, 3) || !allDigits(parts[2], 2, 3))
            return bad("QZ_CARRIER", *v, "NAME,MCC,MNC (MCC three digits, MNC two or three)");
        plan.carrier = CTCarrier{parts[0], parts[1], parts[2]};
    }
    if (auto v = get("QZ_RADIO")) {
        static const std::pair<const char*, const char*> kRadios[] = {{"GPRS", CTRadioAccessTechnologyGPRS},
                                                                      {"Edge", CTRadioAccessTechnologyEdge},
                                                                      {"WCDMA", CTRadioAccessTechnologyWCDMA},
                                                                      {"LTE", CTRadioAccessTechnologyLTE}};
        for (const auto& [name, constant] : kRadios)
            if (*v == name) plan.radio = constant;
        // Still empty when no table entry matched; the match is case-sensitive, so "lte" ends
        // here.
        if (!plan.radio) return bad("QZ_RADIO", *v, "GPRS, Edge, WCDMA or LTE");
    }
    if (auto v = get("QZ_SIM")) {
        if (*v == "inserted") {
            plan.sim = kCTSIMSupportSIMStatusReady;
        } else if (*v == "absent") {
            plan.sim = kCTSIMSupportSIMStatusNotInserted;
        } else {
            return bad("QZ_SIM", *v, "inserted or absent");
        }
    }
    if (auto v = get("QZ_SCREEN")) {
        // "568x320@2" splits into "568x320" and "2", then into "568" and "320": bounds of 568 by
        // 320 points at scale 2. Without "@" the scale stays 1.
        auto at = split(*v, '@');
        auto size = split(at[0], 'x');
        double w = 0, h = 0, scale = 1;
        // The piece counts are tested before the pieces are indexed; the short-circuit order keeps
        // the indexing in range.
        if (at.size() > 2 || size.size() != 2 || !parseNumber(size[0], 1, 10000, w) ||
            !parseNumber(size[1], 1, 10000, h) || (at.size() == 2 && !parseNumber(at[1], 1, 4, scale)))
            return bad("QZ_SCREEN", *v, "WIDTHxHEIGHT in points, optionally @SCALE (568x320@2)");
        plan.screenBounds = CGRectMake(0, 0, w, h);
        plan.screenScale = scale;
    }
    if (auto v = get("QZ_LOCATION")) {
        auto parts = split(*v, ',');
        double lat = 0, lon = 0;
        // "off" leaves plan.location empty, so no location call is made when the plan is applied.
        if (*v != "off") {
            if (parts.size() != 2 || !parseNumber(parts[0], -90, 90, lat) || !parseNumber(parts[1], -180, 180, lon))
                return bad("QZ_LOCATION", *v, "off or LATITUDE,LONGITUDE");
            plan.location = CLLocation{lat, lon};
        }
    }
    if (auto v = get("QZ_ADVERTISING_ID")) {
        // 32 digits and 4 dashes make 36 characters; the dashes fall at 8, 13, 18 and 23, after
        // groups of 8, 4, 4 and 4.
        bool ok = v->size() == 36;
        for (size_t i = 0; ok && i < v->size(); ++i) {
            char c = (*v)[i];
            // The cast matters because isxdigit is undefined for negative values, which a plain
            // char can hold.
            ok = (i == 8 || i == 13 || i == 18 || i == 23) ? c == '-' : std::isxdigit(static_cast<unsigned char>(c));
        }
        if (!ok) return bad("QZ_ADVERTISING_ID", *v, "a UUID (8-4-4-4-12 hexadecimal digits)");
        plan.advertisingId = *v;
    }
    if (auto v = get("QZ_SYSTEM_VERSION")) {
        // Must start with a digit, then digits and dots only: "9.3" passes, ".9" and "9.3b" do
        // not.
        if (!std::isdigit(static_cast<unsigned char>((*v)[0])) || v->find_first_not_of("0123456789.") != std::string::npos)
            return bad("QZ_SYSTEM_VERSION", *v, "a version such as 9.3");
        plan.systemVersion = *v;
    }
    if (auto v = get("QZ_MACHINE")) {
        if (v->size() > 32 || v->find_first_of(" \t\r\n") != std::string::npos)
            return bad("QZ_MACHINE", *v, "a machine identifier such as iPhone6,1");
        plan.machine = *v;
    }
    return true;
}

}  // namespace

bool applyDeviceEnvironment(const std::function<const char*(const char*)>& lookup, std::string& error) {
    DevicePlan plan;
    // Planning ends before the first setter runs, so even a bad QZ_MACHINE, checked last, leaves
    // no earlier variable applied.
    if (!planDevice(lookup, plan, error)) return false;
    if (plan.network) SCNetworkReachability::setFlags(plan.network);
    if (plan.carrier) CTTelephonyNetworkInfo::setCarrier(plan.carrier);
    if (plan.radio) CTTelephonyNetworkInfo::setRadioAccessTechnology(plan.radio);
    if (plan.sim) CTTelephonyNetworkInfo::setSIMStatus(plan.sim);
    if (plan.screenBounds) {
        UIScreen::mainScreen()->setBounds(*plan.screenBounds);
        UIScreen::mainScreen()->setScale(plan.screenScale);
    }
    if (plan.location) {
        CLLocationManager::setServicesEnabled(true);
        CLLocationManager::setLastKnownLocation(plan.location);
    }
    // For these three strings empty means unset, as the plan never stores an empty value from a
    // variable.
    if (!plan.advertisingId.empty()) ASIdentifierManager::sharedManager().setAdvertisingIdentifier(plan.advertisingId);
    if (!plan.systemVersion.empty()) UIDevice::currentDevice()->setSystemVersion(plan.systemVersion);
    if (!plan.machine.empty()) UIDevice::currentDevice()->setMachine(plan.machine);
    return true;
}

bool parseHostOptions(int argc, char* argv[], HostOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last without its value falls through to the final branch and is reported
        // as incomplete. A following argument is taken as the value whatever it looks like, even
        // "--home".
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            // Returns at once, so help works without --bundle and --home, and later arguments are
            // not looked at.
            options.help = true;
            return true;
        }
        if (arg == "--bundle" && hasValue) {
            options.bundle = argv[++i];
        } else if (arg == "--home" && hasValue) {
            options.home = argv[++i];
        } else if (arg == "--seconds" && hasValue) {
            // The increment has already moved `i` to the value, so argv[i] in the message is the
            // refused text.
            if (!parseSeconds(argv[++i], options.seconds)) {
                error = std::string("--seconds needs a positive number, not \"") + argv[i] + "\"";
                return false;
            }
        } else if (arg == "--open-url" && hasValue) {
            // Each use adds another URL; for the other options that take a value, the last use
            // wins.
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

// The steps build on each other, and a failure returns without undoing the earlier ones; the
// caller should then end the process rather than try again.
bool prepareHost(const HostOptions& options, std::string& error) {
    namespace fs = std::filesystem;
    // The platform's servers, all at one address (a demo or test server).
    if (const char* server = std::getenv("QZ_PLATFORM_SERVER"); server && *server) {
        std::string why;
        if (!PlatformEndpoints::setServer(server, why)) {
            error = "QZ_PLATFORM_SERVER " + why + ", not \"" + server + "\"";
            return false;
        }
    }
    if (!applyDeviceEnvironment([](const char* name) { return std::getenv(name); }, error)) return false;
    std::error_code ec;
    // Made absolute so that a later change of the working directory does not move either folder.
    const fs::path bundle = fs::absolute(options.bundle, ec);
    const fs::path home = fs::absolute(options.home, ec);

    // Must come first: the layout, the store configuration and the documents folder used below all
    // depend on the home.
    NSSetHomeDirectory(home.string());
    if (!NSCreateHomeLayout()) {
        error = "cannot create the home folders under " + home.string();
        return false;
    }
    SKStoreConfiguration::loadFromHome();
    // Driver scripts set the payment providers' switches and deliver their results.
    PaymentProviders::registerDriverCommands();
    NSSetMainBundlePath(bundle.string());
    if (!fs::is_directory(bundle)) {
        std::fprintf(stderr, "qzhost: the bundle %s is not a folder\n", bundle.c_str());
    } else if (!fs::exists(bundle / "scripts/main.lua")) {
        std::fprintf(stderr, "qzhost: the bundle has no start-up script scripts/main.lua\n");
    }

    auto* fileUtils = cocos2d::CCFileUtils::sharedFileUtils();
    // Both folders are handed over with a closing slash: "/data/game" becomes "/data/game/".
    fileUtils->setResourceRoot(bundle.string() + "/");
    fileUtils->setWritablePath(NSDocumentsDirectory() + "/");

    // Headless there is no microphone: the recorder plays back this WAV file, or silence without one.
    if (const char* sample = std::getenv("QZ_VOICE_SAMPLE"); sample && *sample) {
        AVAudioRecorder::setSampleSource(sample);
    }

    // Replaces os.exit in the engine's own Lua state before any game script runs. The table is at
    // -2 when the field is set, because the function lies above it; setfield pops the function and
    // the last pop removes the table, leaving the stack as it was.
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
        // Tests the file stream, not the string stream: inserting an empty file sets the fail
        // state on `text` only, so an empty script is accepted while one that cannot be opened is
        // refused.
        if (!in) {
            error = "cannot read the driver script " + options.driverScript;
            return false;
        }
        driverScript = text.str();
    }

    // Posted before the loop runs, so they happen on its first pass, right after the launch.
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    for (const auto& url : options.openURLs) {
        // The URL is captured by copy, so the posted call does not depend on `options` still
        // existing.
        loop.post([url] { UIApplication::sharedApplication()->simulateOpenURL(url); });
    }
    // How long a terminate may take before the process is ended regardless (tests shorten it).
    if (const char* bound = std::getenv("QZ_TERMINATE_BOUND"); bound && *bound) {
        double value = 0;
        // A value that does not parse is passed over and the existing bound stays.
        if (parseSeconds(bound, value)) UIApplicationSignals::setTerminateBound(value);
    }
    if (options.seconds > 0) {
        const double seconds = options.seconds;
        // A script that never returns to the run loop cannot serve the timed end: as for a signal, the
        // process then ends after the bound, with status 128 + SIGALRM.
        UIApplicationSignals::armTerminateBackstop(seconds, SIGALRM);
        // The timer is created on the loop's first pass, so its seconds count from there, whereas
        // the backstop above is armed immediately.
        loop.post([seconds] {
            NSTimer::scheduledTimerWithTimeInterval(seconds, false,
                                                    [](NSTimer&) { UIApplication::sharedApplication()->terminate(); });
        });
    }
    if (!options.driverScript.empty()) {
        // Registered before the script is posted, so the commands exist by the time it runs.
        CMMotionManager::registerDriverCommands();  // the device layer's commands beside the view layer's
        loop.post([driverScript] {
            UIDriver driver;
            const auto result = driver.runScript(driverScript);
            auto app = UIApplication::sharedApplication();
            if (!result.ok) {
                std::fprintf(stderr, "qzhost: driver script failed at %s\n", result.message().c_str());
                // Code 3 tells a failed step from a refused start, which main reports as 2. The
                // return keeps the normal terminate below from running as well.
                app->stop(3);
                return;
            }
            app->terminate();
        });
    }
    return true;
}

}  // namespace qz
