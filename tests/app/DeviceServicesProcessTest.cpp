// Device services and local notifications as a game script uses them inside the real qzhost process, over
// three runs on one home with different device facts: the UUID and the schedule outlive each run.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "runtime/foundation/JsonText.h"
#include "tests/support/HostProcess.h"
#include "tests/support/TempDir.h"

using qz::test::buildProgram;
using qz::test::contains;
using qz::test::ProcessResult;
using qz::test::runProcess;
using qz::test::TempDir;

namespace {

using Env = std::vector<std::pair<const char*, const char*>>;
using Texts = std::vector<std::string>;

// Moves on by one character after each hit, so overlapping matches count too: "aa" is found twice
// in "aaa".
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Put in front of each run's body, after the line that defines HOME, which keep() needs. A failed
// bridge call raises a Lua error through assert and does not pass on a bad result. Values that
// must not show up in the output go through keep() into a file under the home, where the test
// reads them.
constexpr const char* kPrelude = R"(
function say(text)
    print(text)
    io.stdout:flush()
end
function call(method, args)
    local ok, result = CCLuaObjcBridge.callStaticMethod('MyOcHelper', method, args)
    assert(ok, method .. ' failed: ' .. tostring(result))
    return result
end
function keep(name, text)
    local f = assert(io.open(HOME .. name, 'w'))
    f:write(text)
    f:close()
end
manager = QzNotificationManager:getNotificationManager()
)";

// iPhone 5s on Wi-Fi without a SIM; ends on its own after 3 s.
constexpr const char* kFirstRun = R"(
say('model ' .. call('getCurrentDeviceModel'))
say('network [' .. call('getNetworkType') .. ']')
local uuid = call('getKeyChainValue')
keep('uuid1', uuid)
say('uuid kept ' .. tostring(call('getKeyChainValue') == uuid))
say('info ' .. tostring(call('get_device_info') == 'iPhone5s|' .. uuid .. '|WIFI|8.4'))
local fresh = call('gen_uuid')
say('fresh ' .. tostring(fresh ~= uuid and #fresh == 36))
say('space ' .. call('checkAvailableBlock', {need_space = 0}) .. call('checkAvailableBlock', {need_space = UNDER})
    .. call('checkAvailableBlock', {need_space = OVER}))

local function size(t)
    local s = call('getTextSize', t)
    return s.width .. 'x' .. s.height
end
say('size none ' .. size({FontName = 'Helvetica', FontSize = 12}))
say('size empty font ' .. tostring(size({FontName = '', FontSize = 12, Text = 'Hello'})
    == size({FontName = 'Helvetica', FontSize = 12, Text = 'Hello'})))
say('size fractional ' .. tostring(size({FontSize = 12.7, Text = 'Hello'}) == size({FontSize = 12, Text = 'Hello'})))
local tall = call('getTextSize', {FontSize = 20, Text = 'a\nb\nc\nd'})
say('size tall ' .. tostring(tall.width > 0 and tall.height > 0 and tall.height <= 30))

manager:addNoticfy('t', 'daily seven', 3600, 1, 7)
manager:removeNoticfy(7)
manager:removeNoticfy(7)
call('addNoticfy', {info1 = 'helper a', time1 = 600, str1 = 'a', isAudio1 = true})
call('removeNoticfy', {'a'})
manager:addNoticfy('t', 'twin one', 700, 0, 3)
manager:addNoticfy('t', 'twin two', 800, 0, 3)
manager:removeNoticfy(3)
manager:addNoticfy('t', 'far', -1, 0, 8)
manager:addNoticfy('t', 'next run', 3600, 1, 9)
call('addNoticfy', {info1 = 'soon', time1 = 1, str1 = 's'})

local removed = {}
for _, c in ipairs({{'Documents/three', 3}, {'Documents/four', 4}, {'Library/Caches/sub', 2}, {'tmp/link', 2},
                    {OUTSIDE, 1}, {'Documents/escape', 1}, {'Documents/../../outside', 1}}) do
    local folder = c[1]:sub(1, 1) == '/' and c[1] or HOME .. c[1]
    removed[#removed + 1] = tostring(call('removeOldFile:withNum', {folder, c[2]}))
end
say('old ' .. table.concat(removed, ' '))
)";

// iPhone 6 Plus on LTE with a carrier: removes what the first run left for it.
constexpr const char* kSecondRun = R"(
say('model ' .. call('getCurrentDeviceModel'))
say('network [' .. call('getNetworkType') .. ']')
keep('uuid2', call('getKeyChainValue'))
manager:removeNoticfy(9)
os.exit(0)
)";

// An unlisted device without a connection: cancels everything.
constexpr const char* kThirdRun = R"(
say('model ' .. call('getCurrentDeviceModel'))
say('network [' .. call('getNetworkType') .. ']')
call('removeAllNotifycation')
os.exit(0)
)";

