/*
 * Drives AsynDownload from Lua against a loopback HTTP peer and judges each run by the event
 * strings the script recorded, the bytes left on disk and the requests the peer received. A
 * typical case registers a resource on the peer, may put a file on disk first, calls start, then
 * lets waitForClosing turn frames until the closing event arrives. The Lua table `events` grows
 * across runs, and waitForClosing demands an exact number of closings, so a case that waits again
 * after a further start empties the table first. The last two cases need no transfer: one checks
 * the script API, the other feeds the pump by hand.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "runtime/engine/CCLog.h"
#include "runtime/engine/CCScheduler.h"
#include "sources/ThreadHelper.h"
#include "tests/sources/AsynDownloadFixture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/ZipBuilder.h"

using cocos2d::extension::_AsynDownloadMessage;
using cocos2d::extension::AsynDownload;

namespace qz::test {
namespace {

using Strings = std::vector<std::string>;

// Returns the percentage of the earliest progress event: "onDownLoad_60_12_600_1000" gives 60.
// Without a progress event the answer is -1, so a lower bound on the result also fails when
// nothing was reported.
int firstPercentage(const Strings& events) {
    for (const std::string& e : events) {
        int percentage = -1;
        // The result counts conversions, so an event with another prefix yields 0 and is skipped.
        if (std::sscanf(e.c_str(), "onDownLoad_%d_", &percentage) == 1) {
            return percentage;
        }
    }
    return -1;
}

TEST_F(AsynDownloadScriptTest, FreshDownloadEqualsSourceWithProgressToTheEnd) {
    const std::string bytes = patternBytes(300 * 1024);
    FileOptions slow;
    // 300 KiB in 16 KiB chunks makes 19 writes with pauses between them, which spreads the
    // transfer over far more than the one millisecond that separates two progress reports.
    slow.chunkSize = 16 * 1024;
    slow.pauseBetweenChunks = std::chrono::milliseconds(5);
    peer.addFile("/res/big.bin", bytes, slow);

    start(peer.url("/res/big.bin"));
    EXPECT_EQ("true", global("started"));
    // True means exactly one closing event, counted again after five further frames, so a
    // duplicate ending fails here too.
    ASSERT_TRUE(waitForClosing());

    // How many progress events arrive depends on timing, so they are filtered out before the exact
    // comparison.
    EXPECT_EQ(Strings{"success"}, outcome());
    EXPECT_EQ(bytes, dir.read("big.bin"));
    const Strings all = events();
    // Needs one progress event before "success". With a single event the unsigned index size() - 2
    // below would wrap round, so the assertion has to end the test first.
    ASSERT_GE(all.size(), 2u);
    // Progress: total counts the whole file. Reports within one millisecond of the previous one are dropped,
    // so the last report before "success" may come just short of the end.
    int percentage = 0, done = 0, total = 0;
    long speed = 0;
    // The fields come in the order percentage, speed, done, total. The speed is read to reach the
    // two after it and is not judged, as it depends on the machine.
    ASSERT_EQ(4, std::sscanf(all[all.size() - 2].c_str(), "onDownLoad_%d_%ld_%d_%d", &percentage, &speed,
                             &done, &total));
    EXPECT_EQ(static_cast<int>(bytes.size()), total);
    EXPECT_GT(done, 0);
    EXPECT_LE(done, total);
    // Repeats the truncation towards zero: 306176 of 307200 bytes is 99.67 percent and is reported
    // as 99.
    EXPECT_EQ(static_cast<int>(done / static_cast<double>(total) * 100.0), percentage);

    // One header probe (with its user agent), then one GET from 0.
    const auto heads = peer.requests("HEAD");
    const auto gets = peer.requests("GET");
    ASSERT_EQ(1u, heads.size());
    EXPECT_EQ("libcurl", heads[0].header("User-Agent"));
    ASSERT_EQ(1u, gets.size());
    EXPECT_FALSE(gets[0].hasHeader("Range"));
}

TEST_F(AsynDownloadScriptTest, ResumesAPartialFileByAppending) {
    const std::string bytes = patternBytes(1000);
    FileOptions slow;  // slow enough for progress reports, which come at most once a millisecond
    slow.chunkSize = 100;
    slow.pauseBetweenChunks = std::chrono::milliseconds(5);
    peer.addFile("/p.bin", bytes, slow);
    // The 600 bytes on disk are the true beginning of the served content, so appending the
    // remaining 400 must give an identical file.
    ASSERT_TRUE(dir.write("p.bin", bytes.substr(0, 600)));

    start(peer.url("/p.bin"));
    ASSERT_TRUE(waitForClosing());

    EXPECT_EQ(Strings{"success"}, outcome());
    EXPECT_EQ(bytes, dir.read("p.bin"));
    // Progress counts the bytes already on disk. The 400 new bytes alone would be at most 40
    // percent of the total, so a first value of 60 or more shows that the 600 old ones are
    // included.
    EXPECT_GE(firstPercentage(events()), 60);
    const auto gets = peer.requests("GET");
    ASSERT_EQ(1u, gets.size());
    EXPECT_EQ("bytes=600-", gets[0].header("Range"));
}

TEST_F(AsynDownloadScriptTest, CompleteFileIsNotFetchedAgain) {
    const std::string bytes = patternBytes(1000);
    peer.addFile("/p.bin", bytes);
    ASSERT_TRUE(dir.write("p.bin", bytes));

    start(peer.url("/p.bin"));
    ASSERT_TRUE(waitForClosing());

    // The whole event list is compared here, not just the outcome, so a stray progress report
    // would fail as well. The two numbers are the bytes present and the total.
    EXPECT_EQ((Strings{"fileAlreadyDownload_1000_1000", "success"}), events());
    // The probe's length of 1000 equals the local size, which settles the matter before a body is
    // requested.
    EXPECT_EQ(0u, peer.requestCount("GET"));
    EXPECT_EQ(bytes, dir.read("p.bin"));
}

TEST_F(AsynDownloadScriptTest, ZeroByteLocalFileIsDownloadedFromTheStart) {
    const std::string bytes = patternBytes(1000);
    peer.addFile("/p.bin", bytes);
    ASSERT_TRUE(dir.write("p.bin", ""));

    start(peer.url("/p.bin"));
    ASSERT_TRUE(waitForClosing());

    EXPECT_EQ(Strings{"success"}, outcome());
    EXPECT_EQ(bytes, dir.read("p.bin"));
    ASSERT_EQ(1u, peer.requestCount("GET"));
    // An empty file gives nothing to resume from, so the request goes out as a plain GET and not
    // as a range starting at 0.
    EXPECT_FALSE(peer.requests("GET")[0].hasHeader("Range"));
}

TEST_F(AsynDownloadScriptTest, ProbeAnswering404EndsTheRunWithoutAGet) {
    FileOptions options;
    options.headNotFound = true;
    peer.addFile("/gone.zip", "whatever", options);

    setGlobal("URL", peer.url("/gone.zip"));
    // Idle again by the time the script hears the closing event: a start from the handler is accepted.
    run("dl = AsynDownload:new_local(URL, DIR)\n"
        "dl:registerScriptHandler(function(e)\n"
        "  record(e)\n"
        "  if again == nil then again = dl:startDownLoad() end\n"
        "end)\n"
        "started = dl:startDownLoad()\n");
    EXPECT_EQ("true", global("started"));
    // Each of the two runs gives one closing event. The handler starts again just while `again` is
    // nil, so its second call does not begin a third run and the count can settle at two.
    ASSERT_TRUE(waitForClosing(2));

    EXPECT_EQ((Strings{"errorFileNotFound", "errorFileNotFound"}), events());
    EXPECT_EQ("true", global("again"));
    EXPECT_EQ(0u, peer.requestCount("GET"));
}

TEST_F(AsynDownloadScriptTest, UrlEndingInSlashCannotCreateTheFile) {
    peer.addFile("/folder/", patternBytes(10));
    start(peer.url("/folder/"));
    ASSERT_TRUE(waitForClosing());
    // The local name is the text after the last slash, which is empty here. "errorCreateFile"
    // tells the cause but is not a closing event; the "errorNetwork" after it is what ends the run
    // and the wait.
    EXPECT_EQ((Strings{"errorCreateFile", "errorNetwork"}), events());
}

TEST_F(AsynDownloadScriptTest, StartWhileRunningOrWithoutUrlIsRefused) {
    FileOptions stall;
    stall.stallAfterBodyBytes = 100;
    peer.addFile("/s.bin", patternBytes(1000), stall);

    start(peer.url("/s.bin"));
    // The stalled body keeps the worker busy for as long as the test needs, so the second start is
    // certain to meet a running transfer.
    ASSERT_TRUE(runUntil([&] { return peer.stalledNow() == 1; }));
    run("second = dl:startDownLoad()");
    EXPECT_EQ("false", global("second"));
    peer.release();
    ASSERT_TRUE(waitForClosing());
    // The refused start leaves no trace: the first run still succeeds, with a single closing event
    // and a single GET.
    EXPECT_EQ(Strings{"success"}, outcome());
    EXPECT_EQ(1u, peer.requestCount("GET"));

    // An empty URL is refused too, but the pump is scheduled all the same.
    AsynDownload empty("", dir.path());
    EXPECT_FALSE(empty.startDownLoad());
    EXPECT_TRUE(cocos2d::CCDirector::sharedDirector()->getScheduler()->isScheduledUpdate(empty.pump()));
    // Still the one probe of the first run: neither of the refused starts added another.
    EXPECT_EQ(1u, peer.requestCount("HEAD"));
}

TEST_F(AsynDownloadScriptTest, StopDuringAStalledBodyAndALaterResume) {
    const std::string bytes = patternBytes(1000);
    FileOptions stall;
    stall.stallAfterBodyBytes = 400;
    peer.addFile("/s.bin", bytes, stall);

    start(peer.url("/s.bin"));
    ASSERT_TRUE(runUntil([&] { return peer.stalledNow() == 1; }));
    // The stop ends the transfer at its next write: wait until the 400 bytes sent are written.
    ASSERT_TRUE(runUntil([&] {
        // A progress event ends in done and total, so this text appears once 400 of the 1000 bytes
        // are counted.
        for (const std::string& e : events())
            if (e.find("_400_1000") != std::string::npos) return true;
        return false;
    }));
    run("dl:stopDownLoad()");
    // The peer is still stalling during this wait, so the run ends because of the stop and not
    // because the rest of the body arrived.
    ASSERT_TRUE(waitForClosing());
    EXPECT_EQ(Strings{"errorNetwork"}, outcome());
    // A stop keeps what was written. The resume below depends on these 400 bytes.
    EXPECT_EQ(bytes.substr(0, 400), dir.read("s.bin"));

    // The release frees the stalled answer, and the default options make the peer send the whole
    // remainder next time; with the old options the second run could stall again.
    peer.release();
    peer.setFileOptions("/s.bin", {});
    run("events = {} again = dl:startDownLoad()");
    EXPECT_EQ("true", global("again"));
    ASSERT_TRUE(waitForClosing());
    EXPECT_EQ(Strings{"success"}, outcome());
    EXPECT_EQ(bytes, dir.read("s.bin"));
    // The last GET belongs to the second run. The first one started without a local file.
    EXPECT_EQ("bytes=400-", peer.requests("GET").back().header("Range"));
}

TEST_F(AsynDownloadScriptTest, AStopIsNotUndoneByAnotherObjectsStart) {
    FileOptions stall;
    stall.stallAfterBodyBytes = 100;
    peer.addFile("/a.bin", patternBytes(1000), stall);
    peer.addFile("/b.bin", patternBytes(500));

    start(peer.url("/a.bin"), "dl");
    ASSERT_TRUE(runUntil([&] { return peer.stalledNow() == 1; }));
    // No frame runs between this stop and the other object's start. If both shared one stop flag,
    // the second start would clear it, the first transfer would stay stalled and the wait for two
    // closings would time out.
    run("dl:stopDownLoad()");
    start(peer.url("/b.bin"), "dl2");
    ASSERT_TRUE(waitForClosing(2));
    const Strings got = outcome();
    // Two workers run side by side and either may finish first, so the events are counted and
    // their order is left open.
    EXPECT_EQ(1, std::count(got.begin(), got.end(), "errorNetwork"));
    EXPECT_EQ(1, std::count(got.begin(), got.end(), "success"));
    EXPECT_EQ(patternBytes(500), dir.read("b.bin"));
}

TEST_F(AsynDownloadScriptTest, StalledServerEndsTheRunOnItsOwn) {
    // Starts from the fixture's values, so just the two low-speed fields differ. The fixture's 30
    // seconds would outlast the 20 second bound of waitForClosing.
    AsynDownload::TransferSettings settings = AsynDownload::transferSettings();
    // libcurl averages the speed over a few seconds; a high floor makes the stall count at once.
    settings.lowSpeedLimitBytes = 1000;
    settings.lowSpeedTimeSeconds = 1;
    AsynDownload::setTransferSettings(settings);
    FileOptions stall;
    stall.stallAfterBodyBytes = 100;
    peer.addFile("/s.bin", patternBytes(1000), stall);

    start(peer.url("/s.bin"));
    ASSERT_TRUE(waitForClosing());
    EXPECT_EQ(Strings{"errorNetwork"}, outcome());
    // A run ended by the time-out leaves the object idle, so a new start is accepted. That second
    // run is not awaited; TearDown closes the state and then releases the peer.
    run("again = dl:startDownLoad()");
    EXPECT_EQ("true", global("again"));
}

TEST_F(AsynDownloadScriptTest, HangingProbeDoesNotHoldUpFrames) {
    AsynDownload::TransferSettings settings = AsynDownload::transferSettings();
    // The fixture allows the probe 10 seconds; one second keeps the test short and still leaves
    // time for the ten frames below.
    settings.probeTimeoutSeconds = 1;
    AsynDownload::setTransferSettings(settings);
    const std::string bytes = patternBytes(1000);
    FileOptions options;
    options.stallHead = true;
    peer.addFile("/h.bin", bytes, options);

    start(peer.url("/h.bin"));
    ASSERT_TRUE(runUntil([&] { return peer.stalledNow() == 1; }));
    // The probe runs on the worker: frames go on while it hangs.
    const unsigned before = cocos2d::CCDirector::sharedDirector()->getTotalFrames();
    runFrames(10);
    EXPECT_GE(cocos2d::CCDirector::sharedDirector()->getTotalFrames(), before + 10);
    // The probe is still hanging after the ten frames, which proves that they ran during the hang
    // and not after it.
    EXPECT_EQ(1u, peer.stalledNow());
    // Its time-out ends it and the body transfer goes on as after any failed probe.
    ASSERT_TRUE(waitForClosing());
    // The size stays unknown after the failed probe, yet a download from the first byte can still
    // finish.
    EXPECT_EQ(Strings{"success"}, outcome());
    EXPECT_EQ(bytes, dir.read("h.bin"));
}

TEST_F(AsynDownloadScriptTest, ErrorPagesAreNeverAppended) {
    const std::string partial = patternBytes(600);
    struct Case {
        const char* name;
        int status;
        bool head404;
    } cases[] = {{"server error on both", 500, false}, {"not found on GET only", 404, true}};
    // Both cases start from 600 bytes on disk. The status goes into the path, so "/e500.bin" and
    // "/e404.bin" have a file and a handler of their own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("/e") + std::to_string(c.status) + ".bin";
        if (c.head404) {
            // HEAD succeeds with a length, the GET answers an error page.
            peer.addHandler(path, [](const HttpRequest& r) {
                HttpResponse response;
                if (r.method == "HEAD") {
                    // The promised 1000 bytes exceed the 600 on disk, so the run goes on to the
                    // GET, where the error page waits.
                    response.headers = {{"Content-Length", "1000"}};
                } else {
                    response.status = 404;
                    response.body = "<html>not here</html>";
                }
                return response;
            });
        } else {
            peer.addErrorPage(path, c.status);
        }
        // Dropping the leading slash turns the URL path "/e500.bin" into the local name
        // "e500.bin".
        ASSERT_TRUE(dir.write(path.substr(1), partial));
        run("events = {}");
        start(peer.url(path));
        ASSERT_TRUE(waitForClosing());
        // Compares the full list: the body of an error page must not show up as download progress
        // either.
        EXPECT_EQ(Strings{"errorNetwork"}, events());
        // The partial file is neither extended nor emptied. An error status says nothing about the
        // bytes on disk, so a later start may still resume from them.
        EXPECT_EQ(partial, dir.read(path.substr(1)));
    }
}

TEST_F(AsynDownloadScriptTest, ServerIgnoringTheRangeResetsTheFileForTheNextStart) {
    const std::string bytes = patternBytes(1000);
    FileOptions ignore;
    ignore.ignoreRange = true;
    peer.addFile("/r.bin", bytes, ignore);
    // A 200 without a body to the resume: nothing is appended, yet it is no answer to the range either.
    peer.addHandler("/e.bin", [bytes](const HttpRequest& r) {
        HttpResponse response;
        if (r.method == "HEAD") {
            response.headers = {{"Content-Length", "1000"}};
        } else if (!r.hasHeader("Range")) {
            // The body is sent just when no range is asked for: the resume gets an empty 200, and
            // the next start, from an emptied file, gets all 1000 bytes.
            response.body = bytes;
        }
        return response;
    });
    for (const char* name : {"r.bin", "e.bin"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(dir.write(name, bytes.substr(0, 600)));
        run("events = {}");
        start(peer.url(std::string("/") + name));
        ASSERT_TRUE(waitForClosing());
        EXPECT_EQ(Strings{"errorNetwork"}, outcome());
        // Appending a full body to the 600 old bytes would give 1600 wrong ones. The file is
        // emptied but stays in place, since a missing file would not compare equal to an empty
        // string.
        EXPECT_EQ(std::string(), dir.read(name));

        // With nothing on disk this start asks for no range, so the server's plain 200 is now the
        // right answer.
        run("events = {} dl:startDownLoad()");
        ASSERT_TRUE(waitForClosing());
        EXPECT_EQ(Strings{"success"}, outcome());
        EXPECT_EQ(bytes, dir.read(name));
    }
}

TEST_F(AsynDownloadScriptTest, CompletenessNeedsAKnownSize) {
    const std::string bytes = patternBytes(1000);

    // No length in the probe: a partial file is resumed, not taken as complete.
    FileOptions chunked;
    // A chunked answer has no Content-Length, so the probe succeeds but the total stays unknown.
    chunked.framing = FileOptions::Framing::Chunked;
    peer.addFile("/c.bin", bytes, chunked);
    ASSERT_TRUE(dir.write("c.bin", bytes.substr(0, 600)));
    start(peer.url("/c.bin"));
    ASSERT_TRUE(waitForClosing());
    EXPECT_EQ(Strings{"success"}, outcome());
    EXPECT_EQ(bytes, dir.read("c.bin"));
    EXPECT_EQ("bytes=600-", peer.requests("GET").back().header("Range"));

    // A local file longer than the package is not the package: the run fails and the next one starts afresh.
    peer.addFile("/o.bin", bytes);
    // Another seed gives different content, so leftover bytes would show in the comparison at the
    // end and not just in the length.
    ASSERT_TRUE(dir.write("o.bin", patternBytes(1200, 3)));
    run("events = {}");
    start(peer.url("/o.bin"), "dl2");
    ASSERT_TRUE(waitForClosing());
    // 1200 local bytes against a known size of 1000 can be neither complete nor resumed.
    EXPECT_EQ(Strings{"errorNetwork"}, outcome());
    run("events = {} dl2:startDownLoad()");
    ASSERT_TRUE(waitForClosing());
    EXPECT_EQ(Strings{"success"}, outcome());
    EXPECT_EQ(bytes, dir.read("o.bin"));
}

TEST_F(AsynDownloadScriptTest, EachRunUsesOnlyTheSizeItsOwnProbeLearned) {
    // The object first fetches a package whose size the probe learns, then another one whose server refuses
    // the probe: the earlier size must not judge the new package.
    FileOptions noHead;
    noHead.refuseHead = true;
    const std::string next = patternBytes(1000, 3);
    peer.addFile("/next.bin", next, noHead);
    int i = 0;
    // The two sizes lie on either side of the 1000 bytes of the second package. A remembered 500
    // would make it look too long, a remembered 2000 too short. The file of the previous round is
    // deleted, or the second round would find it complete.
    for (std::size_t earlier : {500u, 2000u}) {
        SCOPED_TRACE(earlier);
        const std::string first = "/first" + std::to_string(i) + ".bin";
        // `i` is raised here, after the path has used it, so the first round pairs "/first0.bin"
        // with "dl0".
        const std::string name = "dl" + std::to_string(i++);
        peer.addFile(first, patternBytes(earlier));
        ::unlink(dir.file("next.bin").c_str());
        run("events = {}");
        start(peer.url(first), name.c_str());
        ASSERT_TRUE(waitForClosing());
        ASSERT_EQ(Strings{"success"}, outcome());

        setGlobal("URL2", peer.url("/next.bin"));
        // The same object gets the new URL, so anything it kept from the first run would be
        // carried into this one.
        run("events = {} " + name + ":setPackageUrl(URL2) " + name + ":startDownLoad()");
        ASSERT_TRUE(waitForClosing());
        EXPECT_EQ(Strings{"success"}, outcome());
        EXPECT_EQ(next, dir.read("next.bin"));
    }
}

TEST_F(AsynDownloadScriptTest, RangeRefusalProvesACompleteFileOfUnknownSize) {
    const std::string bytes = patternBytes(1000);
    const std::string zip = ZipBuilder().file("in.txt", "unpacked").bytes();
    FileOptions noHead;
    noHead.refuseHead = true;
    FileOptions noLength;  // the probe is answered, but without a length
    noLength.framing = FileOptions::Framing::Chunked;
    peer.addFile("/h.bin", bytes, noHead);
    peer.addFile("/c.bin", bytes, noLength);
    peer.addFile("/h.zip", zip, noHead);
    const std::string n = std::to_string(bytes.size());
    const std::string z = std::to_string(zip.size());
    struct Case {
        const char* name;
        std::string content;
        Strings events;
    } cases[] = {
        {"h.bin", bytes, {"fileAlreadyDownload_" + n + "_" + n, "success"}},
        {"c.bin", bytes, {"fileAlreadyDownload_" + n + "_" + n, "success"}},
        {"h.zip", zip, {"fileAlreadyDownload_" + z + "_" + z, "uncompress", "success"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the first letters of name and extension, giving dl_hb, dl_cb and dl_hz. The first
        // letter alone would give two cases the same object name.
        const std::string object = std::string("dl_") + c.name[0] + c.name[2];
        ASSERT_TRUE(dir.write(c.name, c.content));
        run("events = {}");
        start(peer.url(std::string("/") + c.name), object.c_str());
        ASSERT_TRUE(waitForClosing());
        EXPECT_EQ(c.events, events());
        // The archive is deleted after unpacking, so the repeated start below would have no
        // complete file to find.
        if (c.content == zip) {
            EXPECT_EQ("unpacked", dir.read("in.txt"));
            continue;
        }
        EXPECT_EQ(c.content, dir.read(c.name));
        // And again: a complete file stays complete, start after start.
        run("events = {} " + object + ":startDownLoad()");
        ASSERT_TRUE(waitForClosing());
        EXPECT_EQ(c.events, events());
        EXPECT_EQ(c.content, dir.read(c.name));
    }

    // A refusal that does not name the local size proves nothing: the file is reset, as for a 200.
    for (const char* range : {"", "bytes */1200"}) {
        SCOPED_TRACE(range);
        // The handler stays registered after the loop variable is gone, so it keeps its own string
        // made from the pointer.
        peer.addHandler("/u.bin", [bytes, range = std::string(range)](const HttpRequest& r) {
            HttpResponse response;
            if (r.method == "HEAD") {
                // Refusing the probe keeps the size unknown, so the run has to rely on the answer
                // to the range.
                response.status = 405;
            } else if (r.hasHeader("Range")) {
                response.status = 416;
                if (!range.empty()) {
                    response.headers = {{"Content-Range", range}};
                }
            } else {
                response.body = bytes;
            }
            return response;
        });
        ASSERT_TRUE(dir.write("u.bin", bytes));
        run("events = {}");
        start(peer.url("/u.bin"), "dl_u");
        ASSERT_TRUE(waitForClosing());
        EXPECT_EQ(Strings{"errorNetwork"}, outcome());
        // Although these bytes were in fact complete, nothing confirmed it, so they are dropped
        // and fetched again by the next start.
        EXPECT_EQ(std::string(), dir.read("u.bin"));
        run("events = {} dl_u:startDownLoad()");
        ASSERT_TRUE(waitForClosing());
        EXPECT_EQ(Strings{"success"}, outcome());
        EXPECT_EQ(bytes, dir.read("u.bin"));
    }
}

