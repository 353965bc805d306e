// Voice messages through the script API: the module opened on the engine's Lua state, real Lua scripts,
// the real frame driver (on the virtual clock, so recordings last exactly as long as the test advances
// time), the recorder stand-in, the codec and a loopback HTTP peer.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/device/AVAudioRecorder.h"
#include "runtime/device/AVAudioSession.h"
#include "runtime/engine/CCDirector.h"
#include "runtime/foundation/Clock.h"
#include "runtime/foundation/NSRunLoop.h"
#include "sources/VoiceMgr.h"
#include "sources/VoiceMgr_luabinding.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCertificates.h"

namespace {

using qz::test::HttpPeer;
using qz::test::HttpRequest;
using qz::test::HttpResponse;

// The respData a script receives with a failed upload, compared byte for byte.
constexpr const char* kFailText = "转换文字失败";

// Writes the lowest `bytes` bytes of v, least significant first, as WAV headers need: le(8000, 4)
// gives 40 1F 00 00 in hex. `bytes` must not exceed 4, because shifting a 32-bit value by 32 is
// undefined.
std::string le(uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
    return out;
}

// An 8000 Hz mono 8-bit WAV holding `data`.
std::string wav8(const std::string& data) {
    // The header is 44 bytes. The RIFF size leaves out the first 8 of them, hence 36 plus the
    // data. The two 8000s are the sample rate and the byte rate, equal because a sample is one
    // byte on one channel.
    return "RIFF" + le(uint32_t(36 + data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(8000, 4) + le(8000, 4) + le(1, 2) + le(8, 2) + "data" + le(uint32_t(data.size()), 4) + data;
}

// A 440 Hz sine as unsigned 8-bit samples, where 128 is silence and the values stay within 28 to
// 228. The length is cut to whole samples: tone(0.2) has 1600.
std::string tone(double seconds) {
    std::string data;
    for (int i = 0; i < int(seconds * 8000); ++i) {
        data.push_back(char(128 + int(100 * std::sin(2 * M_PI * 440 * i / 8000.0))));
    }
    return data;
}

// Lists hidden names too, so a temporary file starting with a dot cannot go unnoticed. A folder
// that cannot be opened gives the same empty list as an empty one.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    // readdir promises no order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// Holds peer handlers until opened (or until a bound passes, so a failing test never hangs the peer).
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    int waiting = 0;
    void wait() {
        std::unique_lock<std::mutex> lock(mutex);
        ++waiting;
        cv.notify_all();
        // The condition guards against spurious wake-ups, and it lets a handler that arrives after
        // release() pass at once.
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return open; });
    }
    // The gate stays open from here on, so calling this again, or with nobody waiting, does no
    // harm.
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        cv.notify_all();
    }
};

// Lets the script's record() note on which thread a handler was called.
int onMainThread(lua_State* L) {
    lua_pushboolean(L, NSRunLoop::isMainThread());
    return 1;
}

// The manager is one shared object that outlives each test, as do the clock, the audio session and
// the sample source. SetUp puts them all into a known state and TearDown undoes it, so that tests
// do not depend on their order.
class VoiceMgrTest : public qz::test::NetworkScriptFixture {
  protected:
    void SetUp() override {
        NetworkScriptFixture::SetUp();
        ASSERT_TRUE(peer.running()) << peer.error();
        NSRunLoop::mainRunLoop();  // this thread is the main thread
        Clock::useVirtual();
        cocos2d::CCDirector::sharedDirector()->startAnimation();
        AVAudioSession::sharedInstance()->reset();
        // Four seconds are enough for the test that compares samples with the tone; the one
        // recording that runs longer, 4.5 s, is checked by file size only.
        ASSERT_TRUE(dir.write("source.wav", wav8(tone(4))));
        AVAudioRecorder::setSampleSource(dir.file("source.wav"));
        ASSERT_TRUE(dir.makeFolder("voice"));
        VoiceTransferSettings settings;
        // Below the 20 s that pump() waits by default, so a transfer that hangs ends as a fail
        // event and not as a test timeout.
        settings.timeoutSeconds = 10;
        settings.connectTimeoutSeconds = 5;
        // Makes the loopback HTTPS peer's certificate acceptable. TlsPeersAreVerified takes this
        // away again to see the same requests refused.
        settings.caFile = qz::test::TestCertificates::shared().caFile();
        VoiceMgr::setTransferSettings(settings);

        // The binding has to be on the state before the script below can name VoiceMgr.
        luaopen_VoiceMgr_luabinding(L);
        lua_register(L, "onMainThread", onMainThread);
        setGlobal("DIR", dir.file("voice/"));
        // initInstance comes before prepar, because a new voice object has no recorder until it is
        // prepared. The script's record() is the handler that upload() and download() pass: it
        // stamps the thread on each event and appends it to events.
        ASSERT_TRUE(
            run("mgr = VoiceMgr:getInstance()\n"
                "mgr:initInstance()\n"
                "mgr:prepar(DIR)\n"
                "events = {}\n"
                "function record(e) e.main = onMainThread(); events[#events + 1] = e end\n"));
    }

