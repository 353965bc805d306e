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
    std::string driverScript;  // a file of UI driver commands run after launch; empty: none
};

// Parses the command line. False with a reason for anything it does not understand.
bool parseHostOptions(int argc, char* argv[], HostOptions& options, std::string& error);

// Sets the simulated device from the QZ_ environment variables (README, "Device inputs"), read through
// `lookup` (getenv in the host). False with the variable named in `error` for a value it does not understand;
// the device is then left as it was.
bool applyDeviceEnvironment(const std::function<const char*(const char*)>& lookup, std::string& error);

// Points the platform and the engine at the bundle and the home, makes the home's folders, and arranges the
// timed end and the URL hand-overs for after launch. A missing bundle or start-up script is reported on
// standard error; the launch goes on as the device's would (the engine then runs with no scene). A driver
// script runs on the main loop after launch; its end terminates the application, and a failed step ends the
// process with code 3, naming the step on standard error. False when the home cannot be made, a QZ_ input is bad
// or the driver script cannot be read.
bool prepareHost(const HostOptions& options, std::string& error);

}  // namespace qz
