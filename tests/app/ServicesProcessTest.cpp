// The native services as a game script drives them inside the real qzhost process, each against a real
// loopback peer run by this test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "sources/MsgEncodeHelper.h"
#include "tests/support/FramePeer.h"
#include "tests/support/HostProcess.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipBuilder.h"

using qz::test::buildProgram;
using qz::test::contains;
using qz::test::FramePeer;
using qz::test::HttpPeer;
using qz::test::HttpRequest;
using qz::test::HttpResponse;
using qz::test::ProcessResult;
using qz::test::runProcess;
using qz::test::TempDir;
using qz::test::ZipBuilder;

namespace {

using Globals = std::vector<std::pair<std::string, std::string>>;

// Every script starts with these: `say` prints and flushes, so the test sees the line at once.
constexpr const char* kPrelude = R"(
function say(text)
    print(text)
    io.stdout:flush()
end
)";

// A host with `work`/bundle as its bundle, `work`/home as its home and `body` as the start-up script, run
// with the given string globals set first.
class HostRun {
  public:
    explicit HostRun(const char* prefix) : work_(prefix) {}

    // The path ends in a slash when `relative` is empty or ends in one. The scripts rely on that,
    // since they join file names straight onto it, as in VOICE .. 'speech.amr'.
    std::string home(const std::string& relative = "") const { return work_.file("home/" + relative); }
    const TempDir& work() const { return work_; }

    // Prelude, globals and body are joined into one main.lua, in that order, so the body can use
    // both from its first line.
    ProcessResult run(const Globals& globals, const std::string& body, double bound = 30) const {
        std::string script = kPrelude;
        for (const auto& [name, value] : globals) {
            // A port of 8123 becomes PORT = [==[8123]==]. The long brackets need no escaping for
            // quotes or backslashes, but a value must not contain ]==], and Lua drops a newline at
            // its very start. Every global is a string, which is why a script calls
            // tonumber(PORT).
            script += name + " = [==[" + value + "]==]\n";
        }
        script += body;
        // When the script can't be written the host is not started and a default result is
        // returned.
        if (!work_.write("bundle/scripts/main.lua", script)) return {};
        return runProcess(buildProgram("qzhost"), {"--bundle", work_.file("bundle"), "--home", home()},
                          bound);
    }

  private:
    // The folder belongs to the object, so a test can add files before run() and read what the
    // host left after it.
    TempDir work_;
};

// Whether each of `lines` is a whole line of `text`, in this order; the host's own log lines may come
// between.
bool inOrder(const std::string& text, const std::vector<std::string>& lines) {
    // `next` is the index of the line still waited for, and the text is walked once. With
    // {"succeed 1", "succeed 2"} and the text "succeed 1\nlog\nsucceed 2\n" it goes 0, 1, 1, 2 and
    // the answer is true. A line listed twice must occur twice, and an empty list is true.
    std::size_t next = 0;
    std::size_t begin = 0;
    while (next < lines.size() && begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        // A last line without a newline still counts; `begin` then passes the end of the text and
        // the loop stops.
        if (end == std::string::npos) end = text.size();
        // The whole line is compared, so "status 2" does not match "status 20".
        if (text.compare(begin, end - begin, lines[next]) == 0) ++next;
        begin = end + 1;
    }
    return next == lines.size();
}

// The script ended the process itself (os.exit(0)), and under a sanitizer build the host reported nothing.
void expectCleanExit(const ProcessResult& result) {
    EXPECT_FALSE(result.timedOut) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    for (const char* report : {"ThreadSanitizer", "AddressSanitizer", "LeakSanitizer", "runtime error:"}) {
        EXPECT_FALSE(contains(result.output, report)) << result.output;
    }
}

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // The bytes must be unsigned: with a signed char, a byte of 0x80 or more would give a negative
    // index into `digits`. 0xAF becomes "af", in the same lower case as the script's %02x.
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Gives the low `bytes` bytes of `v`, lowest first, as WAV headers need them: le(8000, 4) is
// 0x1F40 and gives 40 1F 00 00. `bytes` must not exceed 4, since shifting a 32-bit value by 32 is
// undefined.
std::string le(uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
    return out;
}