    void TearDown() override {
        // Must come before the wait below: a peer handler still held at the gate would otherwise
        // keep its thread for up to 10 seconds.
        gate.release();
        VoiceMgr* mgr = VoiceMgr::getInstance();
        // Requests end by calling script functions, so they have to be over before the fixture
        // underneath, which provides the Lua state, is taken down.
        EXPECT_TRUE(pump([&] { return !mgr->isUploading() && !mgr->isDownloading(); }))
            << "a request outlived its test";
        VoiceMgr::simulateWorkerStartFailure(false);
        // Default settings, without the short timeouts and the test authority.
        VoiceMgr::setTransferSettings({});
        mgr->initInstance();  // drops the recorder of this test's folder
        AVAudioRecorder::setSampleSource("");
        AVAudioSession::sharedInstance()->reset();
        cocos2d::CCDirector::sharedDirector()->stopAnimation();
        Clock::useReal();
        NetworkScriptFixture::TearDown();
    }

    // Runs frames on the virtual clock until done() holds or `bound` real seconds pass.
    bool pump(const std::function<bool()>& done, double bound = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(bound);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            NSRunLoop::mainRunLoop().advance(1.0 / 60);
            // Gives the loop up to 2 ms of real time per frame, in which work that other threads
            // have queued for this thread can run and the transfers can make progress.
            NSRunLoop::mainRunLoop().runOnce(NSDefaultRunLoopMode, 0.002);
        }
        return true;
    }

    int eventCount() { return std::stoi(eval("#events")); }
    // Waits for `count` events, then runs a few more frames so that a surplus one would show.
    bool waitForEvents(int count) {
        const bool arrived = pump([&] { return eventCount() >= count; });
        NSRunLoop::mainRunLoop().advance(10.0 / 60);
        return arrived && eventCount() == count;
    }
    // `index` counts from 1, as Lua tables do, and the value comes back as text: a boolean reads
    // "true" or "false".
    std::string event(int index, const char* key) {
        return eval("events[" + std::to_string(index) + "]." + key);
    }

    // Records for `seconds` of clock time; the script keeps beginRecord's and stopRecord's answers.
    void recordFor(double seconds) {
        ASSERT_TRUE(run("began = mgr:beginRecord()"));
        NSRunLoop::mainRunLoop().advance(seconds);
        ASSERT_TRUE(run("stopped = mgr:stopRecord()"));
    }

    // Only starts the request. The outcome arrives later as an event, while waitForEvents() runs
    // frames.
    void upload(const std::string& url, const std::string& path) {
        setGlobal("URL", url);
        setGlobal("FILE", path);
        ASSERT_TRUE(run("mgr:recognitionVoice(URL, FILE, record)"));
    }
    void download(const std::string& url, const std::string& folder) {
        setGlobal("URL", url);
        setGlobal("FOLDER", folder);
        ASSERT_TRUE(run("mgr:downVoice(URL, FOLDER, record)"));
    }

    // The recognition service: AMR bodies of the right content type get the answer text.
    void serveRecognition(HttpPeer& server, const std::string& answer) {
        server.addHandler("/asr", [answer](const HttpRequest& r) {
            HttpResponse response;
            if (r.method != "POST" || r.header("Content-Type") != "audio/amr; rate=8000" ||
                r.body.compare(0, 6, "#!AMR\n") != 0) {
                response.status = 415;
                response.body = "not amr";
                return response;
            }
            response.body = answer;
            return response;
        });
    }

    qz::test::TempDir dir{"voice"};
    HttpPeer peer;
    Gate gate;
};