// Owns the one temporary folder that all runs share. The home in it is never cleared between runs,
// which is what lets a later run see the UUID and schedule of an earlier one; only main.lua is
// rewritten each time.
class DeviceRuns {
  public:
    DeviceRuns() : work_("devicerun") {}
    const TempDir& work() const { return work_; }
    // Without an argument the path ends in a slash, and the scripts count on that when they write
    // HOME .. name.
    std::string home(const std::string& relative = "") const { return work_.file("home/" + relative); }

    ProcessResult run(const std::string& globals, const char* body, const Env& env,
                      const std::vector<std::string>& extra = {}) const {
        // Order matters: HOME and the globals must exist before the prelude and body use them. The
        // [==[ ]==] quoting keeps Lua from reading escapes in the path.
        EXPECT_TRUE(work_.write("bundle/scripts/main.lua", "HOME = [==[" + home() + "]==]\n" + globals + kPrelude + body));
        for (const auto& [name, value] : env) ::setenv(name, value, 1);
        std::vector<std::string> args = {"--bundle", work_.file("bundle"), "--home", home()};
        args.insert(args.end(), extra.begin(), extra.end());
        ProcessResult result = runProcess(buildProgram("qzhost"), args, 60);
        // Taken away again so that the next run starts from its own facts only; the first run's
        // QZ_SYSTEM_VERSION, for one, is not set by the second.
        for (const auto& [name, value] : env) ::unsetenv(name);
        EXPECT_FALSE(result.timedOut) << result.output;
        EXPECT_EQ(result.exitCode, 0) << result.output;
        // Looked for in the text as well, because the undefined behaviour sanitizer by default
        // prints "runtime error:" and carries on, so the exit code can still be 0.
        for (const char* report : {"ThreadSanitizer", "AddressSanitizer", "LeakSanitizer", "runtime error:"})
            EXPECT_FALSE(contains(result.output, report)) << result.output;
        return result;
    }

    // Alert bodies of the kept schedule, in order, and their fire dates.
    std::vector<std::pair<std::string, double>> schedule() const {
        std::vector<std::pair<std::string, double>> out;
        Json::Value root;
        auto text = work_.read("home/Library/LocalNotifications.json");
        // A missing or unreadable file gives an empty list, the same as a schedule with nothing in
        // it. A caller that expects an empty schedule has to check for the file separately.
        if (!text || !qz::json::parse(*text, root)) return out;
        for (const auto& n : root["notifications"]) out.emplace_back(n["alertBody"].asString(), n["fireDate"].asDouble());
        return out;
    }

    // A file or link at `relative` with its own modification time set (never its target's).
    void dated(const std::string& relative, long seconds, const char* linkTo = nullptr) const {
        const std::string path = work_.file(relative);
        if (linkTo) {
            // symlink does not create parent folders, so the part before the last slash is made
            // first: home/tmp/link for home/tmp/link/old.
            ASSERT_TRUE(work_.makeFolder(relative.substr(0, relative.rfind('/'))));
            ASSERT_EQ(::symlink(linkTo, path.c_str()), 0) << path;
        } else if (!work_.exists(relative)) {
            // Reached only when nothing is there yet. An existing file or folder keeps its content
            // and just gets the new time.
            ASSERT_TRUE(work_.write(relative, "x"));
        }
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        // A failed ASSERT leaves this helper only, and the calling test goes on.
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
    }

  private:
    TempDir work_;
};

