#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qz {

struct HostOptions {
    std::string bundle;
    std::string home;
    double seconds = 0;  // 0: run until terminated
    std::vector<std::string> openURLs;
    bool help = false;  // --help or -h: print the usage and do nothing else
};

// Parses the command line. False with a reason for anything it does not understand.
bool parseHostOptions(int argc, char* argv[], HostOptions& options, std::string& error);

// Sets the simulated device from the QZ_ environment variables (README, "Device inputs"), read through
// `lookup` (getenv in the host). False with the variable named in `error` for a value it does not understand;
// the device is then left as it was.
bool applyDeviceEnvironment(const std::function<const char*(const char*)>& lookup, std::string& error);

// Points the platform and the engine at the bundle and the home, makes the home's folders, and arranges the
// timed end and the URL hand-overs for after launch. A missing bundle or start-up script is reported on
// standard error; the launch goes on as the device's would (the engine then runs with no scene). False when the
// home cannot be made or a QZ_ input is bad.
bool prepareHost(const HostOptions& options, std::string& error);

}  // namespace qz
