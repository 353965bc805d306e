// Runs a fuzz target's entry function over every input kept for it in fuzz/corpus/<target>/: the seeds and
// every input that ever crashed it. A broken promise aborts, and the file is named on standard error first.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Named after the target, so that a failure says which one.
TEST(FuzzCorpusReplay, QZ_FUZZ_NAME) {
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    for (const auto& e : fs::directory_iterator(QZ_FUZZ_CORPUS)) {
        if (e.is_regular_file()) inputs.push_back(e.path());
    }
    std::sort(inputs.begin(), inputs.end());
    LLVMFuzzerInitialize(nullptr, nullptr);
    ASSERT_FALSE(inputs.empty()) << "no seeds in " << QZ_FUZZ_CORPUS;
    for (const fs::path& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::fprintf(stderr, "replaying %s\n", path.filename().c_str());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0)
            << path;
    }
}