TEST_F(AsynDownloadScriptTest, RangeAnswerWithoutItsContentRangeResetsTheFile) {
    const std::string bytes = patternBytes(1000);
    struct Case {
        const char* name;
        std::string contentRange;
        std::string body;
    } cases[] = {
        {"missing", "", bytes.substr(600)},
        {"wrong start", "bytes 0-999/1000", bytes},
        {"not a byte range", "pages 600-999/1000", bytes.substr(600)},
    };
    // A proper answer to this resume would say "bytes 600-999/1000". The cases leave the header
    // out, start at 0 or use another unit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.addHandler("/r.bin", [&bytes, c](const HttpRequest& r) {
            HttpResponse response;
            if (r.method == "HEAD") {
                response.status = 405;  // size unknown: only the answer to the range can tell
            } else if (r.hasHeader("Range")) {
                response.status = 206;
                if (!c.contentRange.empty()) {
                    response.headers = {{"Content-Range", c.contentRange}};
                }
                // In two of the cases these are exactly the 400 missing bytes. They are still
                // refused, because the header does not prove where they belong; in the third,
                // appending the full body would give 1600 bytes.
                response.body = c.body;
            } else {
                response.body = bytes;
            }
            return response;
        });
        ASSERT_TRUE(dir.write("r.bin", bytes.substr(0, 600)));
        run("events = {}");
        start(peer.url("/r.bin"));
        ASSERT_TRUE(waitForClosing());
        EXPECT_EQ(Strings{"errorNetwork"}, outcome());
        EXPECT_EQ(std::string(), dir.read("r.bin"));

        run("events = {} dl:startDownLoad()");
        ASSERT_TRUE(waitForClosing());
        EXPECT_EQ(Strings{"success"}, outcome());
        EXPECT_EQ(bytes, dir.read("r.bin"));
    }
}

