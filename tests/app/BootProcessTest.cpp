// The real qzhost process on real bundles made by the real packer.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/HostProcess.h"
#include "tests/support/TempDir.h"

using qz::test::buildProgram;
using qz::test::runProcess;
using qz::test::TempDir;

namespace {

// Reduces a packer run to success or failure. The packer's output is dropped, so a caller learns
// only that the exit code was not 0.
bool pack(const std::vector<std::string>& args) {
    return runProcess(buildProgram("tools/qzpack"), args, 30).exitCode == 0;
}

// A bundle in `bundleDir` with `mainSource` as its start-up script and one framework module "fw.answer".
struct Packaging {
    const char* name;
    // Sends main.lua through the packer's encipher command when true; otherwise the source is
    // written to the bundle unchanged.
    bool tagMain;
    // Appended after the source folder and the target path of the archive command.
    std::vector<std::string> archiveOptions;
};

// Keeps the sources under src in the work folder, outside the bundle, so the host can find them
// only in packaged form. A failed ASSERT leaves just this helper, and the calling test then goes
// on with an incomplete bundle.
void makeBundle(const TempDir& work, const std::string& bundleDir, const std::string& mainSource,
                const Packaging& packaging) {
    ASSERT_TRUE(work.write("src/main.lua", mainSource));
    // The archive is made from src/fw, so the path inside it is fw/answer.lua, which becomes the
    // module name fw.answer.
    ASSERT_TRUE(work.write("src/fw/fw/answer.lua", "return { value = 42 }\n"));
    // An empty module must not be registered: the boot probe expects no preload entry for
    // fw.empty.
    ASSERT_TRUE(work.write("src/fw/fw/empty.lua", ""));
    const std::string main = bundleDir + "/scripts/main.lua";
    if (packaging.tagMain) {
        ASSERT_TRUE(pack({"encipher", work.file("src/main.lua"), main}));
    } else {
        ASSERT_TRUE(TempDir::writeFile(main, mainSource));
    }
    std::vector<std::string> args{"archive", work.file("src/fw"), bundleDir + "/res/framework_precompiled.zip"};
    args.insert(args.end(), packaging.archiveOptions.begin(), packaging.archiveOptions.end());
    ASSERT_TRUE(pack(args));
}

// Extra arguments follow the bundle and home options. The callback receives the process id along
// with the output, which lets a test send signals once the script has reported a certain point.
qz::test::ProcessResult runHost(const std::string& bundle, const std::string& home,
                                const std::vector<std::string>& extra = {}, double bound = 30,
                                const std::function<void(int, const std::string&)>& onOutput = {}) {
    std::vector<std::string> args{"--bundle", bundle, "--home", home};
    args.insert(args.end(), extra.begin(), extra.end());
    return runProcess(buildProgram("qzhost"), args, bound, onOutput);
}

// Exit code 7 differs from the host's normal end (0) and its usage error (2), so seeing it proves
// that the script ran to its last line. The preload entries are printed before require is called,
// so they show what the boot itself registered.
const char* kBootProbe = R"(
print("startup=" .. __LUA_STARTUP_FILE__)
print("path=" .. package.path)
print("preload=" .. tostring(package.preload["fw.answer"] ~= nil) .. "," .. tostring(package.preload["fw.empty"] ~= nil))
print("answer=" .. require("fw.answer").value)
os.exit(7)
)";

}  // namespace

