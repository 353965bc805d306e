/*
 * Runs file lookup and reading against a small tree in the temporary directory. Names are resolved
 * through search paths and resolution directories, and the resolved paths are cached. The utils
 * object is shared by the whole process, so SetUp saves its root and search paths before pointing
 * it at the tree, and TearDown puts them back. Expected paths are compared as strings, so trailing
 * slashes matter.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/engine/CCFileUtils.h"

USING_NS_CC;
namespace fs = std::filesystem;

namespace {

class FileUtilsTest : public ::testing::Test {
  protected:
    CCFileUtils* utils = CCFileUtils::sharedFileUtils();
    fs::path root;
    std::string savedRoot;
    std::vector<std::string> savedPaths;

    void SetUp() override {
        root = fs::temp_directory_path() /
               ("qz-fileutils-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The name can repeat, so what an aborted run left behind is cleared before new files are
        // written.
        fs::remove_all(root);
        savedRoot = utils->getResourceRoot();
        savedPaths = utils->getSearchPaths();
        // a.txt exists in three places, so the returned path tells which directory won; only.txt
        // exists in one and shows the fall-through.
        write("bundle/a.txt", "bundle-a");
        write("bundle/only.txt", "only");
        write("bundle/hd/a.txt", "bundle-hd-a");
        write("update/a.txt", "update-a");
        utils->setResourceRoot((root / "bundle").string());
        // An empty list still leaves the bundle root to search.
        utils->setSearchPaths({});
    }
    void TearDown() override {
        utils->setResourceRoot(savedRoot);
        utils->setSearchPaths(savedPaths);
        utils->setSearchResolutionsOrder({});
        fs::remove_all(root);
    }
    void write(const std::string& rel, const std::string& text) {
        // The stream does not create directories, so the parents are made first; binary mode keeps
        // the bytes as given.
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel, std::ios::binary) << text;
    }
    std::string at(const std::string& rel) { return (root / rel).string(); }
};

TEST_F(FileUtilsTest, SearchPathsAreTriedInOrderWithTheBundleLast) {
    EXPECT_EQ(utils->fullPathForFilename("a.txt"), at("bundle/a.txt"));

    utils->setSearchPaths({at("update")});
    // The stored list gains trailing slashes and the bundle root at its end.
    EXPECT_EQ(utils->getSearchPaths(), (std::vector<std::string>{at("update") + "/", at("bundle") + "/"}));
    EXPECT_EQ(utils->fullPathForFilename("a.txt"), at("update/a.txt"));
    EXPECT_EQ(utils->fullPathForFilename("only.txt"), at("bundle/only.txt"));

    // Relative search paths are under the bundle; resolution directories come first within each path.
    utils->setSearchPaths({"hd"});
    EXPECT_EQ(utils->fullPathForFilename("a.txt"), at("bundle/hd/a.txt"));
    utils->setSearchPaths({});
    // Now bundle/hd/ is tried before bundle/ itself, which is how only.txt is still found.
    utils->setSearchResolutionsOrder({"hd"});
    EXPECT_EQ(utils->fullPathForFilename("a.txt"), at("bundle/hd/a.txt"));
    EXPECT_EQ(utils->fullPathForFilename("only.txt"), at("bundle/only.txt"));
}

TEST_F(FileUtilsTest, ResolvedPathsAreCachedUntilTheSearchPathsChange) {
    EXPECT_EQ(utils->fullPathForFilename("a.txt"), at("bundle/a.txt"));
    // With the file gone, a fresh lookup could no longer give this path.
    fs::remove(at("bundle/a.txt"));
    EXPECT_EQ(utils->fullPathForFilename("a.txt"), at("bundle/a.txt"));  // cached

    std::vector<std::string> paths = utils->getSearchPaths();
    paths.insert(paths.begin(), at("update"));
    utils->setSearchPaths(paths);  // what a package download does
    EXPECT_EQ(utils->fullPathForFilename("a.txt"), at("update/a.txt"));

    fs::remove(at("update/a.txt"));
    // Only the hd copy is left by now, so getting it shows that addSearchPath() drops the cached
    // answer too.
    utils->addSearchPath(at("bundle/hd").c_str());
    EXPECT_EQ(utils->fullPathForFilename("a.txt"), at("bundle/hd/a.txt"));
}

TEST_F(FileUtilsTest, NamesFoundNowhereAndAbsoluteNamesComeBackUnchanged) {
    // A miss gives back the name itself, so the result alone does not tell a caller that the file
    // is absent; isFileExist() does.
    EXPECT_EQ(utils->fullPathForFilename("missing.txt"), "missing.txt");
    EXPECT_EQ(utils->fullPathForFilename("/no/such/file"), "/no/such/file");
    EXPECT_EQ(utils->fullPathForFilename(""), "");
    EXPECT_TRUE(utils->isFileExist(at("bundle/only.txt")));
    EXPECT_TRUE(utils->isFileExist("only.txt"));     // relative: in the bundle
    EXPECT_FALSE(utils->isFileExist(at("bundle")));  // a directory is no file
    EXPECT_FALSE(utils->isFileExist("missing.txt"));
}

TEST_F(FileUtilsTest, GetFileDataReadsWholeFilesWithZeroBytes) {
    // The length is given because the constructor would otherwise stop at the zero byte.
    const std::string bin("a\0b\xff", 4);
    write("bundle/bin.dat", bin);
    write("bundle/empty.dat", "");

    unsigned long size = 99;
    auto data = utils->getFileData("bin.dat", "rb", &size);
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.get()), size), bin);

    // Size 0 fits both an empty and a missing file; only the pointer tells them apart.
    data = utils->getFileData("empty.dat", "rb", &size);
    EXPECT_TRUE(data);
    EXPECT_EQ(size, 0u);

    data = utils->getFileData("missing.dat", "rb", &size);
    EXPECT_FALSE(data);
    EXPECT_EQ(size, 0u);

    std::vector<unsigned char> bytes;
    EXPECT_TRUE(utils->getFileBytes(at("bundle/bin.dat"), bytes));
    EXPECT_EQ(bytes.size(), 4u);
    EXPECT_FALSE(utils->getFileBytes("missing.dat", bytes));
}

TEST_F(FileUtilsTest, WritablePathEndsWithSlashAndExists) {
    // The fixture does not save the writable path, so this test restores it itself.
    std::string saved = utils->getWritablePath();
    // Neither home nor Documents exists yet; setting the path creates both.
    utils->setWritablePath(at("home/Documents"));
    EXPECT_EQ(utils->getWritablePath(), at("home/Documents") + "/");
    EXPECT_TRUE(fs::is_directory(at("home/Documents")));
    utils->setWritablePath(saved);
}

}  // namespace
