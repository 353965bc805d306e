/*
 * Checks how the script stack runs code and where it finds it: strings, handlers, files, require
 * and zip archives, with tagged bytes deciphered before Lua loads them. The fixture points the
 * shared file utilities at a temporary directory and gives the stack the key and sign from the
 * build settings; tests then write files there, plain or passed through tagged. Failures show in
 * the answer (0, false or null) and in the captured log. Three tests also compare lua_gettop,
 * because a value left behind would shift whatever uses the same state next.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "qz/BuildSettings.h"
#include "runtime/engine/CCFileUtils.h"
#include "runtime/lua/CCLuaStack.h"
#include "runtime/lua/ScriptCipher.h"
#include "runtime/lua/tolua_fix.h"
#include "tests/support/LuaTest.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipBuilder.h"

namespace {

using cocos2d::CCFileUtils;

class LuaStackTest : public qz::test::LuaTest {
  protected:
    void SetUp() override {
        LuaTest::SetUp();
        // The file utilities are shared by the whole process, so the paths are saved before they
        // are replaced; in the other order TearDown would restore the temporary directory.
        savedPaths = CCFileUtils::sharedFileUtils()->getSearchPaths();
        CCFileUtils::sharedFileUtils()->setSearchPaths({dir.path()});
        stack->setXXTEAKeyAndSign(
            qz::settings::kScriptKey, static_cast<int>(strlen(qz::settings::kScriptKey)),
            qz::settings::kScriptSign, static_cast<int>(strlen(qz::settings::kScriptSign)));
    }
    void TearDown() override {
        CCFileUtils::sharedFileUtils()->setSearchPaths(savedPaths);
        LuaTest::TearDown();
    }
    // Uses the stack's own cipher, so the bytes match what its loaders expect. It relies on the
    // key and sign from SetUp and has to be called before a test drops them.
    std::string tagged(const std::string& plain) { return *stack->cipher().encipher(plain); }

    qz::test::TempDir dir{"luastack"};
    std::vector<std::string> savedPaths;
};

TEST_F(LuaStackTest, ExecuteStringAnswersTheFirstResultAndLogsErrorsWithATraceback) {
    // The numeric result is cut, not rounded: 41 + 1.9 = 42.9 answers 42. True answers 1, and a
    // chunk without a result answers 0, the same as a failure, so the log is what tells those two
    // apart.
    EXPECT_EQ(stack->executeString("return 41 + 1.9"), 42);
    EXPECT_EQ(stack->executeString("return true"), 1);
    EXPECT_EQ(stack->executeString("x = 'set'"), 0);
    EXPECT_EQ(eval("x"), "set");
    EXPECT_EQ(stack->executeString("local function inner() error('boom') end inner()"), 0);
    EXPECT_TRUE(logged("[LUA ERROR]"));
    EXPECT_TRUE(logged("boom"));
    EXPECT_TRUE(logged("stack traceback"));
    // This one fails while being compiled, before anything runs. The empty stack afterwards covers
    // both kinds of failure and the successful calls above.
    EXPECT_EQ(stack->executeString("this is not lua"), 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaStackTest, AScriptErrorInsideACallbackIsLoggedAndLeavesTheStackUsable) {
    ASSERT_EQ(run("f = function(a) if a == 'bad' then error('callback failed') end return #a end"), "");
    lua_getglobal(L, "f");
    // The handler id refers to the function by itself, so the copy on the stack can be popped at
    // once.
    int handler = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    lua_pushinteger(L, 77);  // something of the caller's below the call
    stack->pushString("bad");
    // The failing call must use up the argument pushed for it and remove the error value too,
    // leaving just the 77 below.
    EXPECT_EQ(stack->executeFunctionByHandler(handler, 1), 0);
    EXPECT_TRUE(logged("callback failed"));
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(lua_tointeger(L, 1), 77);
    // The explicit length carries the zero byte through: Lua counts 4 bytes, where a push that
    // stopped at the zero would make the handler answer 1.
    stack->pushString(std::string("a\0bc", 4).data(), 4);
    EXPECT_EQ(stack->executeFunctionByHandler(handler, 1), 4);
    EXPECT_EQ(lua_gettop(L), 1);
    // Unlike a handler call, clean empties the stack completely, including the caller's 77.
    stack->clean();
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaStackTest, AddSearchPathAppendsTheDirectoryPattern) {
    std::string before = eval("package.path");
    stack->addSearchPath("/a/b/scripts");
    stack->addSearchPath("/a/b");
    // Patterns go behind the existing ones in call order, so directories added earlier are
    // searched first.
    EXPECT_EQ(eval("package.path"), before + ";/a/b/scripts/?.lua;/a/b/?.lua");
}

TEST_F(LuaStackTest, ScriptFilesAreDecipheredWhenTaggedAndRefusedWhenTheyDoNotDecipher) {
    // Each run adds one x to a global, which makes runs countable: the plain and the tagged file
    // give "xx", and a broken or missing one must not add a third.
    const std::string code = "ran = (ran or '') .. 'x' return 5";
    ASSERT_TRUE(dir.write("scripts/plain.lua", code));
    ASSERT_TRUE(dir.write("scripts/tagged.lua", tagged(code)));
    std::string broken = tagged(code);
    // With its last byte gone the text is still recognised as tagged but can no longer be
    // deciphered. It must be refused, not handed to Lua as source.
    broken.pop_back();
    ASSERT_TRUE(dir.write("scripts/broken.lua", broken));
    EXPECT_EQ(engine->executeScriptFile("scripts/plain.lua"), 5);
    EXPECT_EQ(engine->executeScriptFile("scripts/tagged.lua"), 5);
    EXPECT_EQ(engine->executeScriptFile("scripts/broken.lua"), 0);
    EXPECT_EQ(engine->executeScriptFile("scripts/missing.lua"), 0);
    EXPECT_EQ(eval("ran"), "xx");
    EXPECT_TRUE(logged("does not decipher"));
    // Without the cipher, tagged bytes are just (invalid) Lua.
    stack->cleanupXXTEAKeyAndSign();
    EXPECT_EQ(engine->executeScriptFile("scripts/tagged.lua"), 0);
    EXPECT_EQ(eval("ran"), "xx");
}

TEST_F(LuaStackTest, RequireLooksInTheSearchPathsFirstThenPackagePathThroughTheCipher) {
    qz::test::TempDir other("luapath");
    // The same module name exists in both places with different results, so the answer shows which
    // one won. The second directory is known only to package.path, because addSearchPath does not
    // touch the file utilities' search paths.
    ASSERT_TRUE(dir.write("game/config.lua", "return 'search path'"));
    ASSERT_TRUE(other.write("game/config.lua", "return 'package.path'"));
    ASSERT_TRUE(other.write("game/extra.lua", tagged("return 'package.path, tagged'")));
    ASSERT_TRUE(other.write("game/bad.lua", "return ("));
    stack->addSearchPath(other.path().c_str());
    EXPECT_EQ(eval("require('game.config')"), "search path");
    EXPECT_EQ(eval("require('game.extra')"), "package.path, tagged");
    // The error must list both places tried. Dots in the module name become slashes, so game.none
    // is looked for as game/none.lua.
    std::string missing = run("require('game.none')");
    EXPECT_NE(missing.find("no file 'game/none.lua' in the search paths"), std::string::npos) << missing;
    EXPECT_NE(missing.find("game/none.lua'"), std::string::npos);
    // A file that is found but does not compile must be reported as a loading error, so that it is
    // not mistaken for a missing module.
    std::string bad = run("require('game.bad')");
    EXPECT_NE(bad.find("error loading module 'game.bad'"), std::string::npos) << bad;
    // package.preload still comes first.
    ASSERT_EQ(run("package.preload['game.config'] = function() return 'preload' end "
                  "package.loaded['game.config'] = nil"),
              "");
    EXPECT_EQ(eval("require('game.config')"), "preload");
}

TEST_F(LuaStackTest, TheSystemsLuaModulesAreFound) {
    for (const char* module : {"cjson", "lfs", "zlib", "socket", "luasql.sqlite3"}) {
        EXPECT_EQ(run(std::string("assert(require('") + module + "'))"), "") << module;
    }
    EXPECT_EQ(eval("require('cjson').encode({a = 1})"), "{\"a\":1}");
}

TEST_F(LuaStackTest, ArchivesPreloadEveryNonEmptyEntryThatLoads) {
    using qz::test::ZipBuilder;
    // Three entries can be loaded, in plain, tagged and slash-named form; the other four each fail
    // in their own way: empty, bad syntax, a tagged text cut to nine bytes, and a wrong checksum.
    ZipBuilder zip;
    zip.file("framework.plain", "return 'plain'")
        .file("framework.tagged", tagged("return 'tagged'"), ZipBuilder::Method::Stored)
        .file("framework/with/slashes.lua", "return 'slashes'")
        .file("framework.empty", "")
        .file("framework.syntax", "return (")
        .file("framework.undecipherable", tagged("return 1").substr(0, 9))
        .corruptCrc("framework.crc", "return 'crc'");
    std::string archive = zip.bytes();
    ASSERT_FALSE(archive.empty());
    ASSERT_TRUE(dir.write("res/plain.zip", archive));
    // Here the archive as a whole is enciphered while one of its entries is tagged as well, so
    // that entry is deciphered twice: once with the archive, once by itself.
    ASSERT_TRUE(dir.write("res/whole.zip", tagged(archive)));

    for (const char* name : {"res/plain.zip", "res/whole.zip"}) {
        SCOPED_TRACE(name);
        // Without this the chunks preloaded from the first archive would satisfy the checks for
        // the second. Lua permits setting existing fields to nil during a pairs traversal. The log
        // is emptied for the same reason.
        ASSERT_EQ(run("for k in pairs(package.preload) do package.preload[k] = nil end"), "");
        cocos2d::CCLogCapture::clear();
        // Entries that fail are skipped and do not make the load fail, so the answer is still
        // true.
        EXPECT_TRUE(stack->loadChunksFromZIP(name));
        EXPECT_EQ(eval("package.preload['framework.plain']()"), "plain");
        EXPECT_EQ(eval("package.preload['framework.tagged']()"), "tagged");
        // Entry names are used as the preload keys unchanged: slashes are not turned into dots and
        // the extension stays.
        EXPECT_EQ(eval("package.preload['framework/with/slashes.lua']()"), "slashes");
        for (const char* skipped :
             {"framework.empty", "framework.syntax", "framework.undecipherable", "framework.crc"}) {
            EXPECT_EQ(eval(std::string("package.preload['") + skipped + "']"), "nil") << skipped;
        }
        EXPECT_TRUE(logged("framework.syntax"));
        EXPECT_TRUE(logged("framework.undecipherable"));
        EXPECT_TRUE(logged("framework.crc"));
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaStackTest, ArchivesThatCannotBeReadAreRefused) {
    std::string archive = qz::test::ZipBuilder().file("a", "return 1").bytes();
    std::string broken = tagged(archive);
    broken.resize(broken.size() - 4);
    ASSERT_TRUE(dir.write("notzip.zip", "plain text, no archive"));
    ASSERT_TRUE(dir.write("broken.zip", broken));
    // A zip's directory of entries sits at its end, so half an archive has lost it even though the
    // first bytes look right.
    ASSERT_TRUE(dir.write("truncated.zip", archive.substr(0, archive.size() / 2)));
    for (const char* name : {"missing.zip", "notzip.zip", "broken.zip", "truncated.zip"}) {
        EXPECT_FALSE(stack->loadChunksFromZIP(name)) << name;
    }
    EXPECT_EQ(eval("package.preload['a']"), "nil");
}

}  // namespace

namespace {

// Names missing from the resource roots are not found, even when the process's current folder holds them.
TEST_F(LuaStackTest, RelativeNamesResolveAgainstTheResourceRootsOnly) {
    qz::test::TempDir cwd("cwd");
    ASSERT_TRUE(cwd.write("scripts/main.lua", "ranFromCwd = true"));
    ASSERT_TRUE(cwd.write("stray.lua", "return 'from cwd'"));
    ASSERT_TRUE(cwd.write("res/data.bin", "bytes"));
    ASSERT_TRUE(cwd.write("res/fw.zip", qz::test::ZipBuilder().file("fw.x", "return 1").bytes()));
    const std::filesystem::path saved = std::filesystem::current_path();
    // The current folder belongs to the process, which is why the old one is kept and set again at
    // the end.
    std::filesystem::current_path(cwd.path());
    CCFileUtils* files = CCFileUtils::sharedFileUtils();

    stack->executeScriptFile("scripts/main.lua");
    EXPECT_EQ(eval("ranFromCwd"), "nil");
    EXPECT_TRUE(logged("cannot find scripts/main.lua"));
    EXPECT_FALSE(stack->loadChunksFromZIP("res/fw.zip"));
    // Starts at a value other than zero to show that a failed read resets the size and does not
    // leave it as it was.
    unsigned long size = 7;
    EXPECT_EQ(files->getFileData("res/data.bin", "rb", &size), nullptr);
    EXPECT_EQ(size, 0u);
    // A relative pattern in package.path would match stray.lua in the current folder, so require
    // has to refuse it as well.
    ASSERT_EQ(run("package.path = './?.lua;' .. package.path"), "");
    EXPECT_NE(run("require('stray')"), "");
    // With every search path gone, the resource root is not searched either, and nothing falls back to the
    // current folder.
    auto paths = files->getSearchPaths();
    // The paths were copied by value just before, so removing them here does not empty the list
    // that is put back afterwards.
    files->removeSearchPaths();
    EXPECT_EQ(files->getFileData("res/data.bin", "rb", &size), nullptr);
    files->setSearchPaths(paths);

    // The roots themselves still answer.
    ASSERT_TRUE(dir.write("scripts/main.lua", "ranFromRoot = true"));
    stack->executeScriptFile("scripts/main.lua");
    EXPECT_EQ(eval("ranFromRoot"), "true");
    std::filesystem::current_path(saved);
}

}  // namespace