TEST(BootProcess, EveryPackagingFormBootsTheStartupScriptAndTheFramework) {
    // The forms of the start-up script and of the archive vary separately. The last row pairs a
    // plain script with an archive whose entries are tagged and which is then enciphered whole, so
    // neither form may depend on the other.
    const Packaging forms[] = {
        {"plain", false, {}},
        {"tagged main, tagged entries", true, {"--tag-entries"}},
        {"archive enciphered whole", true, {"--encipher-whole"}},
        {"both", false, {"--tag-entries", "--encipher-whole"}},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        TempDir work;
        const std::string bundle = work.file("bundle");
        ASSERT_TRUE(work.makeFolder("bundle/scripts"));
        makeBundle(work, bundle, kBootProbe, form);
        auto result = runHost(bundle, work.file("home"));
        EXPECT_EQ(result.exitCode, 7) << result.output;
        EXPECT_NE(result.output.find("startup=" + bundle + "/scripts/main.lua\n"), std::string::npos) << result.output;
        // The leading semicolon shows that the two patterns are added after existing entries, and
        // the line end shows that nothing follows them. The scripts folder is searched before its
        // parent.
        EXPECT_NE(result.output.find(";" + bundle + "/scripts/?.lua;" + bundle + "/?.lua\n"), std::string::npos)
            << result.output;
        // true for the module with content, false for the empty one.
        EXPECT_NE(result.output.find("preload=true,false"), std::string::npos) << result.output;
        EXPECT_NE(result.output.find("answer=42"), std::string::npos) << result.output;
    }
}

TEST(BootProcess, QuotesInTheStartupPathCannotChangeWhatRuns) {
    TempDir work;
    // If the path were pasted into Lua source between quotes, its own quote and bracket would end
    // the string and run os.exit(99). The probe's code 7 shows that the path is handled as plain
    // data.
    const std::string bundle = work.file("we\"ird\"); os.exit(99) --");
    ASSERT_TRUE(work.makeFolder("we\"ird\"); os.exit(99) --/scripts"));
    makeBundle(work, bundle, kBootProbe, {"plain", false, {}});
    auto result = runHost(bundle, work.file("home"));
    EXPECT_EQ(result.exitCode, 7) << result.output;
    EXPECT_NE(result.output.find("startup=" + bundle + "/scripts/main.lua\n"), std::string::npos) << result.output;
}

