// Batch downloads the way the game runs them: the module opened on the engine's Lua state, scripts that
// queue entries and record their events, frames driven by the real frame driver on the main run loop, and a
// loopback HTTP peer.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "runtime/engine/CCDirector.h"
#include "runtime/engine/CCFileUtils.h"
#include "runtime/engine/CCScheduler.h"
#include "runtime/lua/tolua_fix.h"
#include "sources/DownloadHelper.h"
#include "sources/DownloadMgr.h"
#include "sources/DownloadMgrWorker.h"
#include "sources/DownloadMgr_luabinding.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipBuilder.h"

namespace qz::test {
namespace {

using Strings = std::vector<std::string>;

// Builds a repeatable byte sequence, so a test can call it again with the same arguments and
// compare instead of keeping a copy. The i / 253 term stops the pattern from repeating every 256
// bytes: with seed 5, index 0 gives 5, but index 256 gives (1280 + 1 + 5) & 0xFF = 6. A lost,
// doubled or swapped block therefore shows up in a comparison.
std::string patternBytes(std::size_t n, unsigned seed = 5) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>((i * seed + i / 253 + seed) & 0xFF);
    }
    return s;
}

// Percentages reach the script as bare decimal digits, so a string made of digits alone counts as
// progress. An empty string does not, and neither does "-1" because of its minus sign; both stay
// visible in nonProgress().
bool isProgress(const std::string& e) {
    return !e.empty() && e.find_first_not_of("0123456789") == std::string::npos;
}

// Matches whole strings, so a longer event that merely contains the text is not counted.
std::size_t countOf(const Strings& events, const std::string& what) {
    std::size_t n = 0;
    for (const std::string& e : events) {
        n += e == what ? 1 : 0;
    }
    return n;
}

// Gives each test a temporary home folder, a loopback peer and a script with three globals:
// events, record() and mgr, the shared manager. Tests queue entries with add(), start the batch
// from script, wait with waitIdle() and then check the events, the files and the peer's request
// log.
class DownloadMgrScriptTest : public NetworkScriptFixture {
  protected:
    void SetUp() override {
        NetworkScriptFixture::SetUp();
        ASSERT_TRUE(peer.running()) << peer.error();
        cocos2d::CCFileUtils* files = cocos2d::CCFileUtils::sharedFileUtils();
        savedWritablePath = files->getWritablePath();
        // Must come before the script asks for the shared manager, so that the murloDL folder lies
        // inside the temporary home rather than in the real writable path.
        files->setWritablePath(home.path());
        DownloadMgr::TransferSettings settings;
        settings.connectTimeoutSeconds = 5;
        DownloadMgr::setTransferSettings(settings);
        // lastnum is static and outlives a test. A percentage left over from an earlier one would
        // change which progress events the next test sees, since a value equal to the last one is
        // not reported.
        DownloadMgr::lastnum.store(0);

        luaopen_DownloadMgr_luabinding(L);
        // Messages from the worker are delivered on frames, so without a running animation the
        // events would stay queued in the pump.
        cocos2d::CCDirector::sharedDirector()->startAnimation();
        root = home.path() + "/murloDL/";
        setGlobal("ROOT", root);
        run("events = {}\n"
            "function record(e) events[#events + 1] = e end\n"
            "function sizeOf(p)\n"
            "  local f = io.open(p, 'rb') if not f then return -1 end\n"
            "  local n = f:seek('end') f:close() return n\n"
            "end\n"
            "mgr = DownloadMgr:shared()\n"
            "mgr:registerScriptHandler(function(e) record(e) end)\n");
    }

    void TearDown() override {
        // Lets stalled responses go on first; a worker still blocked on one could not finish, and
        // the wait below would run out its time.
        peer.release();
        // The worker count is shared by all managers, so this also covers a worker whose manager
        // the test has already destroyed. It has to reach zero before the peer and the home folder
        // go away with the fixture's members.
        runUntil([] { return DownloadMgr::runningWorkers() == 0; }, 20);
        EXPECT_EQ(0, DownloadMgr::runningWorkers());
        DownloadMgr::delectMgr();
        NetworkScriptFixture::TearDown();
        cocos2d::CCDirector::sharedDirector()->stopAnimation();
        cocos2d::CCFileUtils::sharedFileUtils()->setWritablePath(savedWritablePath);
        DownloadMgr::setTransferSettings({});
    }

    Strings events() { return list("events"); }
    // How many percentages arrive depends on how the network splits the data, so tests compare the
    // remaining events exactly and treat progress separately.
    Strings nonProgress() {
        Strings out;
        for (const std::string& e : events()) {
            if (!isProgress(e)) {
                out.push_back(e);
            }
        }
        return out;
    }

    // Reads the native pointer out of a script global without checking its type. The caller does
    // not own the result, and it is good only as long as that manager lives; the pop keeps the Lua
    // stack balanced.
    DownloadMgr* manager(const char* name) {
        lua_getglobal(L, name);
        auto* m = static_cast<DownloadMgr*>(tolua_tousertype(L, -1, nullptr));
        lua_pop(L, 1);
        return m;
    }

