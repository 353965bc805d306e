// Files change only inside the home's Documents/, Library/Caches/ and tmp/, through real files; search paths
// reach the engine and the script engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/engine/CCFileUtils.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "sources/QzFileHelper_luabinding.h"
#include "sources/SandboxPath.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/TempDir.h"

using qz::SandboxPath;
using qz::test::TempDir;

namespace {

// Runs QzFileHelper calls from a script against a temporary home folder, with a second temporary
// folder standing for everything beyond the sandbox. Scripts reach the two through the globals
// HOME and OUT, and the tests then look at the real files to see what happened.
class QzFileHelperScript : public qz::test::ScriptFixture {
  protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        // The old home has to be read before it is replaced, since TearDown puts it back even when
        // a later step here fails.
        savedHome = NSHomeDirectory();
        NSSetHomeDirectory(home.path());
        ASSERT_TRUE(NSCreateHomeLayout());
        luaopen_QzFileHelper_luabinding(L);
        // Both globals end in a slash, so scripts can append a relative path directly.
        setGlobal("HOME", home.path() + "/");
        setGlobal("OUT", outside.path() + "/");
    }
    void TearDown() override {
        NSSetHomeDirectory(savedHome);
        ScriptFixture::TearDown();
    }

    // QzFileHelper's answer for one call, as the script sees it.
    std::string call(const std::string& expression) {
        // Returning early keeps a failed script from passing off the previous call's answer as its
        // own; "error" also differs from the "0" and "-1" the helper gives.
        if (!run("answer = " + expression)) return "error";
        return global("answer");
    }

    TempDir home{"qzfiles-home"};
    TempDir outside{"qzfiles-out"};
    std::string savedHome;
};

}  // namespace

TEST_F(QzFileHelperScript, RenamesFilesAndFoldersBetweenTheSandboxFolders) {
    ASSERT_TRUE(home.write("Documents/a.txt", "alpha"));
    ASSERT_TRUE(home.write("tmp/dir/inner/z.bin", "zed"));
    // Spaces and quotes in a name show that it is used as it stands, not split or unquoted as in a
    // shell command line.
    ASSERT_TRUE(home.write("Documents/say \"hi\" now.txt", "quoted"));

    EXPECT_EQ(call("QzFileHelper:renameFile(HOME .. 'Documents/a.txt', HOME .. 'Library/Caches/b.txt')"),
              "0");
    EXPECT_FALSE(home.exists("Documents/a.txt"));
    EXPECT_EQ(home.read("Library/Caches/b.txt"), "alpha");

    // A folder moves with its nested content, and a "." in the destination path is accepted.
    EXPECT_EQ(call("QzFileHelper:renameFile(HOME .. 'tmp/dir', HOME .. 'Documents/./moved')"), "0");
    EXPECT_EQ(home.read("Documents/moved/inner/z.bin"), "zed");

    EXPECT_EQ(call("QzFileHelper:renameFile(HOME .. 'Documents/say \"hi\" now.txt', "
                   "HOME .. 'Documents/sub/../plain name.txt')"),
              "-1")
        << "the folder sub does not exist, so neither does the path through it";
    // This works only because the rename above created Documents/moved, so going through it and
    // back up leads to Documents.
    EXPECT_EQ(call("QzFileHelper:renameFile(HOME .. 'Documents/say \"hi\" now.txt', "
                   "HOME .. 'Documents/moved/../plain name.txt')"),
              "0");
    EXPECT_EQ(home.read("Documents/plain name.txt"), "quoted");

    // A missing source answers "-1" and leaves nothing at the destination.
    EXPECT_EQ(call("QzFileHelper:renameFile(HOME .. 'Documents/missing', HOME .. 'Documents/other')"), "-1");
    EXPECT_FALSE(home.exists("Documents/other"));
}