TEST_F(VoiceMgrTest, RecordsConvertsAndUploadsForRecognition) {
    // The length is given because a plain literal would end at the zero byte. The 18 bytes are 12
    // of text (each Chinese character takes three), the zero and "ignor".
    serveRecognition(peer, std::string("你好 world\0ignored", 18));
    recordFor(3.0);
    EXPECT_EQ(eval("began"), "true");
    EXPECT_EQ(eval("stopped"), "true");
    EXPECT_EQ(eval("mgr:getRecrodDuration()"), "3");

    const std::string wav = *dir.read("voice/recording.wav");
    // 3 s at 8000 samples a second, one byte each, after the 44-byte header.
    EXPECT_EQ(wav.size(), 44u + 24000u) << "3 s of 8000 Hz 8-bit mono";
    EXPECT_EQ(wav.substr(44, 100), tone(4).substr(0, 100)) << "the microphone's samples";
    const std::string amr = *dir.read("voice/recording.amr");
    // A frame covers 20 ms, or 160 samples, so 24000 samples make 150 frames of 32 bytes after the
    // 6-byte magic.
    EXPECT_EQ(amr.size(), 6u + 150u * 32u) << "50 frames a second";
    EXPECT_EQ(amr.substr(0, 6), "#!AMR\n");

    upload(peer.url("/asr"), dir.file("voice/recording.amr"));
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(event(1, "name"), "success");
    EXPECT_EQ(event(1, "respData"), "你好 world") << "the answer up to its first zero byte";
    EXPECT_EQ(event(1, "url"), peer.url("/asr"));
    EXPECT_EQ(event(1, "main"), "true");

    const auto requests = peer.requests("POST");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, amr);
    EXPECT_EQ(requests[0].header("Content-Length"), std::to_string(amr.size()));
}

TEST_F(VoiceMgrTest, OnlyRecordingsOfThreeSecondsOrMoreAreConverted) {
    recordFor(2.9);
    EXPECT_EQ(eval("began"), "true");
    // False here means that no conversion took place; the recording itself was made and its WAV
    // file stays.
    EXPECT_EQ(eval("stopped"), "false");
    // The duration is a sum of clock steps printed as text, so a tiny rounding difference is
    // allowed.
    EXPECT_NEAR(std::stod(eval("mgr:getRecrodDuration()")), 2.9, 1e-6);
    EXPECT_TRUE(dir.exists("voice/recording.wav"));
    EXPECT_FALSE(dir.exists("voice/recording.amr"));

    EXPECT_EQ(eval("mgr:stopRecord()"), "false") << "stopping twice records nothing";
}

TEST_F(VoiceMgrTest, StopRecordReportsAConversionThatFailed) {
    ASSERT_TRUE(dir.makeFolder("voice/recording.amr"));  // the conversion cannot write its target
    recordFor(3.5);
    EXPECT_EQ(eval("began"), "true");
    EXPECT_EQ(eval("stopped"), "false");
}

TEST_F(VoiceMgrTest, ConversionsReportInTheirOwnSenses) {
    // One sample short of the 160 that fill a frame, so the output holds the magic and nothing
    // else.
    ASSERT_TRUE(dir.write("voice/short.wav", wav8(std::string(159, '\x80'))));
    // Exactly two frames of silence: 6 + 2 * 32 gives the 70 bytes expected below.
    ASSERT_TRUE(dir.write("voice/two.wav", wav8(std::string(320, '\x80'))));
    // The magic with no frame after it. Decoding it still writes one frame: 368 bytes are a
    // 48-byte header and 160 samples of two bytes.
    ASSERT_TRUE(dir.write("voice/magic.amr", "#!AMR\n"));
    ASSERT_TRUE(dir.write("voice/bogus.amr", "#!AMX\nxxxxxxxx"));

    EXPECT_EQ(eval("mgr:wav2amr('short.wav', 'short.amr')"), "true") << "true: nothing was encoded";
    EXPECT_EQ(dir.read("voice/short.amr"), "#!AMR\n");
    // The two directions answer in opposite senses: wav2amr says false when frames were written,
    // amr2wav says true. Scripts rely on both, so neither can be turned round alone.
    EXPECT_EQ(eval("mgr:wav2amr('two.wav', 'two.amr')"), "false");
    EXPECT_EQ(dir.read("voice/two.amr").value_or("").size(), 70u);
    EXPECT_EQ(eval("mgr:amr2wav('magic.amr', 'magic.wav')"), "true") << "true: a frame was decoded";
    EXPECT_EQ(dir.read("voice/magic.wav").value_or("").size(), 368u);
    EXPECT_EQ(eval("mgr:amr2wav('bogus.amr', 'bogus.wav')"), "false");
    EXPECT_FALSE(dir.exists("voice/bogus.wav"));
    // A missing input counts as nothing encoded, hence true.
    EXPECT_EQ(eval("mgr:wav2amr('absent.wav', 'absent.amr')"), "true");
}