    // Until no worker runs and the manager's pump has delivered everything, then a few frames more so that
    // anything posted late would show.
    bool waitIdle(const char* name = "mgr") {
        DownloadMgr* m = manager(name);
        if (!m) {
            return false;
        }
        // Both conditions are needed: a worker that has ended may still have messages waiting in
        // the pump. The pointer is read once before the wait, so tests in which the manager dies
        // meanwhile wait on runningWorkers() instead.
        const bool idle = runUntil(
            [&] { return DownloadMgr::runningWorkers() == 0 && m->pump()->pendingMessages() == 0; }, 20);
        runFrames(3);
        return idle;
    }

    // Passes the values through globals rather than pasting them into the script text, so quotes
    // or backslashes in a path need no escaping. This only queues the entry; nothing is fetched
    // until a start call, unless a worker is already running.
    void add(const std::string& url, const std::string& subDir, const std::string& fileName,
             const char* name = "mgr") {
        setGlobal("A_URL", url);
        setGlobal("A_SUB", subDir);
        setGlobal("A_FILE", fileName);
        run(std::string(name) + ":addDownloadFileName(A_URL, A_SUB, A_FILE)");
    }

    // Lists the requested paths in the order in which the peer logged them, which shows both the
    // order of the batch and whether an entry was fetched twice or not at all.
    std::vector<std::string> getPaths() {
        std::vector<std::string> out;
        for (const HttpRequest& r : peer.requests("GET")) {
            out.push_back(r.path);
        }
        return out;
    }

    TempDir home{"dlmgr"};
    HttpPeer peer;
    std::string root;
    std::string savedWritablePath;
};

TEST_F(DownloadMgrScriptTest, ThreeFileBatchGivesThreeSucceedInOrderWithWholeFiles) {
    // Two large files surround a tiny one. At 16 KiB a chunk, the first takes 13 chunks (204800 /
    // 16384 = 12.5) and the last takes 5, with pauses between them, so there is time for
    // percentages below 100.
    const std::string a = patternBytes(200 * 1024, 3), b = "ten bytes!", c = patternBytes(70 * 1024, 11);
    FileOptions slow;
    slow.chunkSize = 16 * 1024;
    slow.pauseBetweenChunks = std::chrono::milliseconds(2);
    peer.addFile("/f/a.bin", a, slow);
    peer.addFile("/f/b.txt", b);
    peer.addFile("/f/c.bin", c, slow);

    // At each "succeed" the handler measures the file it belongs to: it must be closed and whole by then.
    run("names = {'a.bin', 'b.txt', 'c.bin'}\n"
        "sizes = {}\n"
        "mgr:registerScriptHandler(function(e)\n"
        "  record(e)\n"
        "  if e == 'succeed' then sizes[#sizes + 1] = tostring(sizeOf(ROOT .. names[#sizes + 1])) end\n"
        "end)\n");
    add(peer.url("/f/a.bin"), "", "a.bin");
    add(peer.url("/f/b.txt"), "", "b.txt");
    add(peer.url("/f/c.bin"), "", "c.bin");
    run("mgr:startDownload()");
    ASSERT_TRUE(waitIdle());

    EXPECT_EQ((Strings{"succeed", "succeed", "succeed"}), nonProgress());
    // The handler reads names[#sizes + 1] before it stores the result, so the nth "succeed"
    // measures the nth file. The expected list is 204800, 10 and 71680; a file not yet flushed
    // would measure short.
    EXPECT_EQ((Strings{std::to_string(a.size()), std::to_string(b.size()), std::to_string(c.size())}),
              list("sizes"));
    EXPECT_EQ(a, home.read("murloDL/a.bin"));
    EXPECT_EQ(b, home.read("murloDL/b.txt"));
    EXPECT_EQ(c, home.read("murloDL/c.bin"));
    EXPECT_EQ((Strings{"/f/a.bin", "/f/b.txt", "/f/c.bin"}), getPaths());

    // Each file's percentages climb and reach 100 just before its "succeed".
    const Strings all = events();
    // Starting at -1 lets a first value of 0 pass. It is set back after each "succeed" because the
    // next file begins its own climb, and comparing it with the previous 100 would fail.
    int previous = -1;
    std::string beforeSucceed;
    for (const std::string& e : all) {
        if (e == "succeed") {
            EXPECT_EQ("100", beforeSucceed);
            previous = -1;
            continue;
        }
        const int value = std::stoi(e);
        EXPECT_GE(value, previous) << e;
        EXPECT_LE(value, 100) << e;
        previous = value;
        beforeSucceed = e;
    }
    EXPECT_EQ("succeed", all.back());
    // One "100" and one "succeed" for each of the three files make six events, so a larger number
    // proves that values in between were reported too.
    EXPECT_GT(all.size(), 6u);  // the slow files report along the way
}