TEST(BootProcess, ABadStartupScriptLeavesTheEngineRunning) {
    struct Case {
        const char* name;
        std::string mainBytes;  // empty: no start-up script at all
        const char* expectInOutput;
    };
    const Case cases[] = {
        {"missing", "", "no start-up script"},
        {"does not decipher", std::string("qe") + "\x01\x02\x03\x04\x05\x06\x07\x08", "main.lua"},
        {"raises", "error('boom at start-up')", "boom at start-up"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work;
        ASSERT_TRUE(work.makeFolder("bundle/scripts"));
        // The first row creates no file at all, which is a different case from an empty start-up
        // script.
        if (!c.mainBytes.empty()) {
            ASSERT_TRUE(work.write("bundle/scripts/main.lua", c.mainBytes));
        }
        // None of these scripts ends the process itself, so the run needs a time limit. Exit code
        // 0 then means that the engine kept going until that limit despite the error.
        auto result = runHost(work.file("bundle"), work.file("home"), {"--seconds", "0.5"});
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_NE(result.output.find(c.expectInOutput), std::string::npos) << result.output;
    }
}

TEST(BootProcess, BackgroundAndForegroundReachScriptObservers) {
    TempDir work;
    // The flushes are needed because output to a pipe is buffered: without them the test would not
    // see "ready" in time and would never send the first signal.
    ASSERT_TRUE(work.write("bundle/scripts/main.lua", R"(
local center = CCNotificationCenter:sharedNotificationCenter()
local target = CCNode:create()
target:retain()
center:registerScriptObserver(target, function(name)
    print("event=" .. name)
    io.stdout:flush()
end, "APP_ENTER_BACKGROUND_EVENT")
center:registerScriptObserver(target, function(name)
    print("event=" .. name)
    os.exit(0)
end, "APP_ENTER_FOREGROUND_EVENT")
print("ready")
io.stdout:flush()
)"));
    // The callback can run again with the same text still in the output, so these flags make sure
    // that each signal is sent once.
    bool sentBackground = false, sentForeground = false;
    auto result = runHost(work.file("bundle"), work.file("home"), {}, 30, [&](int pid, const std::string& out) {
        if (!sentBackground && out.find("ready\n") != std::string::npos) {
            sentBackground = true;
            // Sent only after "ready", when both observers are registered; an earlier event would
            // reach no one.
            kill(pid, SIGUSR1);
        }
        if (!sentForeground && out.find("event=APP_ENTER_BACKGROUND_EVENT\n") != std::string::npos) {
            sentForeground = true;
            // Waits for the background line, so the two events cannot overlap. The script's
            // foreground observer then ends the process with 0.
            kill(pid, SIGUSR2);
        }
    });
    EXPECT_EQ(result.exitCode, 0) << result.output;
    auto bg = result.output.find("event=APP_ENTER_BACKGROUND_EVENT");
    auto fg = result.output.find("event=APP_ENTER_FOREGROUND_EVENT");
    ASSERT_NE(bg, std::string::npos) << result.output;
    ASSERT_NE(fg, std::string::npos) << result.output;
    EXPECT_LT(bg, fg);
}

TEST(BootProcess, CommandLineErrorsAreReported) {
    // The option is given without its value, so the host has to stop at the command line.
    auto result = runProcess(buildProgram("qzhost"), {"--bundle"}, 10);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.output.find("usage: qzhost"), std::string::npos) << result.output;
}

TEST(BootProcess, TheHostModulesAreOpenBeforeTheStartupScriptRuns) {
    TempDir work;
    // The script checks the globals in its first lines, so a module opened any later counts as
    // missing. The exit code is the number of missing names, and the printed list tells which
    // ones.
    ASSERT_TRUE(work.write("bundle/scripts/main.lua", R"(
local names = { "DownloadMgr", "MsgEncodeHelper", "TcpHelper", "AsynDownload", "UnionInterfaceMgr", "VoiceMgr",
                "IapReceiptController", "CCLuaObjcBridge" }
local missing = {}
for _, name in ipairs(names) do
    if type(_G[name]) ~= "table" then missing[#missing + 1] = name end
end
print("missing=" .. table.concat(missing, ","))
os.exit(#missing)
)"));
    auto result = runHost(work.file("bundle"), work.file("home"));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The line end directly after the equals sign is part of the search; without it a list of
    // missing names would match too.
    EXPECT_NE(result.output.find("missing=\n"), std::string::npos) << result.output;
}

TEST(BootProcess, OpenedURLsAreHandedInAfterLaunchAndTheTimedEndIsClean) {
    TempDir work;
    ASSERT_TRUE(work.write("bundle/scripts/main.lua", "print('started') io.stdout:flush()\n"));
    // One of the two URLs has a foreign scheme. Neither may disturb the run, which must reach its
    // time limit and exit with 0.
    auto result = runHost(work.file("bundle"), work.file("home"),
                          {"--open-url", "orvel-1://pay/?x=1", "--open-url", "other://y", "--seconds", "0.3"});
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("started"), std::string::npos) << result.output;
    // The test creates none of these folders, so the host must have made them in the new home.
    EXPECT_TRUE(work.exists("home/Documents") && work.exists("home/Library/Preferences") &&
                work.exists("home/Library/Caches") && work.exists("home/tmp"));
}

// A script that never returns to the run loop cannot serve a terminate; the process still ends, with what it
// wrote flushed and status 128 + signal. QZ_TERMINATE_BOUND shortens the bound for the test.
TEST(BootProcess, AStuckScriptIsEndedBySignalsAndTheTimedEnd) {
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        std::vector<int> signals;  // sent once "ready" is seen
        // Holds more than one code where the order in which two pending signals are handled is not
        // fixed.
        std::vector<int> expectCodes;
    };
    // Two different signals, since two of one kind sent at once may arrive as one; the one handled second
    // gives the status.
    const Case cases[] = {
        {"second signal ends at once", {}, {SIGTERM, SIGINT}, {128 + SIGINT, 128 + SIGTERM}},
        {"one terminate not served within the bound", {}, {SIGTERM}, {128 + SIGTERM}},
        {"timed end not served", {"--seconds", "0.2"}, {}, {128 + SIGALRM}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work;
        ASSERT_TRUE(work.write("bundle/scripts/main.lua",
                               "print('ready') io.stdout:flush() io.write('unflushed') while true do end\n"));
        // With two signals the bound is 600, far beyond the 30 allowed for the run, so only the
        // second signal can end the process in time. The other rows use 0.3, so that the bound
        // itself ends them.
        setenv("QZ_TERMINATE_BOUND", c.signals.size() == 2 ? "600" : "0.3", 1);
        // Counts across callbacks, so each signal of the row goes out once however often the
        // output is reported.
        size_t sent = 0;
        auto result = runHost(work.file("bundle"), work.file("home"), c.extra, 30, [&](int pid, const std::string& out) {
            while (sent < c.signals.size() && out.find("ready\n") != std::string::npos) kill(pid, c.signals[sent++]);
        });
        // Removed as soon as the host has ended, so that later rows and tests do not inherit it.
        unsetenv("QZ_TERMINATE_BOUND");
        EXPECT_FALSE(result.timedOut);
        EXPECT_NE(std::find(c.expectCodes.begin(), c.expectCodes.end(), result.exitCode), c.expectCodes.end())
            << result.exitCode << "\n" << result.output;
        EXPECT_NE(result.output.find("ready\nunflushed"), std::string::npos) << result.output;
    }
}

// The engine's application object and control buttons, made by the script or read from a scene file.
TEST(BootProcess, ScriptsReachTheApplicationAndControlButtons) {
    TempDir work;
    // Must exist before the host starts. The script's language answer comes from it: zh-Hant gives
    // 13, the value of kLanguageChineseTW.
    ASSERT_TRUE(work.write("home/Library/Preferences/standardUserDefaults.json", R"({"AppleLanguages": ["zh-Hant"]})"));
    // Root CCNode with one CCControlButton child of tag 7.
    const std::string scene = std::string("QZSF\x01\x03", 6) + "\x06" + "CCNode" + "\x0f" + "CCControlButton" + "\x03" +
                              "tag" + std::string("\x00\x00\x01", 3) + std::string("\x01\x01\x06\x02\x00\x0e\x00", 7);
    // The scene contains zero bytes, which is why parts of it are built with explicit lengths: a
    // plain literal would be cut at its first zero.
    ASSERT_TRUE(work.write("bundle/scenes/main.qzsf", scene));
    // A file that no image decoder accepts must not keep the script from reaching its last line.
    ASSERT_TRUE(work.write("bundle/ccbResources/tongyong/tongyong_hongdian.png", "not a picture"));
    ASSERT_TRUE(work.write("bundle/scripts/main.lua", R"(
local app = CCApplication:sharedApplication()
print("language=" .. app:getCurrentLanguage() .. "," .. kLanguageChineseTW)
print("platform=" .. app:getTargetPlatform() .. "," .. kTargetIphone)
local made = CCControlButton:create()
local titled = CCControlButton:create("OK", "Helvetica", 20)
made:setButtonState(CCControlStateDisabled)
titled:setRedPointEnabled(true, 3, 4)
print("made=" .. tolua.type(made) .. "," .. tolua.type(titled))
local proxy = CCBProxy:create()
local root = proxy:readCCBFromFile("scenes/main.qzsf", proxy:createCCBReader(), true)
local button = root:getChildByTag(7)
button:setButtonState(CCControlStateSelected)
button:setRedPointEnabled(false)
print("read=" .. tolua.type(root) .. "," .. tolua.type(button) .. "," .. proxy:getNodeTypeName(button) .. "," .. button:getTag())
print("missing=" .. tostring(proxy:readCCBFromFile("scenes/none.qzsf", proxy:createCCBReader())))
os.exit(0)
)"));
    auto result = runHost(work.file("bundle"), work.file("home"));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // Each pair holds the answer of the call and the Lua constant, so a wrong constant is noticed
    // as well as a wrong answer.
    EXPECT_NE(result.output.find("language=13,13\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("platform=4,4\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("made=CCControlButton,CCControlButton\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("read=CCNode,CCControlButton,CCControlButton,7\n"), std::string::npos) << result.output;
    // An absent scene gives nil and raises no error, so the script still reaches its os.exit(0).
    EXPECT_NE(result.output.find("missing=nil\n"), std::string::npos) << result.output;
}