TEST_F(AsynDownloadScriptTest, SizeBeyondThe32BitRuleEndsTheRun) {
    // 2^32 + 1000 would wrap to 1000, the size of the partial file on disk.
    const std::string bytes = patternBytes(1000);
    peer.addHandler("/huge.bin", [&bytes](const HttpRequest& r) {
        HttpResponse response;
        if (r.method == "HEAD") {
            // 4294967296 + 1000. Cut to 32 bits this would be 1000, equal to the local size, and
            // the run would report the file as already downloaded.
            response.headers = {{"Content-Length", "4294968296"}};
        } else {
            response.body = bytes;
        }
        return response;
    });
    ASSERT_TRUE(dir.write("huge.bin", bytes));
    start(peer.url("/huge.bin"));
    ASSERT_TRUE(waitForClosing());
    EXPECT_EQ(Strings{"errorNetwork"}, events());
    EXPECT_EQ(0u, peer.requestCount("GET"));
    // The oversized length ends the run before a GET, and the local file is left as it was.
    EXPECT_EQ(bytes, dir.read("huge.bin"));
}

TEST_F(AsynDownloadScriptTest, ServerClosingEarlyLeavesAResumablePartial) {
    const std::string bytes = patternBytes(1000);
    FileOptions cut;
    // The peer closes after 300 of 1000 bytes, so the transfer fails although each byte received
    // is good.
    cut.closeAfterBodyBytes = 300;
    peer.addFile("/k.bin", bytes, cut);

    start(peer.url("/k.bin"));
    ASSERT_TRUE(waitForClosing());
    EXPECT_EQ(Strings{"errorNetwork"}, outcome());
    EXPECT_EQ(bytes.substr(0, 300), dir.read("k.bin"));

    // Default options lift the cut. The second run must then add the other 700 bytes; a full body
    // after the 300 would not compare equal.
    peer.setFileOptions("/k.bin", {});
    run("events = {} dl:startDownLoad()");
    ASSERT_TRUE(waitForClosing());
    EXPECT_EQ(Strings{"success"}, outcome());
    EXPECT_EQ(bytes, dir.read("k.bin"));
}

