/*
 * Collects entries in memory and writes them out through minizip when writeTo() or bytes() is
 * called; neither changes the builder, so an archive can be written again. The convenience methods
 * fill in an Entry and pass it to entry(). Entries that record their own CRC or size go through
 * minizip's raw mode, where the data is compressed here and the header values are supplied by
 * hand. Names with NUL bytes need a second pass over the closed file.
 */
#include "tests/support/ZipBuilder.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cstring>
#include <utility>

#include "minizip/zip.h"
#include "tests/support/TempDir.h"

namespace qz::test {

namespace {

// Raw deflate (no zlib header), as stored inside a zip entry.
bool rawDeflate(const std::string& in, std::string& out) {
    z_stream s;
    std::memset(&s, 0, sizeof s);
    if (deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // The bound leaves room for the whole result, so a single Z_FINISH call can end the stream;
    // anything but Z_STREAM_END counts as failure.
    out.resize(deflateBound(&s, static_cast<uLong>(in.size())) + 16);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    s.avail_in = static_cast<uInt>(in.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return rc == Z_STREAM_END;
}

bool addEntry(zipFile zip, const ZipBuilder::Entry& e) {
    zip_fileinfo info;
    std::memset(&info, 0, sizeof info);
    // The month stays 0, which is January, so entries carry the fixed date 2020-01-01 and do not
    // depend on the clock.
    info.tmz_date.tm_year = 2020;
    info.tmz_date.tm_mday = 1;
    // The unix mode sits in the upper 16 bits: a symlink's 0120777 is 0xA1FF and becomes
    // 0xA1FF0000.
    if (e.unixMode) info.external_fa = static_cast<uLong>(*e.unixMode) << 16;

    const int method = e.method == ZipBuilder::Method::Stored ? 0 : Z_DEFLATED;
    // Outside raw mode minizip works out CRC and size itself, so overriding either one needs raw
    // mode.
    const bool raw = e.crc.has_value() || e.declaredSize.has_value();
    const int zip64 = e.bytes.size() >= 0xffffffffu ? 1 : 0;
    // Version "made by" 3 (unix) so that external attributes carry a unix mode.
    if (zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                Z_DEFAULT_COMPRESSION, raw ? 1 : 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY,
                                nullptr, 0, 3 << 8, 0, zip64) != ZIP_OK)
        return false;

    std::string payload;
    const std::string* data = &e.bytes;
    if (raw && method == Z_DEFLATED) {
        if (!rawDeflate(e.bytes, payload)) return false;
        data = &payload;
    }
    if (!data->empty() &&
        zipWriteInFileInZip(zip, data->data(), static_cast<unsigned>(data->size())) != ZIP_OK)
        return false;
    if (raw) {
        // A value that was not overridden falls back to the real one: four bytes with a
        // declaredSize of 10 record size 10 and the correct CRC.
        const auto real = static_cast<uLong>(
            crc32(0, reinterpret_cast<const Bytef*>(e.bytes.data()), static_cast<uInt>(e.bytes.size())));
        return zipCloseFileInZipRaw64(zip, e.declaredSize.value_or(e.bytes.size()), e.crc.value_or(real)) ==
               ZIP_OK;
    }
    return zipCloseFileInZip(zip) == ZIP_OK;
}

}  // namespace

ZipBuilder& ZipBuilder::file(std::string name, std::string bytes, Method method) {
    return entry(Entry{std::move(name), std::move(bytes), method, std::nullopt, std::nullopt, std::nullopt});
}

ZipBuilder& ZipBuilder::folder(std::string name) {
    // An empty name becomes "/".
    if (name.empty() || name.back() != '/') name += '/';
    return entry(Entry{
        std::move(name), {}, Method::Stored, std::nullopt, std::uint32_t(S_IFDIR | 0755), std::nullopt});
}

ZipBuilder& ZipBuilder::corruptCrc(std::string name, std::string bytes, Method method) {
    // XOR with a non-zero constant changes the value whatever the data is, so the recorded CRC
    // cannot match by chance.
    const std::uint32_t real =
        static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
    return entry(
        Entry{std::move(name), std::move(bytes), method, real ^ 0x5a5a5a5au, std::nullopt, std::nullopt});
}

ZipBuilder& ZipBuilder::symlink(std::string name, std::string target) {
    return entry(Entry{std::move(name), std::move(target), Method::Stored, std::nullopt,
                       std::uint32_t(S_IFLNK | 0777), std::nullopt});
}

ZipBuilder& ZipBuilder::entry(Entry e) {
    entries_.push_back(std::move(e));
    return *this;
}

bool ZipBuilder::writeTo(const std::string& path) const {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    // zip.h takes names as C strings; a name with NUL bytes is written with a stand-in of the same length
    // and patched into the finished file (local and central headers both).
    std::vector<std::pair<std::string, std::string>> patches;
    for (const Entry& e : entries_) {
        Entry written = e;
        if (e.name.find('\0') != std::string::npos) {
            // Swapping byte for byte keeps the length, so the name lengths and offsets in the
            // headers stay right after patching: "a\0b" is written as "a\x1fb".
            for (char& c : written.name)
                if (c == '\0') c = '\x1f';
            patches.emplace_back(written.name, e.name);
        }
        if (!addEntry(zip, written)) {
            ok = false;
            break;
        }
    }
    // The archive is closed even after a failed entry, which releases the handle; patching needs
    // the finished file on disk.
    if (zipClose(zip, nullptr) != ZIP_OK) ok = false;
    if (!ok || patches.empty()) return ok;
    std::optional<std::string> bytes = TempDir::readFile(path);
    if (!bytes) return false;
    for (const auto& [standIn, real] : patches) {
        for (std::size_t at = bytes->find(standIn); at != std::string::npos;
             at = bytes->find(standIn, at + 1))
            bytes->replace(at, real.size(), real);
    }
    return TempDir::writeFile(path, *bytes);
}

// An empty string can stand for failure because even an archive without entries holds its end
// record. The file is read before dir goes out of scope.
std::string ZipBuilder::bytes() const {
    TempDir dir("qz-zip");
    const std::string path = dir.file("archive.zip");
    if (!writeTo(path)) return {};
    return TempDir::readFile(path).value_or(std::string());
}

}  // namespace qz::test