TEST_F(VoiceMgrTest, UploadFailuresReachTheScript) {
    peer.addErrorPage("/busy", 503);
    serveRecognition(peer, "text");
    // Readable, so it is sent, but without the AMR magic the service answers 415.
    ASSERT_TRUE(dir.write("voice/not-amr.amr", "RIFF"));
    ASSERT_TRUE(dir.write("voice/ok.amr", "#!AMR\n"));
    struct Case {
        const char* name;
        std::string url;
        std::string file;
    };
    const Case cases[] = {
        {"server error", peer.url("/busy"), dir.file("voice/ok.amr")},
        {"refused by the service", peer.url("/asr"), dir.file("voice/not-amr.amr")},
        {"file missing", peer.url("/asr"), dir.file("voice/absent.amr")},
        {"path is a folder", peer.url("/asr"), dir.file("voice")},
        {"not http", "file://" + dir.file("voice/ok.amr"), dir.file("voice/ok.amr")},
    };
    // Counts events over all cases, since each one adds exactly one to the same list. It is also
    // the index of the newest event.
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        upload(c.url, c.file);
        ASSERT_TRUE(waitForEvents(++expected));
        EXPECT_EQ(event(expected, "name"), "fail");
        EXPECT_EQ(event(expected, "respData"), kFailText);
        EXPECT_EQ(event(expected, "url"), c.url);
        EXPECT_EQ(event(expected, "main"), "true");
    }
    EXPECT_EQ(peer.requestCount("POST"), 2u) << "unreadable files are never sent";

    upload(peer.url("/asr"), dir.file("voice/ok.amr"));
    ASSERT_TRUE(waitForEvents(++expected)) << "a failed upload frees the slot";
    EXPECT_EQ(event(expected, "name"), "success");
}

TEST_F(VoiceMgrTest, OneUploadAtATimeAndASilentServiceTimesOut) {
    VoiceTransferSettings settings = VoiceMgr::transferSettings();
    // The handler below is held at the gate for longer than this, so the timeout is what ends the
    // upload.
    settings.timeoutSeconds = 1;
    VoiceMgr::setTransferSettings(settings);
    peer.addHandler("/slow", [this](const HttpRequest&) {
        gate.wait();
        return HttpResponse{200, {}, "late"};
    });
    ASSERT_TRUE(dir.write("voice/ok.amr", "#!AMR\n"));

    upload(peer.url("/slow"), dir.file("voice/ok.amr"));
    // The second call must find the first one under way, and the peer having its request proves
    // that.
    ASSERT_TRUE(peer.waitForRequests(1, std::chrono::seconds(5)));
    // The query makes this address differ from the first, so the event's url tells which call was
    // answered.
    upload(peer.url("/slow?second"), dir.file("voice/ok.amr"));
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(event(1, "name"), "fail");
    EXPECT_EQ(event(1, "url"), peer.url("/slow"));
    EXPECT_EQ(peer.requestCount(), 1u) << "the second call was ignored";
}

TEST_F(VoiceMgrTest, DownloadsAVoiceFileUnderItsName) {
    // The magic and 100 frames of 32 bytes. The peer sends them as they are, and the file must
    // match byte for byte.
    const std::string bytes = "#!AMR\n" + std::string(3200, '\x3c');
    peer.addFile("/chat/17/ab.amr", bytes);
    download(peer.url("/chat/17/ab.amr"), dir.file("voice/"));
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(event(1, "name"), "success");
    EXPECT_EQ(event(1, "url"), peer.url("/chat/17/ab.amr"));
    EXPECT_EQ(event(1, "main"), "true");
    // The folder and file name of the address, 17 and ab.amr, are joined by an underscore, and
    // .amr is added even though the name already ends in it.
    EXPECT_EQ(dir.read("voice/17_ab.amr.amr"), bytes);
    EXPECT_EQ(entries(dir.file("voice")), (std::vector<std::string>{"17_ab.amr.amr"}));
    // Created like any other file of the process: mode 0666 less the umask (read without changing it).
    std::ifstream status("/proc/self/status");
    std::string line;
    // Used when the status file has no Umask line. The value found there is octal, hence the base
    // 8 below.
    mode_t mask = 022;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) mask = static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    struct stat info {};
    ASSERT_EQ(stat(dir.file("voice/17_ab.amr.amr").c_str(), &info), 0);
    // With a umask of 022 this is 0644. A download kept under a private mode such as 0600 would
    // fail here.
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST_F(VoiceMgrTest, AFailedDownloadLeavesNothingUnderTheVoiceName) {
    const std::string whole = "#!AMR\n" + std::string(2000, '\x11');
    peer.addErrorPage("/v/missing", 404);
    qz::test::FileOptions cut;
    // The peer closes after 300 of the 2006 bytes, so the client sees a body shorter than
    // announced.
    cut.closeAfterBodyBytes = 300;
    qz::test::FileOptions stalls;
    // The connection stays open but silent after 100 bytes, so only the one-second timeout set
    // below ends this download.
    stalls.stallAfterBodyBytes = 100;
    peer.addFile("/v/cut", whole, cut);
    // An empty body counts as a failure although the request itself succeeds.
    peer.addFile("/v/empty", "");
    peer.addFile("/v/stalls", whole, stalls);
    VoiceTransferSettings settings = VoiceMgr::transferSettings();
    settings.timeoutSeconds = 1;
    VoiceMgr::setTransferSettings(settings);

    const char* names[] = {"missing", "cut", "empty", "stalls"};
    int expected = 0;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string target = std::string("voice/v_") + name + ".amr";
        // Puts a file where the voice would go, so the test also shows that a failed download does
        // not overwrite or truncate what is there.
        ASSERT_TRUE(dir.write(target, "older copy"));
        download(peer.url(std::string("/v/") + name), dir.file("voice/"));
        ASSERT_TRUE(waitForEvents(++expected));
        EXPECT_EQ(event(expected, "name"), "fail");
        EXPECT_EQ(dir.read(target), "older copy") << "an older copy survives";
        // Each round adds one older copy to the folder, so the number of files equals the number
        // of rounds so far; a leftover partial file would make it larger.
        EXPECT_EQ(entries(dir.file("voice")).size(), size_t(expected)) << "no partial file is left";
    }
    peer.release();

    const std::size_t connections = peer.connectionsAccepted();
    // The address names the peer's own port, so any attempt to connect would raise the connection
    // count.
    download("ftp://127.0.0.1:" + std::to_string(peer.port()) + "/v/x", dir.file("voice/"));
    ASSERT_TRUE(waitForEvents(++expected));
    EXPECT_EQ(event(expected, "name"), "fail");
    EXPECT_EQ(peer.connectionsAccepted(), connections) << "only http and https are spoken";
    download(peer.url("/v/cut"), dir.file("nowhere/"));
    ASSERT_TRUE(waitForEvents(++expected));
    EXPECT_EQ(event(expected, "name"), "fail") << "a folder that does not exist";
}