TEST_F(AsynDownloadScriptTest, OnlyHttpAndHttpsAreFollowed) {
    const std::string bytes = patternBytes(800);
    peer.addFile("/real.bin", bytes);
    // The local name comes from the URL the script gave, so the result is "moved.bin" and not
    // "real.bin".
    peer.addRedirect("/moved.bin", peer.url("/real.bin"));
    peer.addRedirect("/tofile.bin", "file:///etc/hostname");
    // Redirects to itself, so the run can end just because the number of redirects followed is
    // limited.
    peer.addRedirect("/loop.bin", peer.url("/loop.bin"));
    struct Case {
        std::string url;
        std::string file;
        Strings outcome;
    } cases[] = {
        {peer.url("/moved.bin"), "moved.bin", {"success"}},
        {peer.url("/tofile.bin"), "tofile.bin", {"errorNetwork"}},
        {peer.url("/loop.bin"), "loop.bin", {"errorNetwork"}},
        {"file:///etc/hostname", "hostname", {"errorNetwork"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        run("events = {}");
        start(c.url);
        ASSERT_TRUE(waitForClosing());
        EXPECT_EQ(c.outcome, outcome());
        // A failed case may leave an empty file or none, and value_or accepts both. What must not
        // appear is content from the refused address.
        EXPECT_EQ(c.outcome[0] == "success" ? bytes : std::string(), dir.read(c.file).value_or(""));
    }
}

TEST_F(AsynDownloadScriptTest, TlsPeersAreVerified) {
    std::unique_ptr<HttpPeer> secure = HttpPeer::https();
    ASSERT_TRUE(secure && secure->running()) << (secure ? secure->error() : "no peer");
    const std::string bytes = patternBytes(2000);
    secure->addFile("/t.bin", bytes);

    // Not trusted: refused.
    start(secure->url("/t.bin"));
    ASSERT_TRUE(waitForClosing());
    EXPECT_EQ(Strings{"errorNetwork"}, outcome());
    // The handshake failed before a byte of the body was accepted, so the created file is empty.
    EXPECT_EQ(std::string(), dir.read("t.bin"));

    AsynDownload::TransferSettings settings = AsynDownload::transferSettings();
    // Object, URL and peer stay the same; the added authority is the one difference between the
    // failing and the succeeding run.
    settings.caFile = TestCertificates::shared().caFile();
    AsynDownload::setTransferSettings(settings);
    run("events = {} dl:startDownLoad()");
    ASSERT_TRUE(waitForClosing());
    EXPECT_EQ(Strings{"success"}, outcome());
    EXPECT_EQ(bytes, dir.read("t.bin"));
}

TEST_F(AsynDownloadScriptTest, ArchiveIsUnpackedAndItsFolderLeadsTheSearchPaths) {
    cocos2d::CCFileUtils* files = cocos2d::CCFileUtils::sharedFileUtils();
    // A known list to begin with lets the order of the first entries be compared exactly.
    files->setSearchPaths({"/bundle/res/"});
    const std::string a =
        ZipBuilder().file("a/b/c.png", "png bytes").file("pkgmod.lua", "return 'from package'").bytes();
    peer.addFile("/pkg/one.zip", a);
    peer.addFile("/pkg/two.zip", ZipBuilder().file("two.txt", "2").bytes());
    ASSERT_TRUE(dir.makeFolder("other"));

    start(peer.url("/pkg/one.zip"));
    ASSERT_TRUE(waitForClosing());
    EXPECT_EQ((Strings{"uncompress", "success"}), outcome());
    EXPECT_EQ("png bytes", dir.read("a/b/c.png"));
    // The archive is gone after unpacking, which is why the later second start of `dl` downloads
    // it again and does not report it as already present.
    EXPECT_FALSE(dir.exists("one.zip"));
    const std::string folder = dir.path() + "/";
    auto leading = [&](std::size_t n) {
        const std::vector<std::string>& paths = files->getSearchPaths();
        // The min keeps the range inside a list shorter than n; the comparison then fails instead
        // of reading past the end.
        return std::vector<std::string>(paths.begin(), paths.begin() + std::min(n, paths.size()));
    };
    EXPECT_EQ((std::vector<std::string>{folder, "/bundle/res/"}), leading(2));
    // New folders follow the process umask, which stays as it was.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(0, ::stat(dir.file("a/b").c_str(), &st));
    // With a mask of 022 this expects 0755. Masking st_mode with 0777 removes the bits for the
    // file type.
    EXPECT_EQ(0777u & ~mask, st.st_mode & 0777u);

    // The script search path gained the folder: a module of the package loads by name.
    run("fromPackage = require('pkgmod')");
    EXPECT_EQ("from package", global("fromPackage"));

    // A second package into another folder goes in front; the first folder again is put first again.
    setGlobal("URL2", peer.url("/pkg/two.zip"));
    run("events = {}\n"
        "dl2 = AsynDownload:new_local(URL2, DIR .. 'other')\n"
        "dl2:registerScriptHandler(record)\n"
        "dl2:startDownLoad()");
    ASSERT_TRUE(waitForClosing());
    run("events = {} dl:startDownLoad()");
    ASSERT_TRUE(waitForClosing());
    EXPECT_EQ((Strings{"uncompress", "success"}), outcome());
    // Putting a folder in front does not remove its earlier entry, so the first folder appears
    // twice around the second one. The path 'other' was given without a slash and is listed with
    // one.
    EXPECT_EQ((std::vector<std::string>{folder, folder + "other/", folder, "/bundle/res/"}), leading(4));
    EXPECT_EQ("2", dir.read("other/two.txt"));
}

TEST_F(AsynDownloadScriptTest, CompleteArchiveOnDiskIsUnpackedAgain) {
    const std::string zip = ZipBuilder().file("x.txt", "x").bytes();
    peer.addFile("/x.zip", zip);
    ASSERT_TRUE(dir.write("x.zip", zip));

    start(peer.url("/x.zip"));
    ASSERT_TRUE(waitForClosing());
    EXPECT_EQ((Strings{"fileAlreadyDownload_" + std::to_string(zip.size()) + "_" + std::to_string(zip.size()),
                       "uncompress", "success"}),
              events());
    EXPECT_EQ("x", dir.read("x.txt"));
    // The unpack works on the archive already on disk; just the probe went to the peer.
    EXPECT_EQ(0u, peer.requestCount("GET"));
}

TEST_F(AsynDownloadScriptTest, BadArchivesNeverWriteOutsideTheFolder) {
    TempDir parent("asynparent");
    std::string longName;
    // The piece is 40 characters long, so 15 rounds reach 600 and the file name brings the total
    // to 608. The single components stay short, so it is the full path length that is tested.
    while (longName.size() < 600) {
        longName += "folder_with_a_rather_long_name_of_forty/";
    }
    longName += "deep.txt";
    struct Case {
        const char* name;
        std::string bytes;
        std::string closing;
    } cases[] = {
        {"parent component", ZipBuilder().file("ok.txt", "1").file("../escaped.txt", "evil").bytes(),
         "errorUncompress"},
        {"absolute name", ZipBuilder().file(parent.file("escaped.txt"), "evil").bytes(), "errorUncompress"},
        {"not a zip", "this is not an archive at all", "ZIP_NOT_FOUND"},
        {"600-byte name", ZipBuilder().file(longName, "deep").bytes(), "success"},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = "in" + std::to_string(i);
        // `i` is raised here, after the folder name has used it, so the first case pairs "in0"
        // with "/bad0.zip".
        const std::string path = "/bad" + std::to_string(i++) + ".zip";
        ASSERT_TRUE(parent.makeFolder(folder));
        peer.addFile(path, c.bytes);
        setGlobal("URL", peer.url(path));
        setGlobal("FOLDER", parent.file(folder));
        run("events = {}\n"
            "dl = AsynDownload:new_local(URL, FOLDER)\n"
            "dl:registerScriptHandler(record)\n"
            "dl:startDownLoad()");
        ASSERT_TRUE(waitForClosing());
        EXPECT_EQ((Strings{"uncompress", c.closing}), outcome());
        // "../escaped.txt" seen from "in0" and the absolute name both point to this one file in
        // the parent, so a single check covers both cases.
        EXPECT_FALSE(parent.exists("escaped.txt"));
        EXPECT_FALSE(parent.exists(folder + path));  // the archive is removed after every unpack
    }
    // The long name is the fourth case, hence "in3".
    EXPECT_EQ("deep", parent.read("in3/" + longName));
}

TEST_F(AsynDownloadScriptTest, EntriesThatCannotBeTrustedFailTheUnpack) {
    ZipBuilder shorter;  // declares more bytes than its data holds, with a wrong CRC
    shorter.file("first.txt", "1")
        .entry(
            {"short.txt", "only a few bytes", ZipBuilder::Method::Deflated, 0x12345678u, std::nullopt, 4096});
    ZipBuilder self;  // an entry in the package's own place would be deleted with the archive
    // The entry has the same name as the package being unpacked in that folder. The files before
    // and after it show where the unpack stops.
    self.file("first.txt", "1").file("self.zip", "inner").file("after.txt", "2");
    struct Case {
        const char* name;
        std::string bytes;
        const char* absent;
    } cases[] = {
        {"short.zip", shorter.bytes(), "short.txt"},
        {"self.zip", self.bytes(), "after.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.addFile(std::string("/pkg/") + c.name, c.bytes);
        run("events = {}");
        start(peer.url(std::string("/pkg/") + c.name));
        ASSERT_TRUE(waitForClosing());
        EXPECT_EQ((Strings{"uncompress", "errorUncompress"}), outcome());
        // The damaged entry leaves no file behind, and entries after a failing one are not
        // unpacked.
        EXPECT_FALSE(dir.exists(c.absent));
        EXPECT_FALSE(dir.exists(c.name))
            << "the archive goes after a failed unpack, no entry takes its place";
        // Entries unpacked before the failure stay on disk. The file is then deleted, so the next
        // case has to produce its own.
        EXPECT_EQ("1", dir.read("first.txt"));
        ASSERT_EQ(0, ::unlink(dir.file("first.txt").c_str()));
    }
}

TEST_F(AsynDownloadScriptTest, QueryTextDecidesTheNameAndTheArchiveFlag) {
    const std::string zip = ZipBuilder().file("q.txt", "q").bytes();
    peer.addFile("/get", zip);

    // The text after the last slash, query included, is "get?name=pkg.zip". That is the local
    // name, and its .zip ending causes the unpack, although the path itself is just "/get".
    start(peer.url("/get?name=pkg.zip"));
    ASSERT_TRUE(waitForClosing());
    EXPECT_EQ((Strings{"uncompress", "success"}), outcome());
    EXPECT_EQ("q", dir.read("q.txt"));
    EXPECT_FALSE(dir.exists("get?name=pkg.zip"));
}

TEST_F(AsynDownloadScriptTest, DestroyingARunningObjectIsSafeAndSilent) {
    FileOptions stall;
    stall.stallAfterBodyBytes = 100;
    peer.addFile("/d.bin", patternBytes(1000), stall);
    // Log lines left by earlier cases could otherwise satisfy the wait for "download failed"
    // below.
    cocos2d::CCLogCapture::clear();

    start(peer.url("/d.bin"));
    ASSERT_TRUE(runUntil([&] { return peer.stalledNow() == 1; }));
    run("dl:delete()");
    // The worker notices on its own, without anybody waiting for it, and nothing reaches the script.
    ASSERT_TRUE(runUntil([&] { return cocos2d::CCLogCapture::contains("download failed"); }));
    runFrames(10);
    // Progress recorded before the deletion is allowed, so just the other events must be missing.
    EXPECT_TRUE(outcome().empty());
    // The Lua variable still exists but its object is gone, and the binding reports that as an
    // error when a method is called.
    EXPECT_NE(std::string::npos,
              runError("dl:startDownLoad()").find("invalid 'self' in function 'startDownLoad'"));
}

TEST_F(AsynDownloadScriptTest, HandlerMayDeleteTheObjectFromItsEvent) {
    peer.addFile("/f.bin", patternBytes(100));
    setGlobal("URL", peer.url("/f.bin"));
    run("dl = AsynDownload:new(URL, DIR)\n"
        "dl:registerScriptHandler(function(e) record(e) if e == 'success' then dl:delete() dl = nil end "
        "end)\n"
        "dl:startDownLoad()");
    // The deletion happens while the event is being delivered to the handler; the five extra
    // frames of this wait then run with the object gone.
    ASSERT_TRUE(waitForClosing());
    EXPECT_EQ(Strings{"success"}, outcome());
}

TEST_F(AsynDownloadScriptTest, ScriptApiChecksAndAccessors) {
    run("a = AsynDownload:new('http://h/x.zip', '/tmp/store')\n"
        "b = AsynDownload.new_local(AsynDownload)\n"
        "c = AsynDownload('u')\n"
        "pathA = a:getStoragePath() urlA = a:getPackageUrl()\n"
        "b:setStoragePath('/s') b:setPackageUrl('http://h/y')\n"
        "pathB = b:getStoragePath() urlB = b:getPackageUrl()\n"
        "pathC = c:getStoragePath() urlC = c:getPackageUrl()\n"
        "c:setStoragePath('') pathEmpty = c:getStoragePath()\n"
        "a:registerScriptHandler(record) a:registerScriptHandler(record) a:unregisterScriptHandler()\n"
        "a:stopDownLoad()\n"
        "a:delete()");
    // A storage path without a final slash gets one, so a file name can be appended directly.
    EXPECT_EQ("/tmp/store/", global("pathA"));
    EXPECT_EQ("http://h/x.zip", global("urlA"));
    EXPECT_EQ("/s/", global("pathB"));
    EXPECT_EQ("http://h/y", global("urlB"));
    EXPECT_EQ("", global("pathC"));
    EXPECT_EQ("u", global("urlC"));
    // An empty path stays empty. Adding the slash here would turn it into the root folder.
    EXPECT_EQ("", global("pathEmpty"));

    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"b:setPackageUrl({})", "error in function 'setPackageUrl'"},
        {"b:setStoragePath()", "error in function 'setStoragePath'"},
        {"b:registerScriptHandler(1)", "error in function 'registerScriptHandler'"},
        {"b:startDownLoad(1)", "error in function 'startDownLoad'"},
        {"AsynDownload:new({})", "error in function 'new'"},
        {"a:getPackageUrl()", "invalid 'self' in function 'getPackageUrl'"},
    };
    // `b` is still alive and `a` was deleted above, so the table covers wrong, missing and surplus
    // arguments as well as a dead object. The search looks for part of the message, as Lua may put
    // the place of the error in front.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_NE(std::string::npos, runError(c.code).find(c.error)) << runError(c.code);
    }
}