TEST_F(DownloadMgrScriptTest, SubFolderAndFileNameDecideThePath) {
    peer.addFile("/x", "hello");
    // Each of the five folder names is 201 bytes, within the usual 255-byte limit for one name,
    // while the whole sub-folder comes to 5 * 202 = 1010 bytes. The case therefore tests the
    // length of the path and not that of a name.
    const std::string longPart(200, 'l');
    const std::string longSub =
        longPart + "1/" + longPart + "2/" + longPart + "3/" + longPart + "4/" + longPart + "5/";
    // With this folder in place, an absolute "/abs/x" glued onto the root would find somewhere to
    // be written. The absence of the file then shows that the entry was refused, not that its
    // folder was missing.
    ASSERT_TRUE(home.makeFolder("murloDL/abs"));

    struct Case {
        std::string subDir, fileName;
        std::string written;  // relative to the root folder; empty: the entry fails and nothing is written
        Strings folders;      // must exist afterwards (relative to the root)
        Strings absent;       // must not exist afterwards (relative to the home folder)
    };
    // The sub-folder and the file name are joined with no separator: "img" and "a.png" give
    // "imga.png", and ".." with "x" gives the ordinary name "..x". Folders are made for the
    // sub-folder part alone, so "m/" with "n/c.png" creates m but fails for want of n. An entry
    // that is absolute or climbs with ".." is refused before any folder is made, which is why q
    // and r must not exist.
    const std::vector<Case> cases = {
        {"", "x.png", "x.png", {}, {}},
        {"a/b/", "x.png", "a/b/x.png", {"a", "a/b"}, {}},
        {"img", "a.png", "imga.png", {}, {"murloDL/img"}},
        {"..", "x", "..x", {}, {}},
        {longSub, "deep.txt", longSub + "deep.txt", {longSub}, {}},
        {"m/", "n/c.png", "", {"m"}, {"murloDL/m/n"}},
        {"", "", "", {}, {}},
        {"", "/abs/x", "", {}, {"murloDL/abs/x"}},
        {"/abs/", "y", "", {}, {"murloDL/abs/y"}},
        {"../", "out.txt", "", {}, {"out.txt"}},
        {"q/../../", "out2.txt", "", {}, {"out2.txt", "murloDL/q"}},
        {"", "../out3.txt", "", {}, {"out3.txt"}},
        {"r/", "../../out4.txt", "", {}, {"out4.txt", "murloDL/r"}},
    };
    // Folder modes depend on the process-wide mask. Fixing it at 022 makes the expected mode 0777
    // & ~022 = 0755 whatever the environment sets.
    const mode_t savedMask = ::umask(022);
    for (const Case& k : cases) {
        SCOPED_TRACE("subDir \"" + k.subDir.substr(0, 40) + "\" file \"" + k.fileName + "\"");
        run("events = {}");
        add(peer.url("/x"), k.subDir, k.fileName);
        run("mgr:startDownload()");
        ASSERT_TRUE(waitIdle());
        // Holds for the failing cases too: an entry leaves the queue when the worker takes it, not
        // when it succeeds.
        EXPECT_EQ(0u, manager("mgr")->pendingEntries());
        if (k.written.empty()) {
            EXPECT_EQ(0u, countOf(events(), "succeed"));
        } else {
            EXPECT_EQ(Strings{"succeed"}, nonProgress());
            EXPECT_EQ("hello", home.read("murloDL/" + k.written));
        }
        for (const std::string& folder : k.folders) {
            struct stat st {};
            ASSERT_EQ(0, ::stat((root + folder).c_str(), &st)) << folder;
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(0755u, st.st_mode & 0777u) << "folders follow the umask";
        }
        for (const std::string& path : k.absent) {
            EXPECT_FALSE(home.exists(path)) << path;
        }
    }
    ::umask(savedMask);
}

TEST_F(DownloadMgrScriptTest, FailureInTheMiddleEndsTheBatchAndTheNextStartFetchesTheRest) {
    peer.addFile("/a", "first");
    peer.addErrorPage("/b", 404);
    peer.addFile("/c", "third");
    // An older file already sits under the name whose download will fail. The check after the
    // batch shows that it is gone as well, so a failed HTTP answer does not leave the previous
    // version behind.
    ASSERT_TRUE(home.write("murloDL/b", "older copy"));
    add(peer.url("/a"), "", "a");
    add(peer.url("/b"), "", "b");
    add(peer.url("/c"), "", "c");
    run("mgr:startDownload()");
    ASSERT_TRUE(waitIdle());

    EXPECT_EQ(Strings{"succeed"}, nonProgress());
    EXPECT_EQ("first", home.read("murloDL/a"));
    EXPECT_FALSE(home.exists("murloDL/b")) << "an error page is never saved under the name";
    EXPECT_EQ((Strings{"/a", "/b"}), getPaths());
    // "a" and "b" have been taken off the queue, and "c" was not requested because the batch ended
    // at the failure. It waits for the next start call.
    EXPECT_EQ(1u, manager("mgr")->pendingEntries());

    run("mgr:startDownload()");
    ASSERT_TRUE(waitIdle());
    // The event list was not cleared, so it holds one "succeed" from each of the two batches.
    EXPECT_EQ((Strings{"succeed", "succeed"}), nonProgress());
    EXPECT_EQ("third", home.read("murloDL/c"));
    EXPECT_EQ((Strings{"/a", "/b", "/c"}), getPaths()) << "the failed entry is dropped, not retried";
}