TEST_F(QzFileHelperScript, RemovesATreeAndLinksButNeverWhatTheyPointTo) {
    ASSERT_TRUE(home.write("Documents/tree/x", "x"));
    ASSERT_TRUE(home.write("Documents/tree/sub/y", "y"));
    ASSERT_TRUE(outside.write("keep/precious", "mine"));
    // The tree holds a link to a folder outside. Removal has to delete the link as an entry and
    // not descend through it, or the precious file would go too.
    ASSERT_EQ(symlink(outside.file("keep").c_str(), home.file("Documents/tree/out").c_str()), 0);
    ASSERT_EQ(symlink(outside.file("keep/precious").c_str(), home.file("tmp/link").c_str()), 0);
    ASSERT_TRUE(home.write("Documents/a \"b\" c", "spaced"));
    // A path split at its first space would hit this neighbour, so it must survive the removal of
    // the longer name.
    ASSERT_TRUE(home.write("Documents/a", "neighbour"));

    EXPECT_EQ(call("QzFileHelper:removeFile(HOME .. 'Documents/tree')"), "0");
    EXPECT_FALSE(home.exists("Documents/tree"));
    EXPECT_EQ(outside.read("keep/precious"), "mine");

    EXPECT_EQ(call("QzFileHelper:removeFile(HOME .. 'tmp/link')"), "0");
    std::error_code error;
    // The link's target still exists, so the check asks about the link itself. The error_code form
    // reports a missing path without throwing.
    EXPECT_FALSE(std::filesystem::is_symlink(home.file("tmp/link"), error));
    EXPECT_EQ(outside.read("keep/precious"), "mine");

    EXPECT_EQ(call("QzFileHelper:removeFile(HOME .. 'Documents/a \"b\" c')"), "0");
    EXPECT_FALSE(home.exists("Documents/a \"b\" c"));
    EXPECT_EQ(home.read("Documents/a"), "neighbour");

    // Removing what is not there counts as success, whether the parent folder is missing too or
    // only the last component.
    EXPECT_EQ(call("QzFileHelper:removeFile(HOME .. 'Documents/never/there')"), "0");
    EXPECT_EQ(call("QzFileHelper:removeFile(HOME .. 'Documents/none')"), "0");
}

TEST_F(QzFileHelperScript, RefusesWhatLiesOutsideOrIsASandboxFolderAndTouchesNothing) {
    ASSERT_TRUE(home.write("Documents/keep.txt", "keep"));
    ASSERT_TRUE(home.write("Library/Preferences/prefs.json", "{}"));
    ASSERT_TRUE(outside.write("victim", "victim"));
    ASSERT_EQ(symlink(outside.path().c_str(), home.file("Documents/out").c_str()), 0);
    // This folder has to exist so that 'Documents/sub/..' below resolves to Documents itself and
    // is refused as a sandbox folder, not as a missing path.
    ASSERT_TRUE(home.makeFolder("Documents/sub"));

    // Each path is refused as the target of removeFile and as either end of renameFile.
    const std::vector<std::string> refused = {
        "HOME .. 'Library/Preferences/prefs.json'",
        "HOME .. 'Documents/../Library/Preferences/prefs.json'",
        "HOME .. 'Documents/out/victim'",  // through a link to a folder outside
        "OUT .. 'victim'",
        "'Documents/keep.txt'",  // relative
        "HOME .. 'Documents'",
        "HOME .. 'Documents/'",
        "HOME .. 'Documents/.'",
        "HOME .. 'Documents/sub/..'",
        "HOME .. 'Library/Caches'",
        "HOME .. 'tmp'",
        "HOME .. 'Library'",
        "HOME",
        "'/'",
    };
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        // Clearing the log for each path ensures that a message found below was caused by this
        // path and not by an earlier one.
        cocos2d::CCLogCapture::clear();
        // A refused removal also answers "0", so the answer alone cannot tell it from success; the
        // log line and the file checks after the loop do.
        EXPECT_EQ(call("QzFileHelper:removeFile(" + path + ")"), "0");
        EXPECT_TRUE(logged("removeFile refused")) << "refusals are logged";
        // The source here is valid, so the refusal must come from the destination. The next call
        // turns this round with a valid destination.
        EXPECT_EQ(call("QzFileHelper:renameFile(HOME .. 'Documents/keep.txt', " + path + ")"), "-1");
        EXPECT_EQ(call("QzFileHelper:renameFile(" + path + ", HOME .. 'Documents/taken')"), "-1");
        EXPECT_TRUE(logged("renameFile refused"));
    }
    // The same keep.txt was offered as a source for every refused path, so a single rename that
    // went through would show here.
    EXPECT_EQ(home.read("Documents/keep.txt"), "keep");
    EXPECT_EQ(home.read("Library/Preferences/prefs.json"), "{}");
    EXPECT_EQ(outside.read("victim"), "victim");
    EXPECT_TRUE(home.exists("Documents/sub"));
    EXPECT_TRUE(home.exists("Library/Caches"));
    EXPECT_TRUE(home.exists("tmp"));
    EXPECT_FALSE(home.exists("Documents/taken"));
}

