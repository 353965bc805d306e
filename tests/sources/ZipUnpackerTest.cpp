/*
 * Builds zip archives entry by entry, unpacks them with ZipUnpacker and compares the returned
 * outcome and the files on disk with what the entries call for. The fixture's unpack() writes the
 * archive as pkg.zip and extracts it into the neighbouring folder out, both inside the test's own
 * TempDir. A second unpack() in one test replaces the archive but meets whatever the first left in
 * out, and the tests on links and bad checksums lean on that. Process-wide settings such as the
 * umask and the descriptor limit are put back before the first assertion that could leave the test
 * early.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "sources/ZipUnpacker.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipBuilder.h"

namespace {

using qz::ZipUnpacker;
using qz::test::TempDir;
using qz::test::ZipBuilder;
using Result = ZipUnpacker::Result;
namespace fs = std::filesystem;

// Linux shows one entry in /proc/self/fd for each open descriptor. The iterator's own descriptor
// is counted as well, but in each call alike, so two counts can still be compared.
std::size_t openDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// The same seed gives the same bytes on each run. Each char keeps the low eight bits of one
// generator output, so the content hardly repeats and a block written twice or out of order would
// show in a comparison.
std::string noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

class ZipUnpackerTest : public ::testing::Test {
  protected:
    // Archives live beside the target, as the downloads keep them.
    ZipUnpacker::Outcome unpack(const ZipBuilder& zip, ZipUnpacker::Options options = {}) {
        // EXPECT and not ASSERT, because gtest's fatal assertions need a function returning void.
        // A failed write is recorded and the unpacking still runs.
        EXPECT_TRUE(zip.writeTo(archive()));
        return ZipUnpacker::unpack(archive(), target(), options);
    }
    std::string archive() const { return dir.file("pkg.zip"); }
    std::string target() const { return dir.file("out"); }
    // Paths relative to the temporary folder, sorted because directory iteration has no fixed
    // order. By default the iterator lists a symbolic link without entering it.
    std::vector<std::string> listing() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            out.push_back(fs::relative(e.path(), dir.path()).string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // gtest builds a new fixture object for each test, so tests do not share this folder.
    TempDir dir;
};

TEST_F(ZipUnpackerTest, NestedNamesWithoutFolderEntriesAreWrittenWithTheirFolders) {
    const std::string big(300000, 'x');
    auto out = unpack(ZipBuilder()
                          .file("a/b/c.png", "png-bytes")
                          .file("top.lua", "return 1", ZipBuilder::Method::Stored)
                          .file("a/big.bin", big)
                          .file("./dot/./x.txt", "dot")
                          .folder("empty/deeper"));
    ASSERT_TRUE(out.ok()) << out.error;
    // Counts the files alone: c.png, top.lua, big.bin and x.txt. The entry empty/deeper makes
    // folders and adds nothing.
    EXPECT_EQ(out.filesWritten, 4u);
    EXPECT_EQ(dir.read("out/a/b/c.png"), "png-bytes");
    EXPECT_EQ(dir.read("out/top.lua"), "return 1");
    EXPECT_EQ(dir.read("out/a/big.bin"), big);
    // The "." parts of "./dot/./x.txt" are dropped. As the last part of a name "." is refused
    // instead, see "dir/." among the unsafe names.
    EXPECT_EQ(dir.read("out/dot/x.txt"), "dot");
    EXPECT_TRUE(fs::is_directory(dir.file("out/empty/deeper")));
    // Nothing but the archive and the target: no temporary files left behind.
    EXPECT_EQ(listing(), (std::vector<std::string>{"out", "out/a", "out/a/b", "out/a/b/c.png",
                                                   "out/a/big.bin", "out/dot", "out/dot/x.txt", "out/empty",
                                                   "out/empty/deeper", "out/top.lua", "pkg.zip"}));
}

TEST_F(ZipUnpackerTest, FoldersAndFilesFollowTheUmask) {
    // The mask takes write from the group and everything from others: 0777 becomes 0750 for
    // folders, 0666 becomes 0640 for files. It belongs to the whole process, so it is restored
    // before the first ASSERT, which could return early.
    const mode_t old = ::umask(027);
    auto out = unpack(ZipBuilder().folder("d").file("n/f.txt", "x"));
    ::umask(old);
    ASSERT_TRUE(out.ok()) << out.error;
    struct stat st;
    ASSERT_EQ(::stat(dir.file("out/d").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    // The folder n has no entry of its own; made as a parent of f.txt, it must get the same mode
    // as the listed folder d.
    ASSERT_EQ(::stat(dir.file("out/n").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    ASSERT_EQ(::stat(dir.file("out/n/f.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // umask() can be read only by setting it. Setting the value expected to be there returns the
    // current one and changes nothing when they agree.
    EXPECT_EQ(::umask(old), old);  // the process umask is back as it was
}

TEST_F(ZipUnpackerTest, SixHundredByteNameIsNotTruncated) {
    // Four folders of 120 bytes and a 120-byte file name: 600 bytes, well past a 512-byte buffer.
    std::string name;
    // Each part is 119 letters and a slash, so 4 * 120 + 116 + 4 = 600. A single part stays below
    // the 255 bytes that common Linux file systems allow for one name, which leaves the total
    // length as the thing tested.
    for (char c : std::string("abcd")) name += std::string(119, c) + "/";
    name += std::string(116, 'f') + ".lua";
    ASSERT_EQ(name.size(), 600u);
    auto out = unpack(ZipBuilder().file(name, "long"));
    ASSERT_TRUE(out.ok()) << out.error;
    EXPECT_EQ(dir.read("out/" + name), "long");
}

TEST_F(ZipUnpackerTest, UnsafeNamesAreRefusedAndNothingLandsOutside) {
    // Covers climbing at the start, in the middle and at the end, absolute paths, the same with
    // backslashes, drive letters, a NUL byte, a final "." and the empty name. The NUL case passes
    // its length, since building a string from the bare literal would stop at the NUL and give a
    // plain "a".
    const std::vector<std::string> evil = {
        "../escape.txt",  "a/../../escape.txt",    "a/..",         "/tmp/qz-absolute-escape.txt",
        "..\\escape.txt", "a\\..\\..\\escape.txt", "\\escape.txt", "C:\\escape.txt",
        "c:escape.txt",   std::string("a\0b", 3),  "dir/.",        ""};
    for (const std::string& name : evil) {
        SCOPED_TRACE(name);
        // A new folder for each name, so that a file left by one name cannot decide the checks of
        // the next.
        TempDir local;
        const std::string zip = local.file("pkg.zip");
        // A harmless entry first: entries before the bad one stay, the bad one stops the run.
        ASSERT_TRUE(ZipBuilder().file("ok.txt", "ok").file(name, "evil").writeTo(zip));
        // The target lies two levels down, so "../escape.txt" and "a/../../escape.txt" would both
        // land in out/escape.txt, still inside this temporary folder where the checks below can
        // see it.
        auto out = ZipUnpacker::unpack(zip, local.file("out/inner"));
        EXPECT_EQ(out.result, Result::UnsafeName) << out.error;
        // The reported entry is the name as stored, backslashes included. Comparing std::string
        // values also covers the bytes after the NUL.
        EXPECT_EQ(out.entry, name);
        EXPECT_FALSE(out.error.empty());
        EXPECT_EQ(out.filesWritten, 1u);
        EXPECT_EQ(local.read("out/inner/ok.txt"), "ok");
        EXPECT_FALSE(local.exists("escape.txt"));
        EXPECT_FALSE(local.exists("out/escape.txt"));
    }
    EXPECT_FALSE(fs::exists("/tmp/qz-absolute-escape.txt"));
}

TEST_F(ZipUnpackerTest, BackslashesCountAsSeparators) {
    // Linux allows a backslash inside a file name, so without the conversion this would become one
    // file in out whose name contains two backslashes.
    auto out = unpack(ZipBuilder().file("win\\sub\\f.txt", "w"));
    ASSERT_TRUE(out.ok()) << out.error;
    EXPECT_EQ(dir.read("out/win/sub/f.txt"), "w");
}

TEST_F(ZipUnpackerTest, ExistingSymbolicLinksAreNeverWrittenThrough) {
    TempDir outside;
    // The target is made by hand because the links have to be in it before the first run. All
    // three runs below share it.
    ASSERT_TRUE(dir.makeFolder("out"));
    ASSERT_EQ(::symlink(outside.path().c_str(), dir.file("out/linked").c_str()), 0);
    ASSERT_TRUE(outside.write("victim.txt", "precious"));
    ASSERT_EQ(::symlink(outside.file("victim.txt").c_str(), dir.file("out/leaf.txt").c_str()), 0);

    auto through = unpack(ZipBuilder().file("linked/victim.txt", "overwritten"));
    EXPECT_EQ(through.result, Result::SymbolicLink) << through.error;
    auto folderEntry = unpack(ZipBuilder().folder("linked/newdir"));
    EXPECT_EQ(folderEntry.result, Result::SymbolicLink) << folderEntry.error;
    EXPECT_FALSE(outside.exists("newdir"));

    // A link in the file's own place is replaced by the file, its target stays untouched.
    auto leaf = unpack(ZipBuilder().file("leaf.txt", "new"));
    ASSERT_TRUE(leaf.ok()) << leaf.error;
    // Both links lead to this file, linked/victim.txt through its folder and leaf.txt directly, so
    // one read covers the refused run and the replacing run.
    EXPECT_EQ(outside.read("victim.txt"), "precious");
    EXPECT_EQ(dir.read("out/leaf.txt"), "new");
    EXPECT_FALSE(fs::is_symlink(dir.file("out/leaf.txt")));
}

TEST_F(ZipUnpackerTest, ArchiveSymlinkEntriesBecomePlainFiles) {
    // Were the first entry made as a real link, the second would be written to /etc/passwd. As
    // link is a plain file, the second entry fails for want of a folder.
    auto out = unpack(ZipBuilder().symlink("link", "/etc").file("link/passwd", "x"));
    // The link entry is written as a file holding its target text; nothing can then go through it.
    EXPECT_EQ(out.result, Result::FolderError) << out.error;
    EXPECT_FALSE(fs::is_symlink(dir.file("out/link")));
    EXPECT_EQ(dir.read("out/link"), "/etc");
}

TEST_F(ZipUnpackerTest, BadCrcFailsAndKeepsTheOlderCopy) {
    // out stays in place between the two rounds, so the second also replaces first.txt from the
    // first. script.lua is written afresh each time.
    for (auto method : {ZipBuilder::Method::Stored, ZipBuilder::Method::Deflated}) {
        ASSERT_TRUE(dir.write("out/script.lua", "old good copy"));
        auto out =
            unpack(ZipBuilder().file("first.txt", "1").corruptCrc("script.lua", "tampered bytes", method));
        EXPECT_EQ(out.result, Result::CorruptEntry) << out.error;
        EXPECT_NE(out.error.find("CRC"), std::string::npos) << out.error;
        EXPECT_EQ(out.entry, "script.lua");
        // The CRC is known only once all bytes are read, so the old copy survives only if the new
        // bytes do not go straight over it.
        EXPECT_EQ(dir.read("out/script.lua"), "old good copy");
        EXPECT_EQ(dir.read("out/first.txt"), "1");
    }
    // After two failed rounds no partly written file may remain beside the older copy.
    EXPECT_EQ(listing(), (std::vector<std::string>{"out", "out/first.txt", "out/script.lua", "pkg.zip"}));
}

TEST_F(ZipUnpackerTest, EntryWhoseDataDoesNotMatchItsDeclaredSizeFails) {
    using Method = ZipBuilder::Method;
    // The data is 20 bytes long and head is its first 10, "twenty byt".
    const std::string data = "twenty bytes of data";
    const std::string head = data.substr(0, 10);
    // Zero is the starting value zlib expects for a new CRC. Its result type can be wider than 32
    // bits, hence the cast.
    auto crcOf = [](const std::string& s) {
        return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), s.size()));
    };
    // declared and crc go into the archive in place of the true values, while the entry's data
    // stays the full 20 bytes.
    struct Case {
        const char* name;
        Method method;
        std::uint64_t declared;
        std::uint32_t crc;
    };
    const Case cases[] = {
        // Fewer bytes than declared: the reader stops short of the size and never checks the CRC.
        {"stored, shorter, wrong CRC", Method::Stored, 4096, 0x12345678u},
        {"deflated, shorter, wrong CRC", Method::Deflated, 4096, 0x12345678u},
        {"deflated, shorter, CRC of the data", Method::Deflated, 4096, crcOf(data)},
        // More stored bytes than declared, the CRC matching the declared part.
        {"stored, longer, CRC of the declared part", Method::Stored, head.size(), crcOf(head)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(dir.write("out/s.txt", "old good copy"));
        ZipBuilder zip;
        // In the last case the declared size is 10 and the CRC fits those 10 bytes, so a reader
        // stopping there finds everything in order. Only the 10 bytes left over give the entry
        // away.
        zip.file("first.txt", "1").entry({"s.txt", data, k.method, k.crc, std::nullopt, k.declared});
        auto out = unpack(zip);
        EXPECT_EQ(out.result, Result::CorruptEntry) << out.error;
        EXPECT_EQ(out.entry, "s.txt");
        EXPECT_EQ(dir.read("out/s.txt"), "old good copy");
        EXPECT_EQ(listing(), (std::vector<std::string>{"out", "out/first.txt", "out/s.txt", "pkg.zip"}));
    }
}

TEST_F(ZipUnpackerTest, NonZipAndDamagedArchivesAreReported) {
    ASSERT_TRUE(dir.write("html.zip", "<html><body>502 Bad Gateway</body></html>"));
    auto html = ZipUnpacker::unpack(dir.file("html.zip"), target());
    EXPECT_EQ(html.result, Result::NotAnArchive);
    // The message names the archive, so that a web server's error page saved as a zip can be
    // traced to its file.
    EXPECT_NE(html.error.find("html.zip"), std::string::npos) << html.error;

    auto missing = ZipUnpacker::unpack(dir.file("absent.zip"), target());
    // A missing file gives the same result as a file that is no zip; the result alone does not
    // tell them apart.
    EXPECT_EQ(missing.result, Result::NotAnArchive);

    // Valid directory at the end, but the deflated data of the entry is overwritten with garbage.
    std::string bytes = ZipBuilder().file("data.bin", std::string(5000, 'q')).bytes();
    // The loop below writes up to index 59, so the string has to be longer than that.
    ASSERT_GT(bytes.size(), 60u);
    // A local header takes 30 bytes and the name data.bin 8, so without an extra field the data
    // starts at offset 38. Starting at 40 leaves the header readable, and the failure comes from
    // inflating.
    for (std::size_t i = 40; i < 60; ++i) bytes[i] = static_cast<char>(0xff);
    ASSERT_TRUE(dir.write("damaged.zip", bytes));
    auto damaged = ZipUnpacker::unpack(dir.file("damaged.zip"), target());
    EXPECT_EQ(damaged.result, Result::CorruptEntry) << damaged.error;
    EXPECT_FALSE(dir.exists("out/data.bin"));

    // Cut in half: the central directory is gone.
    std::string whole = ZipBuilder().file("a.txt", std::string(2000, 'a')).bytes();
    // A zip reader starts from the end record in the archive's last bytes, which the first half
    // cannot hold.
    ASSERT_TRUE(dir.write("cut.zip", whole.substr(0, whole.size() / 2)));
    EXPECT_EQ(ZipUnpacker::unpack(dir.file("cut.zip"), target()).result, Result::NotAnArchive);
}

TEST_F(ZipUnpackerTest, EmptyArchiveSucceeds) {
    // An archive without entries is a success with nothing written, unlike a file that is no
    // archive.
    auto out = unpack(ZipBuilder());
    EXPECT_TRUE(out.ok()) << out.error;
    EXPECT_EQ(out.filesWritten, 0u);
}

TEST_F(ZipUnpackerTest, WithoutFolderCreationAFileNeedsItsFolderEntry) {
    ZipUnpacker::Options strict;
    strict.createParentFolders = false;
    // The folder entries come before the file and parent before child, so each folder exists when
    // it is needed.
    auto listed = unpack(ZipBuilder().folder("a").folder("a/b").file("a/b/x.png", "x"), strict);
    EXPECT_TRUE(listed.ok()) << listed.error;
    EXPECT_EQ(dir.read("out/a/b/x.png"), "x");

    auto unlisted = unpack(ZipBuilder().file("c/d/y.png", "y"), strict);
    EXPECT_EQ(unlisted.result, Result::MissingFolder) << unlisted.error;
    // The refused file must not leave its first missing parent behind either.
    EXPECT_FALSE(dir.exists("out/c"));
}

TEST_F(ZipUnpackerTest, FileWhereAFolderIsNeededFails) {
    // Order decides the error. Here a is already a file when a/b.txt needs it as a folder; below,
    // top is already a folder when a file should take its place.
    auto out = unpack(ZipBuilder().file("a", "file").file("a/b.txt", "x"));
    EXPECT_EQ(out.result, Result::FolderError) << out.error;
    auto dirOverFile = unpack(ZipBuilder().folder("top").file("top", "x"));
    EXPECT_EQ(dirOverFile.result, Result::FileError) << dirOverFile.error;
    EXPECT_TRUE(fs::is_directory(dir.file("out/top")));
}

TEST_F(ZipUnpackerTest, EntriesHoppingBetweenManyFoldersLandInTheirOwn) {
    // Neighbouring entries in different folders, parents reached before and after their children, names
    // with backslashes, more folders than are kept open at once, and a stored entry far larger than one
    // read of the archive.
    ZipBuilder zip;
    std::vector<std::pair<std::string, std::string>> expected;
    // stored is the name inside the archive, onDisk the path it should end up at; they differ for
    // backslash names. The bytes are handed to the archive first, because the next line moves them
    // away.
    auto add = [&](const std::string& stored, const std::string& onDisk, std::string bytes) {
        zip.file(stored, bytes, ZipBuilder::Method::Stored);
        expected.emplace_back(onDisk, std::move(bytes));
    };
    add("deep/a/b/c/one.txt", "deep/a/b/c/one.txt", "1");
    add("deep/a/two.txt", "deep/a/two.txt", "2");
    add("deep\\a\\b\\three.txt", "deep/a/b/three.txt", "3");
    add("deep/x/four.txt", "deep/x/four.txt", "4");
    add("deep/a/b/c/d/five.txt", "deep/a/b/c/d/five.txt", "5");
    // File i goes to p(i % 200)/q(i % 3). File 0 lands in p0/q0 and file 200 in p0/q2, so each p
    // folder is visited twice, 200 entries apart, and needs a new q folder both times.
    for (int i = 0; i < 400; ++i) {
        const std::string path =
            "p" + std::to_string(i % 200) + "/q" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".txt";
        add(path, path, "content " + std::to_string(i));
    }
    // 716813 bytes, not a multiple of any power-of-two buffer, so the last read is a partial one.
    // The entry also returns to deep/a after 400 files elsewhere.
    add("deep/a/big.bin", "deep/a/big.bin", noise(700 * 1024 + 13, 7));

    const std::size_t before = openDescriptors();
    auto out = unpack(zip);
    ASSERT_TRUE(out.ok()) << out.error;
    EXPECT_EQ(openDescriptors(), before);  // every folder kept open during the run is closed again
    EXPECT_EQ(out.filesWritten, expected.size());
    for (const auto& [path, bytes] : expected) EXPECT_EQ(dir.read("out/" + path), bytes) << path;
}

TEST_F(ZipUnpackerTest, RunningShortOfDescriptorsGivesUpKeptFoldersInsteadOfFailing) {
    ZipBuilder zip;
    // Sixty files in folders of their own, two levels each, make 120 folders below out.
    for (int i = 0; i < 60; ++i) zip.file("d" + std::to_string(i) + "/e/f.txt", std::to_string(i));
    // Written before the limit drops, and unpack is called directly below, so only the unpacking
    // itself has to manage with few descriptors.
    ASSERT_TRUE(zip.writeTo(archive()));

    // Leave the run only a handful of free descriptor numbers.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    int free = 0;
    int limit = 0;
    // F_GETFD fails on a number that is not open. With 0 to 4 open, the loop finds 5 to 10 free
    // and ends with limit 11; new descriptors must be below the limit, so six remain.
    while (free < 6) {
        if (::fcntl(limit, F_GETFD) < 0) ++free;
        ++limit;
    }
    rlimit tight = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without privileges.
    tight.rlim_cur = static_cast<rlim_t>(limit);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    auto out = ZipUnpacker::unpack(archive(), target());
    ::setrlimit(RLIMIT_NOFILE, &old);

    ASSERT_TRUE(out.ok()) << out.error;
    EXPECT_EQ(out.filesWritten, 60u);
    EXPECT_EQ(dir.read("out/d0/e/f.txt"), "0");
    EXPECT_EQ(dir.read("out/d59/e/f.txt"), "59");
}

}  // namespace