// One second of a tone as an 8000 Hz mono 8-bit WAV, what the recorder writes.
std::string toneWav() {
    // 8-bit WAV samples are unsigned with silence at 128, so an amplitude of 100 keeps them
    // between 28 and 228.
    std::string data;
    for (int i = 0; i < 8000; ++i)
        data.push_back(char(128 + int(100 * std::sin(2 * M_PI * 440 * i / 8000.0))));
    // The header is 44 bytes long. The RIFF size leaves out its own first 8, hence 36 plus the
    // data, here 8036. The format fields are PCM, one channel, 8000 samples and 8000 bytes a
    // second, one byte a sample and 8 bits.
    return "RIFF" + le(uint32_t(36 + data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(8000, 4) + le(8000, 4) + le(1, 2) + le(8, 2) + "data" + le(uint32_t(data.size()), 4) + data;
}

}  // namespace

TEST(ServicesProcess, ServerLinkEchoesAFrameAndClosesOnDisconnect) {
    FramePeer peer;
    ASSERT_TRUE(peer.listening());
    HostRun host("svc-tcp");
    const std::string body = "a message body of some length";
    // The handler drives the whole exchange: code 0 sends one message, its echo comes back named
    // 'success' and triggers disconnect, and code 3 ends the process. If any step fails to arrive,
    // nothing calls os.exit and the run lasts until its time bound.
    auto result = host.run({{"PORT", std::to_string(peer.port())}, {"BODY", body}}, R"(
local scrambled = MsgEncodeHelper:decode(BODY, #BODY)
local hexed = scrambled:gsub('.', function(c) return string.format('%02x', c:byte()) end)
say('scrambled=' .. hexed)
say('roundtrip=' .. tostring(MsgEncodeHelper:decode(scrambled, #scrambled) == BODY))
local tcp = TcpHelper:newTcp()
local sent = false
tcp:connectServer(function(t)
    if t.name == 'success' then
        say(string.format('echo %d %d %d [%s]', t.type, t.nid, t.pid, t.data))
        tcp:disconnect()
        return
    end
    say('status ' .. t.code)
    if t.code == 0 and not sent then
        sent = true
        say('sent=' .. tcp:sentMsg(7, 11, 22, 'ping from the host'))
    elseif t.code == 3 then
        os.exit(0)
    end
end, '127.0.0.1', tonumber(PORT))
)");
    expectCleanExit(result);
    // The process scrambles as the library does, and unscrambling gives the body back.
    EXPECT_TRUE(
        contains(result.output, "scrambled=" + hex(MsgEncodeHelper::decode(body, int(body.size()))) + "\n"))
        << result.output;
    EXPECT_TRUE(contains(result.output, "roundtrip=true\n")) << result.output;
    // Connecting, connected, the echo with its header fields, then closed.
    EXPECT_TRUE(inOrder(result.output,
                        {"status 2", "status 0", "sent=1", "echo 7 22 11 [ping from the host]", "status 3"}))
        << result.output;
    const auto frames = peer.frames();
    // Must hold before the frame is indexed. The script's `sent` flag allows a single message, so
    // a second frame would mean the host repeated it.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].type, 7);
    // sentMsg takes 11 before 22, and they arrive as pid and nid in that order. The echo line
    // prints nid first, so it reads "22 11".
    EXPECT_EQ(frames[0].nid, 22);
    EXPECT_EQ(frames[0].pid, 11);
    EXPECT_EQ(frames[0].body, "ping from the host");
}

TEST(ServicesProcess, PackageDownloadUnpacksIntoDocumentsAndItsModuleTakesPrecedence) {
    HttpPeer peer;
    ASSERT_TRUE(peer.running()) << peer.error();
    peer.addFile(
        "/pkg/update.zip",
        ZipBuilder().file("a/b/c.png", "png bytes").file("pkgmod.lua", "return 'from package'").bytes());
    HostRun host("svc-pkg");
    // The bundle ships a module of the same name; the package's must win once its folder leads.
    ASSERT_TRUE(host.work().write("bundle/pkgmod.lua", "return 'from bundle'"));
    ASSERT_TRUE(host.work().write("bundle/scripts/pkgmod.lua", "return 'from bundle scripts'"));
    // package.loaders[2] is Lua's file searcher: it returns a function when it finds the module
    // and a message otherwise. Calling it directly leaves package.loaded untouched, so the later
    // require searches again and can find the package's file. Progress events are skipped by their
    // 11-character prefix, and an event other than 'uncompress' or 'success' ends the process with
    // status 1.
    auto result = host.run({{"URL", peer.url("/pkg/update.zip")}, {"STORE", host.home("Documents/")}}, R"(
-- What the file search paths resolve before the download, without loading it for good.
local before = package.loaders[2]('pkgmod')
say('before=' .. tostring(type(before) == 'function' and before()))
local dl = AsynDownload:new(URL, STORE)
dl:registerScriptHandler(function(e)
    if e:sub(1, 11) == 'onDownLoad_' then return end
    say('event ' .. e)
    if e == 'success' then
        local ok, value = pcall(require, 'pkgmod')
        say('require=' .. tostring(value))
        os.exit(ok and 0 or 1)
    elseif e ~= 'uncompress' then
        os.exit(1)
    end
end)
say('started=' .. tostring(dl:startDownLoad()))
)");
    expectCleanExit(result);
    EXPECT_TRUE(contains(result.output, "started=true\n")) << result.output;
    // The first line also fixes the order within the bundle: its root is searched ahead of its
    // scripts folder.
    EXPECT_TRUE(inOrder(result.output,
                        {"before=from bundle", "event uncompress", "event success", "require=from package"}))
        << result.output;
    // The archive holds only the nested path, so the folders a and b were made while unpacking.
    EXPECT_EQ(TempDir::readFile(host.home("Documents/a/b/c.png")), "png bytes");
    EXPECT_EQ(TempDir::readFile(host.home("Documents/pkgmod.lua")), "return 'from package'");
    EXPECT_FALSE(TempDir::readFile(host.home("Documents/update.zip"))) << "the archive goes once unpacked";
    EXPECT_EQ(peer.requestCount("GET"), 1u);
}

TEST(ServicesProcess, BatchDownloadWritesThreeFilesUnderMurloDl) {
    HttpPeer peer;
    ASSERT_TRUE(peer.running()) << peer.error();
    const std::string big(150 * 1024, 'x');
    peer.addFile("/f/a.bin", big);
    peer.addFile("/f/b.txt", "ten bytes!");
    peer.addFile("/f/c.bin", std::string(3000, '\x7f'));
    HostRun host("svc-dl");
    // All three files are queued before startDownload. Events other than 'succeed' are ignored, so
    // a failed file shows up as a run that reaches its time bound.
    auto result = host.run({{"BASE", peer.url("/f/")}}, R"(
local mgr = DownloadMgr:shared()
local count = 0
mgr:registerScriptHandler(function(e)
    if e ~= 'succeed' then return end
    count = count + 1
    say('succeed ' .. count)
    if count == 3 then
        say('root=' .. mgr:getDownloadeDir())
        os.exit(0)
    end
end)
for _, name in ipairs({ 'a.bin', 'b.txt', 'c.bin' }) do
    mgr:addDownloadFileName(BASE .. name, '', name)
end
mgr:startDownload()
)");
    expectCleanExit(result);
    // The script prints a counter, not file names, so the test doesn't depend on which download
    // finishes first.
    EXPECT_TRUE(inOrder(result.output, {"succeed 1", "succeed 2", "succeed 3"})) << result.output;
    EXPECT_TRUE(contains(result.output, "root=" + host.home("Documents/murloDL/") + "\n")) << result.output;
    EXPECT_EQ(TempDir::readFile(host.home("Documents/murloDL/a.bin")), big);
    EXPECT_EQ(TempDir::readFile(host.home("Documents/murloDL/b.txt")), "ten bytes!");
    EXPECT_EQ(TempDir::readFile(host.home("Documents/murloDL/c.bin")), std::string(3000, '\x7f'));
}

TEST(ServicesProcess, VoiceUploadOfAConvertedRecordingGetsTheRecognitionText) {
    HttpPeer peer;
    ASSERT_TRUE(peer.running()) << peer.error();
    // The recognition service answers only AMR bodies of its content type.
    peer.addHandler("/asr", [](const HttpRequest& r) {
        // A wrong method, content type or file signature gets status 415, so receiving the
        // recognition text proves that all three were right.
        if (r.method != "POST" || r.header("Content-Type") != "audio/amr; rate=8000" ||
            r.body.compare(0, 6, "#!AMR\n") != 0) {
            return HttpResponse{415, {}, "not amr"};
        }
        return HttpResponse{200, {}, "你好 world"};
    });
    HostRun host("svc-voice");
    ASSERT_TRUE(host.work().write("home/Documents/voice/speech.wav", toneWav()));
    // The upload follows wav2amr directly, without waiting for an event, so the script relies on
    // the AMR file being complete when that call returns.
    auto result = host.run({{"URL", peer.url("/asr")}, {"VOICE", host.home("Documents/voice/")}}, R"(
local mgr = VoiceMgr:getInstance()
mgr:initInstance()
mgr:prepar(VOICE)
mgr:wav2amr('speech.wav', 'speech.amr')
mgr:recognitionVoice(URL, VOICE .. 'speech.amr', function(t)
    say('voice ' .. t.name .. ' [' .. t.respData .. '] ' .. t.url)
    os.exit(0)
end)
)");
    expectCleanExit(result);
    EXPECT_TRUE(contains(result.output, "voice success [你好 world] " + peer.url("/asr") + "\n"))
        << result.output;
    const auto amr = TempDir::readFile(host.home("Documents/voice/speech.amr"));
    ASSERT_TRUE(amr);
    // 8000 samples at 160 a frame give 50 frames of 32 bytes. With the 6 bytes of "#!AMR\n" in
    // front that is 1606 bytes.
    EXPECT_EQ(amr->size(), 6u + 50u * 32u) << "one second is 50 frames";
    const auto posts = peer.requests("POST");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, *amr);
}

TEST(ServicesProcess, RecordingPlaysBackTheSampleNamedByTheEnvironment) {
    HostRun host("svc-record");
    // Four seconds of tone, so the three-second recording that follows is converted.
    std::string tone = toneWav();
    // Skipping the 44 header bytes leaves the bare samples, 4 * 8000 = 32000 of them.
    const std::string samples = tone.substr(44) + tone.substr(44) + tone.substr(44) + tone.substr(44);
    // Only the two size fields differ from the one-second file. Bytes 8 to 39, from "WAVE" through
    // the "data" tag, are reused, and the new RIFF size is 36 + 32000 = 32036.
    const std::string wav = "RIFF" + le(uint32_t(36 + samples.size()), 4) + tone.substr(8, 32) +
                            le(uint32_t(samples.size()), 4) + samples;
    ASSERT_TRUE(host.work().write("sample.wav", wav));
    ASSERT_TRUE(host.work().makeFolder("home/Documents/voice"));
    // Must be set before the host starts, as the child takes its environment at launch. It is
    // unset after the run so that later tests don't get the sample.
    ASSERT_EQ(setenv("QZ_VOICE_SAMPLE", host.work().file("sample.wav").c_str(), 1), 0);
    // The recording is stopped by a timer after 3.2 seconds, leaving a margin over the three
    // seconds checked below.
    auto result = host.run({{"VOICE", host.home("Documents/voice/")}}, R"(
local mgr = VoiceMgr:getInstance()
mgr:initInstance()
mgr:prepar(VOICE)
say('recording ' .. tostring(mgr:beginRecord()))
local scheduler = CCDirector:sharedDirector():getScheduler()
local entry
entry = scheduler:scheduleScriptFunc(function()
    scheduler:unscheduleScriptEntry(entry)
    say('stopped ' .. tostring(mgr:stopRecord()))
    os.exit(0)
end, 3.2, false)
)");
    unsetenv("QZ_VOICE_SAMPLE");
    expectCleanExit(result);
    EXPECT_TRUE(contains(result.output, "recording true\n")) << result.output;
    EXPECT_TRUE(contains(result.output, "stopped true\n")) << result.output;
    const auto recording = TempDir::readFile(host.home("Documents/voice/recording.wav"));
    ASSERT_TRUE(recording);
    // More than 24044 bytes, meaning over three seconds at one byte a sample. It also guarantees
    // that the comparison below has its 800 bytes, a tenth of a second.
    ASSERT_GT(recording->size(), 44u + 3 * 8000u);
    // The recording holds the sample's tone, not silence.
    EXPECT_EQ(recording->substr(44, 800), samples.substr(0, 800));
    const auto amr = TempDir::readFile(host.home("Documents/voice/recording.amr"));
    ASSERT_TRUE(amr);
    // A loose lower bound: 100 frames are two seconds, while three seconds would give about 150,
    // so the exact stopping time doesn't matter.
    EXPECT_GT(amr->size(), 6u + 100u * 32u);
}

TEST(ServicesProcess, StoreRefusesABadIdentifierAndReportsAFailedBuy) {
    HostRun host("svc-iap");
    // The store stand-in knows no products in this process, so a buy reaches it and fails as invalid.
    auto result = host.run({}, R"(
local iap = IapReceiptController:Shared()
iap:registerScriptHandler(function(t)
    say('iap ' .. tostring(t.dataType) .. ' ' .. tostring(t.Data))
    os.exit(0)
end)
local ok, err = pcall(function() iap:buyIapItem('gold\255') end)
say('bad ' .. tostring(ok) .. ' ' .. tostring(err))
iap:buyIapItem('com.example.gold')
say('asked')
)");
    expectCleanExit(result);
    EXPECT_TRUE(contains(result.output, "bad false ")) << result.output;
    EXPECT_TRUE(contains(result.output,
                         "invalid product identifier in function 'buyIapItem': not valid UTF-8 text\n"))
        << result.output;
    const auto alert = result.output.find("购买失败,购买产品无效!");
    const auto answer = result.output.find("iap buyResult true\n");
    ASSERT_NE(alert, std::string::npos) << result.output;
    ASSERT_NE(answer, std::string::npos) << result.output;
    // The handler calls os.exit, so a store that answered inside buyIapItem would end the process
    // before "asked" was printed.
    EXPECT_LT(result.output.find("asked\n"), alert) << "the store answers on a later pass";
    EXPECT_LT(alert, answer);
}