TEST_F(VoiceMgrTest, OneDownloadAtATime) {
    qz::test::FileOptions slow;
    slow.stallAfterBodyBytes = 10;
    peer.addFile("/a/slow.amr", "#!AMR\n" + std::string(1000, 'x'), slow);
    peer.addFile("/a/other.amr", "#!AMR\n");
    download(peer.url("/a/slow.amr"), dir.file("voice/"));
    // Makes sure that the first download is in the middle of its body when the second is asked
    // for.
    ASSERT_TRUE(peer.waitForStalled(1, std::chrono::seconds(5)));
    download(peer.url("/a/other.amr"), dir.file("voice/"));
    // Lets the first download run to its end. The second was dropped, not queued, so no event,
    // file or request of its own follows.
    peer.release();
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(event(1, "url"), peer.url("/a/slow.amr"));
    EXPECT_EQ(event(1, "name"), "success");
    EXPECT_FALSE(dir.exists("voice/a_other.amr.amr"));
    EXPECT_EQ(peer.requestCount(), 1u);
}

TEST_F(VoiceMgrTest, TlsPeersAreVerified) {
    auto secure = HttpPeer::https();
    ASSERT_TRUE(secure->running()) << secure->error();
    secure->addFile("/s/voice.amr", "#!AMR\n");
    serveRecognition(*secure, "secure text");
    ASSERT_TRUE(dir.write("voice/ok.amr", "#!AMR\n"));

    // A download and an upload may run side by side, as each kind has its own slot. Their order of
    // arrival is open, so the check below compares only names that are equal.
    download(secure->url("/s/voice.amr"), dir.file("voice/"));
    upload(secure->url("/asr"), dir.file("voice/ok.amr"));
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(eval("events[1].name .. ' ' .. events[2].name"), "success success");
    EXPECT_TRUE(dir.exists("voice/s_voice.amr.amr"));

    VoiceMgr::setTransferSettings({});  // the system's authorities do not know the test's
    download(secure->url("/s/voice.amr"), dir.file("other/"));
    upload(secure->url("/asr"), dir.file("voice/ok.amr"));
    ASSERT_TRUE(waitForEvents(4));
    EXPECT_EQ(eval("events[3].name .. ' ' .. events[4].name"), "fail fail");
    // The count stays at the two accepted requests: the connection is given up during the
    // handshake, before any HTTP is sent.
    EXPECT_EQ(secure->requestCount(), 2u);
}

TEST_F(VoiceMgrTest, AWorkerThatCannotStartIsReportedAndFreesItsSlot) {
    peer.addFile("/w/voice.amr", "#!AMR\n");
    serveRecognition(peer, "ok");
    ASSERT_TRUE(dir.write("voice/ok.amr", "#!AMR\n"));
    // Both kinds must still call their handler with a fail event; otherwise the script would wait
    // for an answer that never comes.
    VoiceMgr::simulateWorkerStartFailure(true);
    download(peer.url("/w/voice.amr"), dir.file("voice/"));
    upload(peer.url("/asr"), dir.file("voice/ok.amr"));
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(eval("events[1].name .. ' ' .. events[2].name"), "fail fail");

    VoiceMgr::simulateWorkerStartFailure(false);
    // The same two requests succeed now, which they could not if the failed start had left either
    // slot taken.
    download(peer.url("/w/voice.amr"), dir.file("voice/"));
    upload(peer.url("/asr"), dir.file("voice/ok.amr"));
    ASSERT_TRUE(waitForEvents(4));
    EXPECT_EQ(eval("events[3].name .. ' ' .. events[4].name"), "success success");
}

