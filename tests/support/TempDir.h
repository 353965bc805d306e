#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qz::test {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it when the object goes away.
// Removal never follows symbolic links, so a link that points out of the folder only loses the link.
class TempDir {
  public:
    explicit TempDir(std::string_view prefix = "qz");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Absolute path, without a trailing "/".
    const std::string& path() const { return path_; }
    // path() + "/" + relative.
    std::string file(std::string_view relative) const;

    // Writes bytes to path()/relative, creating its parent folders; false on failure.
    bool write(std::string_view relative, std::string_view bytes) const;
    // Whole content of path()/relative, or nothing when it cannot be read.
    std::optional<std::string> read(std::string_view relative) const;
    bool exists(std::string_view relative) const;
    // Creates path()/relative and its parents; false on failure.
    bool makeFolder(std::string_view relative) const;

    // Whole content of any file, or nothing when it cannot be read.
    static std::optional<std::string> readFile(const std::string& path);
    static bool writeFile(const std::string& path, std::string_view bytes);

  private:
    std::string path_;
};

}  // namespace qz::test
