// libFuzzer target: the safe unpacker over an archive file, into a folder inside the scratch folder. Whatever
// the archive says, nothing may appear outside the target folder, and a failure always names its cause.

#include <filesystem>

#include "fuzz/FuzzSupport.h"
#include "sources/ZipUnpacker.h"

namespace fs = std::filesystem;

namespace {

// Everything under `dir`, links not followed.
size_t countEntries(const fs::path& dir) {
    size_t n = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        ++n;
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& root = qzfuzz::scratch();
    // The archive sits beside a sibling folder that a way out of the target would reach first.
    const std::string zip = root + "/in.zip";
    const std::string target = root + "/box/out";
    const std::string sibling = root + "/box/sibling";
    std::error_code ec;
    fs::create_directories(sibling, ec);
    qzfuzz::clearFolder(root + "/box/out");
    qzfuzz::writeFile(zip, std::string_view(reinterpret_cast<const char*>(data), size));

    const qz::ZipUnpacker::Outcome outcome = qz::ZipUnpacker::unpack(zip, target);
    qzfuzz::require(outcome.ok() == outcome.error.empty());
    qzfuzz::require(qz::ZipUnpacker::resultName(outcome.result) != nullptr);

    // Only the archive, box/, box/sibling and box/out (with what it holds) exist.
    size_t rootEntries = 0;
    for (const auto& e : fs::directory_iterator(root, ec)) {
        (void)e;
        ++rootEntries;
    }
    qzfuzz::require(rootEntries == 2 && countEntries(sibling) == 0);
    size_t boxEntries = 0;
    for (const auto& e : fs::directory_iterator(root + "/box", ec)) {
        (void)e;
        ++boxEntries;
    }
    qzfuzz::require(boxEntries <= 2);
    if (outcome.ok()) qzfuzz::require(countEntries(target) >= outcome.filesWritten);
    qzfuzz::clearFolder(target);
    return 0;
}
