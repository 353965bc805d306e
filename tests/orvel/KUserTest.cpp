/*
 * Checks how KUser remembers accounts: enciphered "userid|username|password" records in the
 * "users" array of the user defaults, newest first. Each fixture test gets a temporary home, so
 * defaults and secret store start empty. The tests save and update accounts, then read them back
 * both through KUser and as raw records, to see which key each was written under. Older formats,
 * unreadable entries and a secret store that cannot hold a key are covered too. The restart test
 * runs this same program again as a child on a prepared home.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "orvel/Class/Model/KUser.h"
#include "orvel/Class/Public/EncryptCommon/KDESBase64.h"
#include "orvel/libs/AES128Hex.h"
#include "qz/BuildSettings.h"
#include "runtime/device/KeychainItem.h"
#include "runtime/foundation/JsonText.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/NSUserDefaults.h"
#include "tests/support/TempDir.h"

namespace {

using Account = std::tuple<std::string, std::string, std::string>;  // userid, username, password

// Records an earlier version wrote, made with the openssl command line: under the settings' first 16 bytes
// ("zindle#7vorpa.qi", "mmq.pzr8.tuv1987") and under all-zero key and IV fields.
constexpr const char* kAliceSettings =
    "4ae919f8afa5d7ed5b1d26cab80e3ccb12c1982c9974c444c3d26f1669463830";     // 1001|alice|secret1
constexpr const char* kBobZero = "ec4754ce51ed61378998ff225e5baf57";        // 1002|bob|pw2
// The record ends in its second bar, which must read as an empty password and not as a broken
// record.
constexpr const char* kCarolSettings = "5a03315b46db966a423ddf241548686a";  // 1003|carol|

// Gives the accounts KUser can read, in stored order. Records that open under no known key do not
// appear, so this list can be shorter than users().
std::vector<Account> accounts() {
    std::vector<Account> out;
    for (const auto& e : KUser::getNewUserList())
        out.emplace_back(e["userid"].asString(), e["username"].asString(), e["password"].asString());
    return out;
}

Json::Value list(std::initializer_list<Json::Value> items) {
    Json::Value out(Json::arrayValue);
    for (const auto& item : items) out.append(item);
    return out;
}

// TearDown runs before the members are destroyed, so the process has left the temporary home by
// the time its directory object goes.
class KUserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = NSHomeDirectory();
        NSSetHomeDirectory(home.path());
    }
    void TearDown() override { NSSetHomeDirectory(saved); }
    // The raw stored value, still enciphered; it is null when the key is absent.
    Json::Value users() { return defaults.objectForKey("users"); }
    // The installation's key and IV, as the secret store keeps them.
    std::pair<std::string, std::string> installationKey() {
        // The secret is 32 bytes in hexadecimal, the key in the first 16 and the IV in the rest. A
        // failed EXPECT does not stop the function, so the resize keeps substr(16) from throwing
        // on a short or missing secret.
        auto bytes = AES128Hex::stringToHexData(KeychainItem(KUser::kRecordKeyItem).secret()).value_or("");
        EXPECT_EQ(bytes.size(), 32u);
        bytes.resize(32);
        return {bytes.substr(0, 16), bytes.substr(16)};
    }
    // Every stored record opens under the installation's key and no more under the settings' texts.
    void expectAllUnderInstallationKey() {
        auto [key, iv] = installationKey();
        for (const auto& record : users()) {
            auto plain = AES128Hex::AES128Decrypt(record.asString(), key, iv);
            ASSERT_TRUE(plain);
            // Two bars means this helper suits only accounts whose password has none:
            // "1001|alice|new" passes, "4|D|a|b|" would not.
            EXPECT_EQ(std::count(plain->begin(), plain->end(), '|'), 2) << *plain;
            // Deciphering under a wrong key can by chance end in valid padding and return garbage,
            // so the result is compared with the plain text and not expected to be empty.
            EXPECT_NE(AES128Hex::AES128Decrypt(record.asString(), qz::settings::kStoredAccountKey,
                                               qz::settings::kStoredAccountIv),
                      plain);
        }
    }
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    qz::test::TempDir home{"kuser"};
    std::string saved;
};

// Each step starts from the list the one before left. Saving drops the account's earlier record
// and puts the new one in front: with B, A stored, saving A gives A, B. Updating finds the account
// by name and changes the password where it stands, keeping the id. A password may hold bars
// because it is everything after the second one: "4|D|a|b|" reads as 4, D and "a|b|".
TEST_F(KUserTest, RememberedAccountSequences) {
    struct Step {
        enum { Save, Update } op;
        std::string uid, name, password;
        bool result;
        std::vector<Account> after;
    } steps[] = {
        {Step::Save, "1", "A", "p1", true, {{"1", "A", "p1"}}},
        {Step::Save, "1", "A", "p2", true, {{"1", "A", "p2"}}},
        {Step::Save, "2", "B", "q", true, {{"2", "B", "q"}, {"1", "A", "p2"}}},
        {Step::Save, "1", "A", "p3", true, {{"1", "A", "p3"}, {"2", "B", "q"}}},
        {Step::Update, "", "B", "q2", true, {{"1", "A", "p3"}, {"2", "B", "q2"}}},
        {Step::Update, "", "nobody", "x", false, {{"1", "A", "p3"}, {"2", "B", "q2"}}},
        // The unticked remember-password box stores an empty password; a password may hold "|".
        {Step::Save, "3", "C", "", true, {{"3", "C", ""}, {"1", "A", "p3"}, {"2", "B", "q2"}}},
        {Step::Save,
         "4",
         "D",
         "a|b|",
         true,
         {{"4", "D", "a|b|"}, {"3", "C", ""}, {"1", "A", "p3"}, {"2", "B", "q2"}}},
        // A name or id with "|" could not be read back: refused, nothing changes.
        {Step::Save,
         "5",
         "E|F",
         "x",
         false,
         {{"4", "D", "a|b|"}, {"3", "C", ""}, {"1", "A", "p3"}, {"2", "B", "q2"}}},
        {Step::Save,
         "5|",
         "E",
         "x",
         false,
         {{"4", "D", "a|b|"}, {"3", "C", ""}, {"1", "A", "p3"}, {"2", "B", "q2"}}},
    };
    int n = 0;
    for (const auto& s : steps) {
        // The raw records are compared, so a refused call may not even encipher the same accounts
        // again.
        Json::Value before = users();
        bool result = s.op == Step::Save ? KUser::saveUser(s.uid, s.name, s.password)
                                         : KUser::updateLoginUser(s.name, s.password);
        EXPECT_EQ(result, s.result) << "step " << n;
        EXPECT_EQ(accounts(), s.after) << "step " << n;
        if (!s.result) {
            EXPECT_EQ(users(), before) << "step " << n;
        }
        ++n;
    }
    // Replaced records leave nothing behind: the saves above touched four accounts.
    EXPECT_EQ(users().size(), 4u);
    // The call takes no record away, even for a name that is in the list.
    KUser::deleteLoginUser("A");
    EXPECT_EQ(accounts().size(), 4u);
}

TEST_F(KUserTest, OlderRecordsAreReadThenRewrittenAndBadOnesKept) {
    // Two records of alice (an older build could write both), a corrupt one, one of another kind, one that
    // deciphers under no key.
    std::string otherKey = *AES128Hex::AES128Encrypt("9|x|y", "someone-elses-k", "iv");
    defaults.setObject(list({kAliceSettings, "zz", kBobZero, 12, otherKey, kAliceSettings, kCarolSettings}),
                       "users");
    // Reading skips the three bad entries but does not merge the two records of alice; that
    // happens when she is saved.
    EXPECT_EQ(accounts(), (std::vector<Account>{{"1001", "alice", "secret1"},
                                                {"1002", "bob", "pw2"},
                                                {"1001", "alice", "secret1"},
                                                {"1003", "carol", ""}}));
    EXPECT_FALSE(KUser::updateLoginUser("x", "z"));  // the undecipherable record matches no name

    ASSERT_TRUE(KUser::saveUser("1001", "alice", "new"));
    EXPECT_EQ(accounts(), (std::vector<Account>{
                              {"1001", "alice", "new"}, {"1002", "bob", "pw2"}, {"1003", "carol", ""}}));
    Json::Value stored = users();
    // Of seven entries two go and one is added in front: alice, "zz", bob, 12, the foreign record,
    // carol.
    ASSERT_EQ(stored.size(), 6u);  // both alices gone; bad records kept in place
    EXPECT_EQ(stored[1], "zz");
    EXPECT_EQ(stored[3], 12);
    EXPECT_EQ(stored[4], otherKey);
    // The bad entries are left out because the check below requires every record to open.
    Json::Value good(Json::arrayValue);
    for (int i : {0, 2, 5}) good.append(stored[i]);
    defaults.setObject(good, "users");
    // Bob and carol were never saved here, yet their records have moved to the installation's key
    // as well.
    expectAllUnderInstallationKey();
}

TEST_F(KUserTest, OlderUserListMigratesOnceAndIsRemovedWhateverItHolds) {
    const std::string key = qz::settings::kStoredAccountKey;
    // Each field of the older list is enciphered by itself, so a bar in the password needs no
    // special care there.
    auto des = [&key](const std::string& text) { return KDESBase64::TripleDES(text, 0, key); };
    Json::Value entry(Json::objectValue);
    entry["userid"] = des("77");
    entry["username"] = des("legacy");
    entry["password"] = des("pw|x");
    Json::Value second = entry;
    second["username"] = des("ignored");
    defaults.setObject(list({entry, second}), "userList");

    // Reading the list is what triggers the migration. Only the first entry is taken over, and the
    // old key is removed with the rest of it.
    Json::Value records = KUser::getUserList();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(defaults.objectForKey("userList").isNull());
    EXPECT_EQ(accounts(), (std::vector<Account>{{"77", "legacy", "pw|x"}}));
    EXPECT_EQ(KUser::getUserList(), records);  // nothing left to migrate

    // Each dictionary case spoils one field of an otherwise good entry, so a rejection can come
    // only from that field.
    struct Case {
        const char* what;
        Json::Value userList;
    } cases[] = {{"empty name",
                  [&] {
                      Json::Value e = entry;
                      e["username"] = des("");
                      return list({e});
                  }()},
                 {"empty password",
                  [&] {
                      Json::Value e = entry;
                      e["password"] = des("");
                      return list({e});
                  }()},
                 {"undecipherable",
                  [&] {
                      Json::Value e = entry;
                      e["username"] = "not base64!";
                      return list({e});
                  }()},
                 {"no dictionary", list({"text"})},
                 {"no list", Json::Value(5)}};
    for (const auto& c : cases) {
        defaults.setObject(c.userList, "userList");
        // A rejected list adds nothing and leaves the account migrated earlier untouched, but it
        // is removed all the same, so it is not tried again on each start.
        EXPECT_EQ(KUser::getUserList(), records) << c.what;
        EXPECT_TRUE(defaults.objectForKey("userList").isNull()) << c.what;
    }
}

TEST_F(KUserTest, WithoutASecretStoreTheSettingsServe) {
    // A file where the store's folder would go: the secret store cannot keep a key.
    ASSERT_TRUE(home.write("Library/Keychains", "not a folder"));
    ASSERT_TRUE(KUser::saveUser("1", "A", "p"));
    // With no installation key to be had, the record is written under the settings' texts, and
    // reading has to fall back in the same way.
    auto plain = AES128Hex::AES128Decrypt(users()[0].asString(), qz::settings::kStoredAccountKey,
                                          qz::settings::kStoredAccountIv);
    EXPECT_EQ(plain, "1|A|p");
    EXPECT_EQ(accounts(), (std::vector<Account>{{"1", "A", "p"}}));
}

TEST_F(KUserTest, FieldsAreSafeToReadFromTheReportsThread) {
    auto user = KUser::shareInstance();
    std::thread reader([&user] {
        // The values read are of no interest, since they depend on timing; what matters is that
        // reads and writes of the string overlap.
        for (int i = 0; i < 2000; ++i) (void)user->oldUid();
    });
    for (int i = 0; i < 2000; ++i) user->setOldUid(std::to_string(i));
    reader.join();
    EXPECT_EQ(user->oldUid(), "1999");
    // The user object is shared by the whole process, so the field is emptied for later tests.
    user->setOldUid("");
}

// The child half of the restart test: a fresh process on the home the parent prepared.
TEST(KUserRestartChild, ReadsAndRemembersAnother) {
    const char* childHome = std::getenv("QZ_KUSER_CHILD_HOME");
    // In an ordinary run of all tests the variable is not set, and this half is skipped.
    if (!childHome) GTEST_SKIP() << "run by KUserTest.AccountsOfAnEarlierInstallSurviveARestart";
    NSSetHomeDirectory(childHome);
    // Read before saving, so the accounts must come from the parent's file alone. The home is not
    // put back, as the process ends with this test.
    EXPECT_EQ(accounts(), (std::vector<Account>{{"1001", "alice", "secret1"}, {"1002", "bob", "pw2"}}));
    EXPECT_TRUE(KUser::saveUser("1004", "dave", "pw4"));
}

TEST_F(KUserTest, AccountsOfAnEarlierInstallSurviveARestart) {
    // An earlier install's defaults file, with no secret-store item yet.
    Json::Value file(Json::objectValue);
    file["users"] = list({kAliceSettings, kBobZero});
    ASSERT_TRUE(home.write("Library/Preferences/standardUserDefaults.json", qz::json::writeCompact(file)));
    NSSetHomeDirectory(saved);  // this process's defaults let go of the home

    // On Linux this link names the running program, so the child is the same build wherever it was
    // started.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The variable is set for the child only. The quotes keep paths with spaces whole, so the
    // paths must not contain a single quote themselves.
    std::string command = "QZ_KUSER_CHILD_HOME='" + home.path() + "' '" + self +
                          "' --gtest_filter=KUserRestartChild.ReadsAndRemembersAnother >/dev/null";
    // A failed expectation in the child gives a non-zero exit status. A skipped test would still
    // give 0, so it is dave's record below that proves the child did its work.
    ASSERT_EQ(std::system(command.c_str()), 0);

    NSSetHomeDirectory(home.path());
    EXPECT_EQ(accounts(),
              (std::vector<Account>{
                  {"1004", "dave", "pw4"}, {"1001", "alice", "secret1"}, {"1002", "bob", "pw2"}}));
    // The key was made by the child and is found here through the secret store in the same home.
    // Alice and bob, which the child only read, were rewritten when it saved dave.
    expectAllUnderInstallationKey();

    auto text = home.read("Library/Preferences/standardUserDefaults.json").value_or("");
    // The defaults file may hold neither the installation's key, nor the settings' key, nor a
    // readable password.
    EXPECT_EQ(text.find(KeychainItem(KUser::kRecordKeyItem).secret()), std::string::npos);
    EXPECT_EQ(text.find(qz::settings::kStoredAccountKey), std::string::npos);
    EXPECT_EQ(text.find("secret1"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(NSUserDefaults::storePath().c_str(), &st), 0);
    // The mask keeps the permission bits alone; 0600 lets the owner read and write and nobody
    // else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