TEST(DeviceServicesProcess, DeviceFactsUuidFreeSpaceFilesAndNotificationsOverThreeRuns) {
    DeviceRuns runs;
    const auto& work = runs.work();
    // Folders for removeOldFile: the oldest entry is a file, a subfolder, a link; one folder is outside.
    for (const char* folder : {"home/Documents/three", "home/Documents/four"}) {
        // Written as b, a, c while the times make a the oldest, so neither creation order nor a
        // first-written rule gives the expected answer.
        runs.dated(std::string(folder) + "/b", 2000);
        runs.dated(std::string(folder) + "/a", 1000);
        runs.dated(std::string(folder) + "/c", 3000);
    }
    // The content must be written before the folder is dated, since creating an entry inside a
    // folder updates that folder's modification time.
    ASSERT_TRUE(work.write("home/Library/Caches/sub/old/inner/x", "x"));
    runs.dated("home/Library/Caches/sub/old", 500);
    runs.dated("home/Library/Caches/sub/new", 4000);
    ASSERT_TRUE(work.write("target.txt", "kept"));
    // Newer than both entries of home/tmp/link. If the link were judged by its target's time, it
    // would count as 9000 and "new" at 4000 would look like the oldest.
    runs.dated("target.txt", 9000);
    runs.dated("home/tmp/link/old", 100, work.file("target.txt").c_str());
    runs.dated("home/tmp/link/new", 4000);
    for (const char* name : {"outside/a", "outside/b"}) runs.dated(name, 100);
    // Gives the script a path that lies under the home by name but leads out of it. The script
    // also tries the absolute path and one with ".." steps, all three ending in the same folder.
    ASSERT_EQ(::symlink(work.file("outside").c_str(), work.file("home/Documents/escape").c_str()), 0);

    struct statvfs fs {};
    ASSERT_EQ(::statvfs(runs.home("Documents").c_str(), &fs), 0);
    // f_bavail counts blocks of f_frsize bytes that an unprivileged process may use. Both factors
    // are widened first so that the product cannot overflow a 32-bit type.
    const long long freeBytes = static_cast<long long>(fs.f_bavail) * static_cast<long long>(fs.f_frsize);
    // Free space moves while other programs run, so the limits stay well clear of it: a tenth
    // below, and 2^40 bytes above.
    const std::string globals = "UNDER = " + std::to_string(freeBytes - freeBytes / 10) +
                                "\nOVER = " + std::to_string(freeBytes + (1LL << 40)) + "\nOUTSIDE = [==[" +
                                work.file("outside") + "]==]\n";

    // Three seconds leave room for the notification set one second ahead to fire while the host is
    // still up.
    ProcessResult first = runs.run(globals, kFirstRun,
                                   {{"QZ_MACHINE", "iPhone6,1"}, {"QZ_NETWORK", "wifi"}, {"QZ_SYSTEM_VERSION", "8.4"}},
                                   {"--seconds", "3"});
    const std::string& out = first.output;
    EXPECT_TRUE(contains(out, "model iPhone5s\n")) << out;
    EXPECT_TRUE(contains(out, "network [WIFI]\n")) << out;
    EXPECT_TRUE(contains(out, "uuid kept true\n")) << out;
    EXPECT_TRUE(contains(out, "info true\n")) << out;
    EXPECT_TRUE(contains(out, "fresh true\n")) << out;
    // One digit for each call: a need of 0 fits, UNDER fits, OVER does not.
    EXPECT_TRUE(contains(out, "space 110\n")) << out;
    EXPECT_TRUE(contains(out, "size none 0x0\n")) << out;
    EXPECT_TRUE(contains(out, "size empty font true\n")) << out;
    EXPECT_TRUE(contains(out, "size fractional true\n")) << out;
    // The text has four lines at size 20, yet its height has to stay within 30.
    EXPECT_TRUE(contains(out, "size tall true\n")) << out;
    // The script removes id 7 twice. A single log line shows that the second call found nothing
    // and did nothing.
    EXPECT_EQ(count(out, "remove1 DrovenpitNoticfy_7,DrovenpitNoticfy_7"), 1u) << out;
    EXPECT_EQ(count(out, "remove1 a,a"), 1u) << out;
    // Two notifications share id 3 and one removal is made, so one line is logged and the other
    // twin stays in the schedule.
    EXPECT_EQ(count(out, "remove1 DrovenpitNoticfy_3,DrovenpitNoticfy_3"), 1u) << out;
    // Five adds go through the manager: daily seven, both twins, far and next run. The two made
    // through the helper, "helper a" and "soon", do not log this line.
    EXPECT_EQ(count(out, "Cocos2d: addNoticfy\n"), 5u) << out;
    EXPECT_TRUE(contains(out, "Local notification \"soon\" fired: delivered to the application")) << out;
    // The answer is true for all seven folders, even where nothing is deleted, so only the file
    // checks further down tell what happened.
    EXPECT_TRUE(contains(out, "old true true true true true true true\n")) << out;

    const auto uuid = work.read("home/uuid1");
    ASSERT_TRUE(uuid);
    bool upperUuid = uuid->size() == 36;
    // Expects the 8-4-4-4-12 layout with dashes at 8, 13, 18 and 23 and upper-case hex digits
    // elsewhere. The flag is part of the loop condition, so one wrong character ends the loop and
    // is not overwritten by a later good one.
    for (size_t i = 0; upperUuid && i < uuid->size(); ++i) {
        const char c = (*uuid)[i];
        upperUuid = (i == 8 || i == 13 || i == 18 || i == 23) ? c == '-' : (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    }
    EXPECT_TRUE(upperUuid) << *uuid;
    // The script wrote the UUID to a file and never printed it, so finding it here would mean that
    // the host logged it.
    EXPECT_FALSE(contains(out, *uuid));
    struct stat st {};
    ASSERT_EQ(::stat(runs.home("Library/Keychains/generic-passwords.json").c_str(), &st), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto kept = runs.schedule();
    // Seven were added. Daily seven, helper a and twin one were removed and soon has fired, which
    // leaves three. They come back by fire date, not in the order added: far was added before next
    // run but is listed last.
    ASSERT_EQ(kept.size(), 3u) << first.output;
    EXPECT_EQ(kept[0].first, "twin two");
    EXPECT_EQ(kept[1].first, "next run");
    EXPECT_EQ(kept[2].first, "far");
    // The delay of -1 ends up as the largest unsigned 32-bit number of seconds, 4294967295. Twin
    // two was set 800 seconds ahead, so the dates differ by about 4294966495; the 30 covers the
    // time between the two adds.
    EXPECT_NEAR(kept[2].second - kept[0].second, 4294967295.0 - 800, 30);

    // The number is the entry count at which the oldest one goes: three entries with 3 lose a,
    // while three entries with 4 lose nothing.
    EXPECT_FALSE(work.exists("home/Documents/three/a"));
    EXPECT_TRUE(work.exists("home/Documents/three/b") && work.exists("home/Documents/three/c"));
    for (const char* name : {"a", "b", "c"}) EXPECT_TRUE(work.exists(std::string("home/Documents/four/") + name));
    EXPECT_FALSE(work.exists("home/Library/Caches/sub/old"));
    EXPECT_TRUE(work.exists("home/Library/Caches/sub/new"));
    struct stat link {};
    // lstat looks at the link itself, so its failure means that the link is gone. The target must
    // survive, as the next checks show.
    EXPECT_NE(::lstat(runs.home("tmp/link/old").c_str(), &link), 0);
    EXPECT_TRUE(work.exists("home/tmp/link/new"));
    EXPECT_EQ(work.read("target.txt"), "kept");
    // Two entries against a limit of 1 would cost one of them if any of the three ways out of the
    // home worked.
    EXPECT_TRUE(work.exists("outside/a") && work.exists("outside/b"));

    ProcessResult second = runs.run("", kSecondRun,
                                    {{"QZ_MACHINE", "iPhone7,1"},
                                     {"QZ_NETWORK", "mobile"},
                                     {"QZ_RADIO", "LTE"},
                                     {"QZ_CARRIER", "CarrierA,460,07"}});
    EXPECT_TRUE(contains(second.output, "model iPhon6Plus\n")) << second.output;
    // On a mobile network the answer joins the radio generation, 4G for LTE, with the first field
    // of QZ_CARRIER.
    EXPECT_TRUE(contains(second.output, "network [4G_CarrierA]\n")) << second.output;
    // Id 9 was added by the first process, so removing it here works only if the schedule was
    // loaded back from the home.
    EXPECT_TRUE(contains(second.output, "remove1 DrovenpitNoticfy_9,DrovenpitNoticfy_9")) << second.output;
    // Both sides are optionals. The first was asserted to hold a value, so two missing files
    // cannot pass as equal.
    EXPECT_EQ(work.read("home/uuid2"), uuid);
    EXPECT_FALSE(contains(second.output, *uuid));
    kept = runs.schedule();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].first, "twin two");
    EXPECT_EQ(kept[1].first, "far");

    ProcessResult third = runs.run("", kThirdRun, {{"QZ_MACHINE", "iPhone9,9"}, {"QZ_NETWORK", "none"}});
    // A machine name without a model of its own comes back unchanged.
    EXPECT_TRUE(contains(third.output, "model iPhone9,9\n")) << third.output;
    EXPECT_TRUE(contains(third.output, "network []\n")) << third.output;
    EXPECT_TRUE(runs.schedule().empty());
    // schedule() is empty for a missing file too; this makes sure that the list was emptied and
    // the file kept.
    EXPECT_TRUE(work.exists("home/Library/LocalNotifications.json"));
}

}  // namespace
