// qzhost: runs the game client on a bundle of resources and a home folder.
//   qzhost --bundle DIR --home DIR [--seconds N] [--open-url URL]... [--driver-script FILE]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppController.h"
#include "app/HostLaunch.h"
#include "runtime/uikit/UIApplicationMain.h"

namespace {

void usage() {
    std::fprintf(stderr, "usage: qzhost --bundle DIR --home DIR [--seconds N] [--open-url URL]... [--driver-script FILE]\n");
}

}  // namespace

int main(int argc, char* argv[]) {
    qz::HostOptions options;
    std::string error;
    if (!qz::parseHostOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "qzhost: %s\n", error.c_str());
        usage();
        return 2;
    }
    if (!qz::prepareHost(options, error)) {
        std::fprintf(stderr, "qzhost: %s\n", error.c_str());
        return 2;
    }
    AppController::registerClass();
    return UIApplicationMain(argc, argv, nullptr, "AppController");
}
