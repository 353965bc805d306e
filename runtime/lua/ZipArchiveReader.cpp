/*
 * Walks a zip archive held in memory by giving minizip a set of I/O callbacks that work on a
 * cursor over the caller's bytes. forEachEntry keeps the cursor on its stack and passes it as the
 * opaque pointer, which memOpen hands back as the stream for the other callbacks. Entries are
 * inflated one at a time and given to the visitor, and a failed entry becomes a status rather than
 * ending the walk.
 */
#include "runtime/lua/ZipArchiveReader.h"

#include <unzip.h>

#include <cstring>

namespace qz::lua {
namespace {

// Borrows the bytes. pos stays within 0..size, so size - pos in memRead cannot wrap.
struct MemoryStream {
    const char* data;
    uLong size;
    uLong pos;
};

voidpf ZCALLBACK memOpen(voidpf opaque, const char*, int) {
    static_cast<MemoryStream*>(opaque)->pos = 0;
    return opaque;
}

uLong ZCALLBACK memRead(voidpf, voidpf stream, void* buf, uLong size) {
    auto* m = static_cast<MemoryStream*>(stream);
    // Clamped to what is left: with size 100 and pos 90, a request for 32 bytes yields 10, and at
    // the end 0.
    uLong n = m->size - m->pos < size ? m->size - m->pos : size;
    std::memcpy(buf, m->data + m->pos, n);
    m->pos += n;
    return n;
}

uLong ZCALLBACK memWrite(voidpf, voidpf, const void*, uLong) {
    return 0;
}

long ZCALLBACK memTell(voidpf, voidpf stream) {
    return static_cast<long>(static_cast<MemoryStream*>(stream)->pos);
}

long ZCALLBACK memSeek(voidpf, voidpf stream, uLong offset, int origin) {
    auto* m = static_cast<MemoryStream*>(stream);
    uLong base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            base = 0;
            break;
        case ZLIB_FILEFUNC_SEEK_CUR:
            base = m->pos;
            break;
        case ZLIB_FILEFUNC_SEEK_END:
            base = m->size;
            break;
        default:
            return -1;
    }
    // Compared by subtraction so that no sum can overflow. Landing exactly on the end is allowed;
    // from SEEK_END only offset 0 passes.
    if (offset > m->size - base) return -1;
    m->pos = base + offset;
    return 0;
}

int ZCALLBACK memClose(voidpf, voidpf) {
    return 0;
}
int ZCALLBACK memError(voidpf, voidpf) {
    return 0;
}

}  // namespace

bool ZipArchiveReader::forEachEntry(std::string_view data, const Visitor& visit) {
    // uLong has 32 bits on some platforms, where the cast below would cut a larger size.
    if (data.size() > 0xFFFFFFFFul) return false;
    MemoryStream stream{data.data(), static_cast<uLong>(data.size()), 0};
    zlib_filefunc_def io{};
    io.zopen_file = memOpen;
    io.zread_file = memRead;
    io.zwrite_file = memWrite;
    io.ztell_file = memTell;
    io.zseek_file = memSeek;
    io.zclose_file = memClose;
    io.zerror_file = memError;
    io.opaque = &stream;

    unzFile zip = unzOpen2("memory", &io);
    if (!zip) return false;

    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        unz_file_info info{};
        char name[1024];
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
            visit("", EntryStatus::Unreadable, std::string());
            continue;
        }
        // size_filename is the stored length, which may exceed the buffer: a name of 2000 bytes is
        // cut to 1023.
        std::string entryName(name, info.size_filename < sizeof name ? info.size_filename : sizeof name - 1);
        // Tested on the declared size, before any buffer of that size is allocated.
        if (info.uncompressed_size > kMaxEntrySize) {
            visit(entryName, EntryStatus::TooLarge, std::string());
            continue;
        }
        if (unzOpenCurrentFile(zip) != UNZ_OK) {
            visit(entryName, EntryStatus::Unreadable, std::string());
            continue;
        }
        std::string bytes(info.uncompressed_size, '\0');
        int got =
            bytes.empty() ? 0 : unzReadCurrentFile(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        // A short read, trailing bytes beyond the declared size or a CRC mismatch all mean a damaged entry.
        char extra;
        bool complete = got == static_cast<int>(bytes.size()) && unzReadCurrentFile(zip, &extra, 1) == 0;
        // minizip reports the CRC result on closing, and only once the entry was read to its end.
        // The close also has to happen for an incomplete entry before the walk moves on.
        bool crcOk = unzCloseCurrentFile(zip) == UNZ_OK;
        if (!complete || !crcOk) {
            visit(entryName, EntryStatus::Unreadable, std::string());
            continue;
        }
        visit(entryName, EntryStatus::Ok, bytes);
    }
    unzClose(zip);
    return true;
}

}  // namespace qz::lua
