// qzhost: runs the game client on a bundle of resources and a home folder.
//   qzhost --bundle DIR --home DIR [--seconds N] [--open-url URL]... [--driver-script FILE]
//   qzhost --help | -h
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppController.h"
#include "app/HostLaunch.h"
#include "runtime/uikit/UIApplicationMain.h"

namespace {

void usage(FILE* to) {
    std::fprintf(to, "usage: qzhost --bundle DIR --home DIR [--seconds N] [--open-url URL]... [--driver-script FILE]\n");
}

}  // namespace

int main(int argc, char* argv[]) {
    // Line by line even into a pipe or a file, so script prints and the engine's log (standard error) keep
    // the order they happened in, and a watcher sees each line as it is written.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    qz::HostOptions options;
    std::string error;
    if (!qz::parseHostOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "qzhost: %s\n", error.c_str());
        usage(stderr);
        return 2;
    }
    if (options.help) {
        usage(stdout);
        return 0;
    }
    if (!qz::prepareHost(options, error)) {
        std::fprintf(stderr, "qzhost: %s\n", error.c_str());
        return 2;
    }
    AppController::registerClass();
    return UIApplicationMain(argc, argv, nullptr, "AppController");
}