TEST_F(QzFileHelperScript, SandboxPathResolvesParentsAndKeepsTheLastComponent) {
    ASSERT_TRUE(home.makeFolder("Documents/sub"));
    ASSERT_EQ(symlink(home.file("Documents/sub").c_str(), home.file("tmp/alias").c_str()), 0);
    // The temporary folder may itself be reached through a link, so the expected paths are built
    // from the canonical form.
    const std::string documents = std::filesystem::canonical(home.file("Documents")).string();

    // The link leads to Documents/sub, whose parent is Documents, so the result is Documents/x.
    // Dropping "alias/.." as text would give tmp/x instead. The file x need not exist.
    auto r = SandboxPath::resolve(home.file("tmp/alias/../x"));
    EXPECT_EQ(r.place, SandboxPath::Place::Inside) << "the OS resolves the link before ..";
    EXPECT_EQ(r.path, documents + "/x");
    // Leaving the last component unresolved is what lets a link be removed or renamed without
    // touching its target.
    r = SandboxPath::resolve(home.file("tmp/alias"));
    EXPECT_EQ(r.place, SandboxPath::Place::Inside);
    EXPECT_EQ(r.path, std::filesystem::canonical(home.file("tmp")).string() + "/alias") << "the link itself";
    EXPECT_EQ(SandboxPath::resolve(home.file("Documents//sub///")).place, SandboxPath::Place::Inside);
    EXPECT_EQ(SandboxPath::resolve(home.file("Documents/sub/..")).place, SandboxPath::Place::Root);
    // Here the parent folder is missing, which is a different case from a missing last component
    // such as x above.
    EXPECT_EQ(SandboxPath::resolve(home.file("nowhere/x")).place, SandboxPath::Place::Missing);
    EXPECT_EQ(SandboxPath::resolve("").place, SandboxPath::Place::NotAbsolute);
}

TEST_F(QzFileHelperScript, SearchPathsReachTheEngineAndTheScripts) {
    auto* files = cocos2d::CCFileUtils::sharedFileUtils();
    // The file utilities object is shared by the whole process, so its paths are saved here and
    // put back after the check.
    const auto saved = files->getSearchPaths();
    // Adding a path first makes sure there is something to remove.
    files->addSearchPath("somewhere");
    ASSERT_TRUE(run("QzFileHelper:removeAllSearchPath()"));
    EXPECT_TRUE(files->getSearchPaths().empty());
    files->setSearchPaths(saved);

    ASSERT_TRUE(home.write("Documents/mods/greeting.lua", "return 'hello from mods'"));
    setGlobal("MODS", home.file("Documents/mods"));
    ASSERT_TRUE(
        run("QzFileHelper:addScriptsSearchPath(MODS)\n"
            "tail = package.path:sub(-#MODS - 7)\n"
            "greeting = require('greeting')\n"));
    EXPECT_EQ(global("tail"), ";" + home.file("Documents/mods") + "/?.lua");
    EXPECT_EQ(global("greeting"), "hello from mods");
    // A call with too few arguments raises a script error that names the function, instead of
    // returning "-1".
    EXPECT_NE(runError("QzFileHelper:renameFile('a')").find("error in function 'renameFile'"),
              std::string::npos);
}
