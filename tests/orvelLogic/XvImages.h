#pragma once

// The integration layer's images as the demo bundle has them (examples/demo/CMakeLists.txt), drawn once per
// test process by the project's placeholder tool and copied into a test's application bundle.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/HostProcess.h"
#include "tests/support/TempDir.h"

namespace qz::test {

struct XvImage {
    std::string file;  // relative to the application bundle
    std::string width, height, colour, label;
};

inline const std::vector<XvImage>& xvImages() {
    static const std::vector<XvImage> images = {
        {"XvImages.bundle/post_title.png", "308", "32", "C0504D", " "},
        {"XvImages.bundle/close_btn_n.png", "30", "30", "8C3A38", "×"},
        {"XvImages.bundle/close_btn_p.png", "30", "30", "5C2624", "×"},
        {"XvImages.bundle/line.png", "308", "2", "E6B9B8", " "},
        {"XvImages.bundle/post_bg.png", "308", "210", "FBEFE0", " "},
        {"XvImages.bundle/post_contant_bg.png", "280", "130", "FFFFFF", " "},
        {"XvImages.bundle/ok_btn_n.png", "80", "28", "C0504D", "确定"},
        {"XvImages.bundle/ok_btn_p.png", "80", "28", "8C3A38", "确定"},
        {"xv_PP_assistiveTouch.png", "40", "40", "3A7BD5", "Xv"},
    };
    return images;
}

// Copies the drawn images into `appFolder` (which holds the bundle's Info.plist); false with a test failure
// when the tool fails.
inline bool copyXvImages(const std::string& appFolder) {
    static TempDir* drawn = nullptr;
    if (!drawn) {
        auto* dir = new TempDir("qz-xvimages");  // kept for the process's life
        if (!dir->makeFolder("XvImages.bundle")) {
            ADD_FAILURE() << "cannot make " << dir->file("XvImages.bundle");
            return false;
        }
        for (const auto& i : xvImages()) {
            auto made = runProcess(buildProgram("tools/qzplaceholder"),
                                   {"--color", i.colour, dir->file(i.file), i.width, i.height, i.label}, 30);
            if (made.exitCode != 0) {
                ADD_FAILURE() << made.output;
                return false;
            }
        }
        drawn = dir;
    }
    std::error_code ec;
    std::filesystem::copy(
        drawn->path(), appFolder,
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) ADD_FAILURE() << ec.message();
    return !ec;
}

}  // namespace qz::test