TEST_F(VoiceMgrTest, ARequestLastsUntilItsHandlerHasReturned) {
    peer.addFile("/c/1.amr", "#!AMR\n");
    peer.addFile("/c/2.amr", "#!AMR\n");
    serveRecognition(peer, "text");
    ASSERT_TRUE(dir.write("voice/ok.amr", "#!AMR\n"));
    // The handlers below are written in Lua and start requests themselves, so the addresses are
    // set as globals here and not through upload() and download().
    setGlobal("SECOND", peer.url("/c/2.amr"));
    setGlobal("ASR", peer.url("/asr"));
    setGlobal("FILE", dir.file("voice/ok.amr"));
    setGlobal("URL", peer.url("/c/1.amr"));
    // Each handler starts another request of its own kind: still running, so ignored.
    ASSERT_TRUE(
        run("mgr:downVoice(URL, DIR, function(e)\n"
            "  record(e)\n"
            "  mgr:downVoice(SECOND, DIR, record)\n"
            "end)\n"
            "mgr:recognitionVoice(ASR, FILE, function(e)\n"
            "  record(e)\n"
            "  mgr:recognitionVoice(ASR, FILE, record)\n"
            "end)"));
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(eval("events[1].name .. ' ' .. events[2].name"), "success success");
    // One request of each kind reached the peer; those started inside the handlers did not.
    EXPECT_EQ(peer.requestCount(), 2u);
    EXPECT_FALSE(dir.exists("voice/c_2.amr.amr"));

    download(peer.url("/c/2.amr"), dir.file("voice/"));
    ASSERT_TRUE(waitForEvents(3)) << "the slot is free once the handler has returned";
    EXPECT_EQ(event(3, "url"), peer.url("/c/2.amr"));
    EXPECT_EQ(event(3, "name"), "success");
}

TEST(VoiceDownloadPath, FollowsTheLastTwoSegmentsOfTheUrl) {
    const struct {
        const char* url;
        const char* path;
    } cases[] = {
        {"http://h/chat/17/ab.amr", "/v/17_ab.amr.amr"},
        {"a/b", "/v/a_b.amr"},
        {"http://h/x.amr", "/v/h_x.amr.amr"},
        {"no-slash", "/v/_.amr"},
        {"http://h/../..", "/v/.._...amr"},  // no "/" ever reaches the name
    };
    for (const auto& c : cases) EXPECT_EQ(voiceDownloadPath("/v/", c.url), c.path) << c.url;
}

TEST_F(VoiceMgrTest, DeletingRemovesOnlyTheVoiceFilesOfTheFolder) {
    // The first four go: .amr, .WAV in capitals, and both forms of unfinished file. The others
    // stay: another kind of file, one in a subfolder, and two outside the folder, of which
    // voicee.amr would match if the folder were treated as a bare prefix.
    for (const char* name : {"voice/a.amr", "voice/b.WAV", "voice/c.amr.part123456", "voice/.voicepart-77-3",
                             "voice/notes.txt", "voice/sub/d.amr", "voicee.amr", "outside.amr"}) {
        ASSERT_TRUE(dir.write(name, "x"));
    }
    ASSERT_EQ(symlink(dir.file("outside.amr").c_str(), dir.file("voice/link.amr").c_str()), 0);

    // Without its trailing "/" the folder still means the folder, never its neighbours.
    setGlobal("BARE", dir.file("voice"));
    // eval takes an expression, so the two calls are wrapped in a function that is called on the
    // spot.
    EXPECT_EQ(eval("(function() mgr:prepar(BARE); return mgr:delAllVoiceFile() end)()"), "true");
    EXPECT_EQ(entries(dir.file("voice")), (std::vector<std::string>{"notes.txt", "sub"}));
    EXPECT_TRUE(dir.exists("voice/sub/d.amr"));
    EXPECT_TRUE(dir.exists("voicee.amr"));
    EXPECT_EQ(dir.read("outside.amr"), "x") << "a link goes, not what it points to";
    // The path is given back as it was set, without a slash added.
    EXPECT_EQ(eval("mgr:getVoiceDownPath()"), dir.file("voice"));
}

