#pragma once
// Reads the entries of a zip archive held in memory (minizip over a memory stream). Entry sizes are capped
// and each entry's CRC is checked; an entry that cannot be read is reported as failed, the others go on.

#include <functional>
#include <string>
#include <string_view>

namespace qz::lua {

class ZipArchiveReader {
  public:
    static constexpr unsigned long kMaxEntrySize = 64ul * 1024 * 1024;

    enum class EntryStatus { Ok, TooLarge, Unreadable };
    // name as stored; data is empty unless status is Ok.
    using Visitor = std::function<void(const std::string& name, EntryStatus status, const std::string& data)>;

    // False when the bytes are no zip archive. `data` must stay alive for the call.
    static bool forEachEntry(std::string_view data, const Visitor& visit);
};

}  // namespace qz::lua
