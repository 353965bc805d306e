#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::test {

// Builds small zip archives for tests. Names are stored exactly as given (absolute names, "..", backslashes,
// very long names), so hostile archives are as easy to make as ordinary ones.
class ZipBuilder {
  public:
    enum class Method { Stored, Deflated };

    struct Entry {
        std::string name;  // stored as is; a name ending in "/" is a directory entry
        std::string bytes;
        Method method = Method::Deflated;
        std::optional<std::uint32_t> crc;       // recorded CRC instead of the real one (for corrupt entries)
        std::optional<std::uint32_t> unixMode;  // full st_mode stored in the external attributes
        // Recorded uncompressed size instead of the real one (for entries whose data does not match it).
        std::optional<std::uint64_t> declaredSize;
    };

    ZipBuilder& file(std::string name, std::string bytes, Method method = Method::Deflated);
    ZipBuilder& folder(std::string name);  // a "/" is appended when missing
    // A file entry whose recorded CRC is wrong; its data is intact, so only the CRC check can catch it.
    ZipBuilder& corruptCrc(std::string name, std::string bytes, Method method = Method::Deflated);
    // A symbolic link entry (unix mode S_IFLNK) whose content is the link target.
    ZipBuilder& symlink(std::string name, std::string target);
    ZipBuilder& entry(Entry e);

    // Writes the archive to path; false on any failure.
    bool writeTo(const std::string& path) const;
    // The archive's bytes (built through a temporary file); empty on failure.
    std::string bytes() const;

    const std::vector<Entry>& entries() const { return entries_; }

  private:
    std::vector<Entry> entries_;
};

}  // namespace qz::test