// The pump on its own: one message per frame, in order, with the texts scripts rely on.
TEST_F(AsynDownloadScriptTest, PumpDeliversOneEventPerFrameInOrder) {
    // With an empty URL and no start, the messages sent below are the only ones the pump can
    // deliver.
    AsynDownload download("", dir.path());
    run("events = {}");
    lua_getglobal(L, "record");
    // Refers to the function by its stack index, so the value must still be on the stack for this
    // call and is popped afterwards.
    download.registerScriptHandler(toluafix_ref_function(L, lua_gettop(L), 0));
    lua_pop(L, 1);

    auto message = [](int type, int a = 0, int b = 0, int c = 0, int d = 0) {
        auto* m = new _AsynDownloadMessage;
        m->type = type;
        m->percentage = a;
        m->speed = b;
        m->done = c;
        m->total = d;
        return m;
    };
    AsynDownload::ThreadHelper* pump = download.pump();
    pump->sendMessage(message(1, 60, 12, 600, 1000));
    // This type prints done and total and leaves out percentage and speed.
    pump->sendMessage(message(9, 0, 0, 1000, 1000));
    // In order these give success, uncompress, errorCreateFile, errorUnknown, errorNetwork,
    // errorUncompress, errorFileNotFound and ZIP_NOT_FOUND. The values 42 and -1 have no text of
    // their own and fall back to errorUnknown.
    for (int type : {0, 2, 3, 4, 5, 6, 7, 8, 42, -1}) {
        pump->sendMessage(message(type));
    }
    pump->update(0);
    // Twelve messages are queued, yet one update delivers just the first.
    EXPECT_EQ(Strings{"onDownLoad_60_12_600_1000"}, events());
    // Eleven messages remain for twenty updates, so the last nine meet an empty queue and must add
    // nothing.
    for (int i = 0; i < 20; ++i) {
        pump->update(0);
    }
    EXPECT_EQ((Strings{"onDownLoad_60_12_600_1000", "fileAlreadyDownload_1000_1000", "success", "uncompress",
                       "errorCreateFile", "errorUnknown", "errorNetwork", "errorUncompress",
                       "errorFileNotFound", "ZIP_NOT_FOUND", "errorUnknown", "errorUnknown"}),
              events());
}

}  // namespace
}  // namespace qz::test