TEST_F(VoiceMgrTest, AFinishedInstanceDoesNothingUntilTheNextOne) {
    ASSERT_TRUE(dir.write("voice/kept.amr", "#!AMR\n"));
    // From here on the manager has no voice object, and the calls below must answer without one
    // and not crash.
    ASSERT_TRUE(run("mgr:finiInstance()"));
    EXPECT_EQ(eval("mgr:beginRecord()"), "false");
    EXPECT_EQ(eval("mgr:stopRecord()"), "false");
    EXPECT_EQ(eval("mgr:amr2wav('kept.amr', 'kept.wav')"), "false");
    EXPECT_EQ(eval("mgr:wav2amr('kept.wav', 'kept2.amr')"), "false");
    EXPECT_EQ(eval("mgr:getRecrodDuration()"), "0");
    // The answer is true although nothing is deleted, as the next line shows, so true does not
    // prove that files have gone.
    EXPECT_EQ(eval("mgr:delAllVoiceFile()"), "true");
    EXPECT_TRUE(dir.exists("voice/kept.amr"));
    EXPECT_EQ(eval("mgr:getVoiceRecordPath()"), "");
    // The download folder outlives the voice object, while the recording path is gone with it.
    EXPECT_EQ(eval("mgr:getVoiceDownPath()"), dir.file("voice/"));

    ASSERT_TRUE(run("mgr:initInstance()"));
    EXPECT_EQ(eval("mgr:beginRecord()"), "false") << "a new voice object has no recorder until prepared";
    ASSERT_TRUE(run("mgr:prepar(DIR)"));
    recordFor(3);
    EXPECT_EQ(eval("stopped"), "true");
}

TEST_F(VoiceMgrTest, TheRecorderFollowsAChangedFolder) {
    ASSERT_TRUE(dir.makeFolder("second"));
    recordFor(3);
    setGlobal("SECOND", dir.file("second/"));
    ASSERT_TRUE(run("mgr:prepar(SECOND)"));
    // A different length from the first, so that the sizes tell the two recordings apart: 4 s are
    // 32000 samples and 200 frames.
    recordFor(4);
    EXPECT_EQ(eval("stopped"), "true");
    EXPECT_EQ(dir.read("voice/recording.wav").value_or("").size(), 44u + 24000u)
        << "the first recording stays";
    EXPECT_EQ(dir.read("second/recording.wav").value_or("").size(), 44u + 32000u);
    EXPECT_EQ(dir.read("second/recording.amr").value_or("").size(), 6u + 200u * 32u);
}

// A folder prepared while recording applies from the next recording: the running one, its length and its
// conversion all stay in the folder where it started.
TEST_F(VoiceMgrTest, ARecordingInProgressFinishesInTheFolderItStartedIn) {
    ASSERT_TRUE(dir.makeFolder("second"));
    setGlobal("SECOND", dir.file("second/"));
    ASSERT_TRUE(run("began = mgr:beginRecord()"));
    NSRunLoop::mainRunLoop().advance(3.0);
    // The new folder is set 3 s into a recording that lasts 4.5 s, so both parts must end up in
    // one file: 4.5 * 8000 is 36000 samples, or 225 frames.
    ASSERT_TRUE(run("mgr:prepar(SECOND)"));
    NSRunLoop::mainRunLoop().advance(1.5);
    ASSERT_TRUE(run("stopped = mgr:stopRecord()"));
    EXPECT_EQ(eval("began"), "true");
    EXPECT_EQ(eval("stopped"), "true");
    EXPECT_EQ(eval("mgr:getRecrodDuration()"), "4.5");
    EXPECT_EQ(dir.read("voice/recording.wav").value_or("").size(), 44u + 36000u) << "all 4.5 s were kept";
    EXPECT_EQ(dir.read("voice/recording.amr").value_or("").size(), 6u + 225u * 32u);
    EXPECT_EQ(entries(dir.file("second")), std::vector<std::string>{});
    // Downloads move to the new folder at once; only the running recording holds on to the old
    // one.
    EXPECT_EQ(eval("mgr:getVoiceDownPath()"), dir.file("second/"));

    recordFor(3);
    EXPECT_EQ(eval("stopped"), "true");
    EXPECT_EQ(dir.read("second/recording.wav").value_or("").size(), 44u + 24000u)
        << "the next recording is in the new folder";
    EXPECT_EQ(dir.read("second/recording.amr").value_or("").size(), 6u + 150u * 32u);
    EXPECT_EQ(dir.read("voice/recording.wav").value_or("").size(), 44u + 36000u);
}