TEST_F(DownloadMgrScriptTest, FailedTransfersEndTheBatchSilently) {
    const std::string bytes = patternBytes(1000);
    FileOptions cut;
    cut.closeAfterBodyBytes = 100;
    peer.addFile("/cut", bytes, cut);
    peer.addErrorPage("/e404", 404);
    peer.addErrorPage("/e500", 500);
    peer.addRedirect("/moved", "/good", 302);
    peer.addFile("/good", "good");
    ASSERT_TRUE(home.write("outside.txt", "local secret"));

    // Each case puts one failing entry in front of a good one. The good entry must stay queued and
    // unfetched, and the script must get no "succeed" and no other sign that the batch ended
    // early.
    struct Case {
        std::string name, url;
        bool fileRemains;  // an HTTP error answer leaves nothing; a broken transfer leaves what arrived
    };
    const std::vector<Case> cases = {
        {"404", peer.url("/e404"), false},
        {"500", peer.url("/e500"), false},
        {"redirect not followed", peer.url("/moved"), false},
        {"connection closed early", peer.url("/cut"), true},
        {"other protocol", "file://" + home.file("outside.txt"), true},
        {"nobody listening", "http://127.0.0.1:1/none", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A percentage left by the case before could add an event here: with 57 stored, a first
        // report of 0 of 0 bytes posts a "0", which would break the check for an empty event list.
        DownloadMgr::lastnum.store(0);
        run("events = {}");
        add(k.url, "", "target");
        add(peer.url("/good"), "", "behind");
        run("mgr:startDownload()");
        ASSERT_TRUE(waitIdle());

        EXPECT_EQ(0u, countOf(events(), "succeed"));
        EXPECT_FALSE(home.exists("murloDL/behind"));
        EXPECT_EQ(1u, manager("mgr")->pendingEntries());
        EXPECT_EQ(k.fileRemains, home.exists("murloDL/target"));
        // Covers the local-file address: a target may be created, but the content of the outside
        // file must not end up in it. value_or handles the cases where no target exists.
        EXPECT_NE("local secret", home.read("murloDL/target").value_or(""));
        if (!k.fileRemains) {
            EXPECT_EQ(Strings{}, events()) << "an error page reports no progress";
        }
        // The entry named "behind" is still queued at this point. A new shared manager starts with
        // an empty queue, so the entry is not carried into the next case.
        run("mgr:delectMgr() mgr = DownloadMgr:shared() mgr:registerScriptHandler(record)");
        ::unlink((root + "target").c_str());
    }
}

TEST_F(DownloadMgrScriptTest, LowSpeedLimitFailsAStalledTransfer) {
    DownloadMgr::TransferSettings settings;
    settings.lowSpeedLimitBytes = 100;
    settings.lowSpeedTimeSeconds = 1;
    // Replaces the settings as a whole, so the connect timeout from SetUp returns to its default
    // here. TearDown puts the defaults back for later tests.
    DownloadMgr::setTransferSettings(settings);
    FileOptions stall;
    stall.stallAfterBodyBytes = 10;
    peer.addFile("/slow", patternBytes(1000), stall);
    peer.addFile("/next", "next");
    add(peer.url("/slow"), "", "slow");
    add(peer.url("/next"), "", "next");
    run("mgr:startDownload()");
    // The peer is not released before this wait. It sends 10 bytes and then nothing, so the worker
    // can only end because the speed limit gives up on the transfer.
    ASSERT_TRUE(runUntil([] { return DownloadMgr::runningWorkers() == 0; }, 20));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(0u, countOf(events(), "succeed"));
    EXPECT_EQ(1u, manager("mgr")->pendingEntries());
}

TEST_F(DownloadMgrScriptTest, EntriesAddedWhileRunningAreFetchedByTheSameWorker) {
    const std::string first = patternBytes(5000), second = patternBytes(3000, 9);
    FileOptions stall;
    stall.stallAfterBodyBytes = 1000;
    peer.addFile("/one", first, stall);
    peer.addFile("/two", second);
    add(peer.url("/one"), "", "one");
    run("mgr:startDownload()");
    // Waiting until the peer has stalled guarantees that the worker is in the middle of the first
    // file. Without this, the calls below might come after the batch had ended and would start a
    // new one.
    ASSERT_TRUE(peer.waitForStalled(1, std::chrono::seconds(10)));

    add(peer.url("/two"), "s/", "two");
    // If the zip start took effect, the second file, which is no archive, would fail to unpack and
    // its "succeed" would be missing. If another worker were started, the request log could show
    // more than one fetch of a path.
    run("mgr:startDownload() mgr:startDownloadZip()");  // both ignored: a worker runs
    EXPECT_TRUE(manager("mgr")->isRunning());
    peer.release();
    ASSERT_TRUE(waitIdle());

    EXPECT_EQ((Strings{"succeed", "succeed"}), nonProgress());
    EXPECT_EQ(first, home.read("murloDL/one"));
    EXPECT_EQ(second, home.read("murloDL/s/two")) << "the plain worker does not unpack";
    EXPECT_EQ((Strings{"/one", "/two"}), getPaths());
}

TEST_F(DownloadMgrScriptTest, ZipBatchUnpacksEachArchiveBeforeItsSucceedAndDeletesIt) {
    const std::string part(200, 'n');
    // The name is 202 + 202 + 205 = 609 bytes long. Its two parent folders are added as entries of
    // their own, parent first, because unpacking does not create the folders a file entry needs.
    const std::string longName = part + "1/" + part + "2/" + part + "3.txt";  // well beyond 512 bytes
    ZipBuilder one;
    one.folder("d/").file("d/x.txt", "inner").file("top.txt", "top", ZipBuilder::Method::Stored);
    ZipBuilder two;
    two.folder(part + "1/").folder(part + "1/" + part + "2/").file(longName, "long");
    // An archive with no entries is still a well-formed one: it must unpack to nothing, give its
    // "succeed" and be deleted like the others.
    ZipBuilder empty;
    peer.addFile("/one.zip", one.bytes());
    peer.addFile("/two.zip", two.bytes());
    peer.addFile("/empty.zip", empty.bytes());

    // At the first "succeed" the first archive must be unpacked and gone already.
    run("seen = {}\n"
        "mgr:registerScriptHandler(function(e)\n"
        "  record(e)\n"
        "  if e == 'succeed' and #seen == 0 then\n"
        "    seen[1] = tostring(sizeOf(ROOT .. 'd/x.txt')) seen[2] = tostring(sizeOf(ROOT .. 'p/one.zip'))\n"
        "  end\n"
        "end)\n");
    add(peer.url("/one.zip"), "p/", "one.zip");
    add(peer.url("/two.zip"), "", "two.zip");
    add(peer.url("/empty.zip"), "", "empty.zip");
    run("mgr:startDownloadZip()");
    ASSERT_TRUE(waitIdle());

    EXPECT_EQ((Strings{"succeed", "succeed", "succeed"}), nonProgress());
    // "5" is the length of "inner", and "-1" is what sizeOf returns for a file it cannot open.
    // Together they show that unpacking and deletion both came before the event. The #seen == 0
    // test keeps later events from overwriting these first readings.
    EXPECT_EQ((Strings{"5", "-1"}), list("seen"));
    EXPECT_EQ("inner", home.read("murloDL/d/x.txt")) << "archives unpack into the root folder";
    EXPECT_EQ("top", home.read("murloDL/top.txt"));
    EXPECT_EQ("long", home.read("murloDL/" + longName));
    EXPECT_FALSE(home.exists("murloDL/p/one.zip"));
    EXPECT_FALSE(home.exists("murloDL/two.zip"));
    EXPECT_FALSE(home.exists("murloDL/empty.zip"));
}

// The archive and one of its entries share the same path in the root folder. Deleting by name
// after unpacking would take the fresh entry with it, so the file that remains must hold the
// entry's bytes and not the archive's.
TEST_F(DownloadMgrScriptTest, EntryNamedLikeItsArchiveSurvivesTheArchivesRemoval) {
    ZipBuilder zip;
    zip.file("same.zip", "inner bytes").file("other.txt", "other");
    peer.addFile("/same.zip", zip.bytes());
    add(peer.url("/same.zip"), "", "same.zip");
    run("mgr:startDownloadZip()");
    ASSERT_TRUE(waitIdle());

    EXPECT_EQ(Strings{"succeed"}, nonProgress());
    EXPECT_EQ("other", home.read("murloDL/other.txt"));
    EXPECT_EQ("inner bytes", home.read("murloDL/same.zip")) << "only the archive itself is deleted";
}

TEST_F(DownloadMgrScriptTest, FailedUnpackEndsTheBatchAndKeepsTheArchive) {
    // Each builder breaks a different rule. The shorter entry has 25 bytes of data against a
    // declared 4096, and slipUp starts with a good entry, so its failure comes part of the way
    // through the archive.
    ZipBuilder noFolder, slipUp, slipAbsolute, badCrc, shorter;
    noFolder.file("e/x.txt", "needs a folder entry");
    shorter.entry(
        {"s.txt", "fewer bytes than declared", ZipBuilder::Method::Stored, 0x12345678u, std::nullopt, 4096});
    slipUp.file("ok.txt", "ok").file("../escaped.txt", "out");
    slipAbsolute.file(home.file("absolute.txt"), "out");
    badCrc.corruptCrc("c.txt", "corrupt");
    peer.addFile("/next.zip", ZipBuilder().file("n.txt", "n").bytes());

    struct Case {
        std::string name, bytes;
        Strings absent;  // relative to the home folder
    };
    const std::vector<Case> cases = {
        {"file without its folder entry", noFolder.bytes(), {"murloDL/e"}},
        {"not an archive", "plain text", {}},
        {"entry climbing out", slipUp.bytes(), {"escaped.txt"}},
        {"absolute entry", slipAbsolute.bytes(), {"absolute.txt"}},
        {"corrupt entry", badCrc.bytes(), {"murloDL/c.txt"}},
        {"entry shorter than declared", shorter.bytes(), {"murloDL/s.txt"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        run("events = {}");
        // The same address serves new bytes in each case, and the download replaces the archive
        // that the previous failure left on disk.
        peer.addFile("/bad.zip", k.bytes);
        add(peer.url("/bad.zip"), "", "bad.zip");
        add(peer.url("/next.zip"), "", "next.zip");
        run("mgr:startDownloadZip()");
        ASSERT_TRUE(waitIdle());

        EXPECT_EQ(0u, countOf(events(), "succeed"));
        // Comparing the bytes, rather than just checking that the file exists, proves that the
        // archive on disk belongs to this case and was not altered by the failed unpack.
        EXPECT_EQ(k.bytes, home.read("murloDL/bad.zip")) << "a failed unpack leaves the archive";
        EXPECT_FALSE(home.exists("murloDL/n.txt"));
        EXPECT_EQ(1u, manager("mgr")->pendingEntries());
        // Partial output has to be gone as well: the corrupt and the short entry are known to be
        // bad only once their data has been read, so a file begun for them must not remain.
        for (const std::string& path : k.absent) {
            EXPECT_FALSE(home.exists(path)) << path;
        }
        // Drops the queued next.zip along with the old manager, so that each case begins with an
        // empty queue.
        run("mgr:delectMgr() mgr = DownloadMgr:shared() mgr:registerScriptHandler(record)");
    }
}

TEST_F(DownloadMgrScriptTest, DirectoryEntryWhoseFolderCannotBeMadeIsPassedOver) {
    // A plain file stands where the archive wants a folder.
    ASSERT_TRUE(home.write("murloDL/blocked", "a file"));
    // Neither "blocked/" nor "blocked/deeper/" can be made while a plain file has that name. The
    // unpack must pass over both entries and still reach ok.txt.
    peer.addFile("/pass.zip",
                 ZipBuilder().folder("blocked/").folder("blocked/deeper/").file("ok.txt", "ok").bytes());
    peer.addFile("/under.zip", ZipBuilder().folder("blocked/").file("blocked/x.txt", "x").bytes());
    add(peer.url("/pass.zip"), "", "pass.zip");
    run("mgr:startDownloadZip()");
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(Strings{"succeed"}, nonProgress());
    EXPECT_EQ("ok", home.read("murloDL/ok.txt"));
    EXPECT_EQ("a file", home.read("murloDL/blocked"));
    EXPECT_FALSE(home.exists("murloDL/pass.zip"));

    // A file under that folder still fails when it is opened.
    run("events = {}");
    add(peer.url("/under.zip"), "", "under.zip");
    run("mgr:startDownloadZip()");
    ASSERT_TRUE(waitIdle());
    // A folder entry that cannot be made is tolerated, but a file entry that cannot be opened is
    // not: the batch ends without "succeed" and the archive stays.
    EXPECT_EQ(0u, countOf(events(), "succeed"));
    EXPECT_TRUE(home.exists("murloDL/under.zip"));
}

// Checks the rule as a plain function, with no manager or network. It takes the bytes so far, the
// total and the last stored value, and returns whether to post, what to post and what to store
// next.
TEST(DownloadMgrProgressRule, OnlyAChangedValueIsReported) {
    struct Case {
        double now, total;
        int32_t last;
        bool post;
        int32_t percentage, newLast;
    };
    // The posted and the stored value can differ. Ten bytes of an unknown total post 0 but store
    // INT32_MAX, so the following report at 20 bytes matches the stored value and stays silent. In
    // the last row 3e12 * 100 is far above 2147483647, so the result is held at that limit.
    const Case cases[] = {
        {0, 0, 0, false, 0, 0},          // nothing known: 0, already reported
        {0, 0, 57, true, 0, 0},          // ... after another file's percentage
        {10, 0, 0, true, 0, INT32_MAX},  // bytes without a size: one 0, then silence
        {20, 0, INT32_MAX, false, 0, INT32_MAX},
        {50, 100, 0, true, 50, 50},
        {50, 100, 50, false, 0, 50},  // same percentage twice: one event
        {1, 3, 0, true, 33, 33},
        {2, 3, 0, true, 66, 66},  // truncated, not rounded
        {999, 1000, 0, true, 99, 99},
        {1000, 1000, 99, true, 100, 100},
        {3e12, 1, 0, true, INT32_MAX, INT32_MAX},  // beyond the range: saturates
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.now) + "/" + std::to_string(k.total) + " last " +
                     std::to_string(k.last));
        const download_mgr::ProgressStep step = download_mgr::progressStep(k.now, k.total, k.last);
        EXPECT_EQ(k.post, step.post);
        // The percentage means nothing when no event is posted; the zeros in those rows are
        // fillers and are not compared.
        if (k.post) {
            EXPECT_EQ(k.percentage, step.percentage);
        }
        EXPECT_EQ(k.newLast, step.last);
    }
}

TEST_F(DownloadMgrScriptTest, FileOfUnknownSizeGivesOneZeroPercentage) {
    FileOptions chunked;
    // Chunked framing announces no total size, so the 20 chunks of 1000 bytes cannot be turned
    // into percentages. The first bytes give a single "0", and later reports match the stored
    // value.
    chunked.framing = FileOptions::Framing::Chunked;
    chunked.chunkSize = 1000;
    chunked.pauseBetweenChunks = std::chrono::milliseconds(2);
    peer.addFile("/chunked", patternBytes(20000), chunked);
    add(peer.url("/chunked"), "", "chunked");
    run("mgr:startDownload()");
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ((Strings{"0", "succeed"}), events());
    EXPECT_EQ(patternBytes(20000), home.read("murloDL/chunked"));
}

// mgr and other refer to the shared manager, while made is a separate one. Calling delectMgr on
// made must destroy the shared manager and leave made usable.
TEST_F(DownloadMgrScriptTest, DelectMgrOnAnyManagerDestroysTheSharedOne) {
    run("other = DownloadMgr:shared()\n"
        "made = DownloadMgr:create()\n"
        "made:delectMgr()\n");
    EXPECT_EQ(nullptr, DownloadMgr::sharedIfMade());
    const std::string dead = "invalid 'self' in function ";
    // Both script references to the destroyed manager have to raise an error that names the
    // method, rather than reach freed memory through an old pointer.
    EXPECT_NE(std::string::npos, runError("mgr:getDownloadeDir()").find(dead + "'getDownloadeDir'"));
    EXPECT_NE(std::string::npos, runError("other:startDownload()").find(dead + "'startDownload'"));
    EXPECT_NE(std::string::npos, runError("mgr:delectMgr()").find(dead + "'delectMgr'"));
    run("dir = made:getDownloadeDir()");
    EXPECT_EQ(root, global("dir")) << "the manager it was called on lives on";

    // The next shared() makes a new, working manager.
    peer.addFile("/f", "fresh");
    setGlobal("URL", peer.url("/f"));
    run("mgr = DownloadMgr:shared()\n"
        "same = tostring(rawequal(mgr, other))\n"
        "mgr:registerScriptHandler(record)\n"
        "mgr:addDownloadFileName(URL, '', 'f')\n"
        "mgr:startDownload()\n");
    EXPECT_EQ("false", global("same"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(Strings{"succeed"}, nonProgress());
    EXPECT_EQ("fresh", home.read("murloDL/f"));

    // delectMgr does not destroy a manager obtained from create(), so the test deletes this one
    // itself. The pointer is read before the global is cleared, and the global is cleared first so
    // that the script keeps no name for a deleted object.
    DownloadMgr* made = manager("made");
    ASSERT_NE(nullptr, made);
    run("made = nil");
    delete made;
}

TEST_F(DownloadMgrScriptTest, DelectMgrWhileTheWorkerRunsStopsItAndDeliversNothingMore) {
    FileOptions stall;
    stall.stallAfterBodyBytes = 1000;
    peer.addFile("/big", patternBytes(100000), stall);
    peer.addFile("/after", "after");
    add(peer.url("/big"), "", "big");
    add(peer.url("/after"), "", "after");
    run("mgr:startDownload()");
    ASSERT_TRUE(peer.waitForStalled(1, std::chrono::seconds(10)));

    DownloadHelper* pump = manager("mgr")->pump();
    // The manager would otherwise drop the pump, and the checks below would read a freed object.
    // This reference is balanced by the release() after them.
    pump->retain();  // to look at it after its manager is gone
    run("held = mgr\nmgr:delectMgr()\n");
    // Percentages may have arrived before the stall, so the test remembers the count at this
    // moment and requires that it does not grow, instead of expecting an empty list.
    const std::size_t heard = events().size();
    cocos2d::CCScheduler* scheduler = cocos2d::CCDirector::sharedDirector()->getScheduler();
    EXPECT_FALSE(scheduler->isScheduledUpdate(pump));
    EXPECT_NE(std::string::npos, runError("held:addDownloadFileName('u', '', 'x')").find("invalid 'self'"));

    // The orphaned worker is still blocked on the stalled response. Releasing it now lets the
    // worker end after its manager is gone, which is the moment when a late message could slip
    // through.
    peer.release();
    ASSERT_TRUE(runUntil([] { return DownloadMgr::runningWorkers() == 0; }, 20));
    runFrames(5);
    EXPECT_EQ(heard, events().size());
    EXPECT_EQ(0u, pump->pendingMessages());
    // A count of one is the test's own reference: the manager and the ended worker have both let
    // go of the pump.
    EXPECT_EQ(1u, pump->retainCount());
    pump->release();
    EXPECT_EQ((std::vector<std::string>{"/big"}), getPaths()) << "the orphaned batch takes no further entry";
}

TEST_F(DownloadMgrScriptTest, DelectMgrDropsMessagesNotYetDelivered) {
    peer.addFile("/a", "a");
    peer.addFile("/b", "b");
    add(peer.url("/a"), "", "a");
    add(peer.url("/b"), "", "b");
    cocos2d::CCDirector::sharedDirector()->stopAnimation();  // no frames: the messages wait
    run("mgr:startDownload()");
    ASSERT_TRUE(runUntil([] { return DownloadMgr::runningWorkers() == 0; }, 20));
    // Each finished file posts its "succeed", which makes at least two messages. Percentages may
    // add more, so the check is a lower bound.
    EXPECT_GE(manager("mgr")->pump()->pendingMessages(), 2u);
    run("mgr:delectMgr()");
    cocos2d::CCDirector::sharedDirector()->startAnimation();
    runFrames(5);
    EXPECT_EQ(Strings{}, events());
    // Destroying the manager discards the messages, not the results: the downloaded file stays on
    // disk.
    EXPECT_EQ("a", home.read("murloDL/a"));
}

TEST_F(DownloadMgrScriptTest, HandlerMayDelectTheManagerFromItsOwnEvent) {
    peer.addFile("/a", "a");
    peer.addFile("/b", "b");
    add(peer.url("/a"), "", "a");
    add(peer.url("/b"), "", "b");
    // The handler destroys the manager while that manager's pump is still delivering to it. The
    // pump has to survive the call and then stop, so a second "succeed" must not follow even if
    // "b" has finished by then.
    run("mgr:registerScriptHandler(function(e) record(e) if e == 'succeed' then mgr:delectMgr() end end)\n"
        "mgr:startDownload()\n");
    // waitIdle() cannot be used here because it holds on to the manager, which disappears during
    // the wait.
    ASSERT_TRUE(runUntil([&] { return !events().empty(); }, 20));
    ASSERT_TRUE(runUntil([] { return DownloadMgr::runningWorkers() == 0; }, 20));
    runFrames(5);
    EXPECT_EQ(Strings{"succeed"}, nonProgress());
    EXPECT_EQ(nullptr, DownloadMgr::sharedIfMade());
}

TEST_F(DownloadMgrScriptTest, DelectDownloadFileEmptiesTheFolderWithoutFollowingLinks) {
    ASSERT_TRUE(home.write("murloDL/a.txt", "a"));
    ASSERT_TRUE(home.write("murloDL/d/e/f.txt", "f"));
    ASSERT_TRUE(home.write("outside/keep.txt", "keep"));
    // One link to an outside folder sits directly in the root, and one to an outside file sits a
    // level deeper, so both the top level and the recursion are tested.
    ASSERT_EQ(0, ::symlink(home.file("outside").c_str(), (root + "link").c_str()));
    ASSERT_EQ(0, ::symlink(home.file("outside/keep.txt").c_str(), (root + "d/keepLink").c_str()));

    run("mgr:delectDownloadFile()");

    struct stat st {};
    ASSERT_EQ(0, ::lstat(root.c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << "the folder itself stays";
    EXPECT_FALSE(home.exists("murloDL/a.txt"));
    EXPECT_FALSE(home.exists("murloDL/d"));
    // lstat looks at the link itself, so this shows that the link was removed, while the check
    // below shows that its target was left alone.
    EXPECT_NE(0, ::lstat((root + "link").c_str(), &st));
    EXPECT_EQ("keep", home.read("outside/keep.txt")) << "a link's target is never touched";
}

// While a worker runs, the call returns at once and deletes nothing. It is not put off until later
// either: after the worker has ended, the downloaded file is still there, and a new call is needed
// to remove it.
TEST_F(DownloadMgrScriptTest, DelectDownloadFileWaitsForNoWorker) {
    ASSERT_TRUE(home.write("murloDL/old.txt", "old"));
    FileOptions stall;
    stall.stallAfterBodyBytes = 10;
    peer.addFile("/s", patternBytes(100), stall);
    add(peer.url("/s"), "", "s");
    run("mgr:startDownload()");
    ASSERT_TRUE(peer.waitForStalled(1, std::chrono::seconds(10)));

    run("mgr:delectDownloadFile()\n"
        "made = DownloadMgr:create()\n"
        "made:delectDownloadFile()\n");  // another manager's worker counts too: same folder
    EXPECT_EQ("old", home.read("murloDL/old.txt"));
    peer.release();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(patternBytes(100), home.read("murloDL/s"));

    run("made:delectDownloadFile()");
    EXPECT_FALSE(home.exists("murloDL/s"));
    DownloadMgr* made = manager("made");
    run("made = nil");
    delete made;
}

TEST_F(DownloadMgrScriptTest, ScriptArgumentsAreChecked) {
    struct Case {
        std::string code, message;
    };
    // Too few and too many arguments are both refused, and so are a handler that is not a function
    // and a call with a dot in place of the colon, which leaves out the class argument.
    const std::vector<Case> cases = {
        {"mgr:addDownloadFileName('u', 's')", "error in function 'addDownloadFileName'"},
        {"mgr:addDownloadFileName('u', 's', 'f', 'surplus')", "error in function 'addDownloadFileName'"},
        {"mgr:registerScriptHandler(5)", "error in function 'registerScriptHandler'"},
        {"DownloadMgr.shared()", "error in function 'shared'"},
        {"DownloadMgr:create(1)", "error in function 'create'"},
    };
    for (const Case& k : cases) {
        EXPECT_NE(std::string::npos, runError(k.code).find(k.message)) << k.code;
    }
    run("dir = mgr:getDownloadeDir()");
    EXPECT_EQ(root, global("dir"));
    // The rejected calls must have had no side effect: neither malformed addDownloadFileName call
    // left an entry in the queue.
    EXPECT_EQ(0u, manager("mgr")->pendingEntries());
}

}  // namespace
}  // namespace qz::test