// Names as long as the file system allows (255 bytes) convert and download: the files being written carry
// short names of their own until they are complete.
TEST_F(VoiceMgrTest, VoiceNamesOfTheLongestLengthConvertAndDownload) {
    // 251 letters and a 4-byte ending make 255. Adding even one character for a temporary name
    // would exceed the limit.
    const std::string wav = std::string(251, 'w') + ".wav";
    const std::string amr = std::string(251, 'a') + ".amr";
    const std::string back = std::string(251, 'b') + ".wav";
    // 0.2 s are 1600 samples, or 10 frames: 320 bytes of AMR after the magic, and 3200 bytes when
    // decoded to two-byte samples.
    ASSERT_TRUE(dir.write("voice/" + wav, wav8(tone(0.2))));
    setGlobal("WAV", wav);
    setGlobal("AMR", amr);
    setGlobal("BACK", back);
    EXPECT_EQ(eval("mgr:wav2amr(WAV, AMR)"), "false") << "false: frames were written";
    EXPECT_EQ(dir.read("voice/" + amr).value_or("").size(), 6u + 10u * 32u);
    EXPECT_EQ(eval("mgr:amr2wav(AMR, BACK)"), "true");
    EXPECT_EQ(dir.read("voice/" + back).value_or("").size(), 48u + 10u * 320u);

    const std::string last = std::string(248, 'd');  // the voice name: "s_" + last + ".amr", 254 bytes
    peer.addFile("/s/" + last, "#!AMR\n");
    download(peer.url("/s/" + last), dir.file("voice/"));
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(event(1, "name"), "success");
    EXPECT_EQ(dir.read("voice/s_" + last + ".amr"), "#!AMR\n");
    // The source WAV, the AMR, the WAV decoded from it and the download.
    EXPECT_EQ(entries(dir.file("voice")).size(), 4u) << "nothing left beside the voice files";
}

// An answer cut off half-way, though its status was 200, is a failure and logged as one.
TEST_F(VoiceMgrTest, ACutRecognitionAnswerIsLoggedAsAFailure) {
    VoiceTransferSettings settings = VoiceMgr::transferSettings();
    settings.timeoutSeconds = 1;
    VoiceMgr::setTransferSettings(settings);
    peer.addHandler("/cut", [](const HttpRequest&) {
        // Announces 100 bytes but sends 15, so the body stays incomplete whatever the status says.
        return HttpResponse{200, {{"Content-Length", "100"}}, "the first words"};
    });
    ASSERT_TRUE(dir.write("voice/ok.amr", "#!AMR\n"));
    upload(peer.url("/cut"), dir.file("voice/ok.amr"));
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(event(1, "name"), "fail");
    EXPECT_EQ(event(1, "respData"), kFailText);
    // The log uses its line for a status other than 200 here too, although the status was 200.
    EXPECT_TRUE(logged("返回码不为200"));
}

TEST_F(VoiceMgrTest, AnAudioSessionThatFailsStopsRecording) {
    setGlobal("OTHER", dir.file("other/"));
    ASSERT_TRUE(dir.makeFolder("other"));
    AVAudioSession::sharedInstance()->reset();
    // Set before prepar, because the session's error is expected in the log right after that call.
    AVAudioSession::sharedInstance()->simulateSetCategoryError("category refused");
    ASSERT_TRUE(run("mgr:prepar(OTHER)"));
    EXPECT_TRUE(logged("audioSession: ")) << "the session's error is logged";
    EXPECT_TRUE(logged("category refused"));
    // prepar itself raises no script error; the refusal shows here, as an answer of false and a
    // line in the log.
    EXPECT_EQ(eval("mgr:beginRecord()"), "false");
    EXPECT_TRUE(logged("=========录音失败"));
}

TEST_F(VoiceMgrTest, ScriptArgumentsAreChecked) {
    // Each call has a wrong number or type of arguments, or a wrong self, and must raise a Lua
    // error that names the function. Calling with a dot passes self by hand: nil in one case,
    // nothing at all in the other.
    const struct {
        const char* code;
        const char* error;
    } cases[] = {
        {"mgr:prepar()", "error in function 'prepar'"},
        {"mgr:wav2amr('a')", "error in function 'wav2amr'"},
        {"mgr:recognitionVoice('u', 'p', 'not a function')", "error in function 'recognitionVoice'"},
        {"mgr:downVoice('u', 'f')", "error in function 'downVoice'"},
        {"mgr:beginRecord(1)", "error in function 'beginRecord'"},
        {"VoiceMgr.stopRecord(nil)", "invalid 'self' in function 'stopRecord'"},
        {"VoiceMgr.getInstance()", "error in function 'getInstance'"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(runError(c.code).find(c.error), std::string::npos) << c.code << ": " << runError(c.code);
    }
    // The downVoice call without a handler was turned down before it could start a transfer or
    // take the slot.
    EXPECT_FALSE(VoiceMgr::getInstance()->isDownloading());
}

}  // namespace
