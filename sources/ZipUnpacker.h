#pragma once

#include <cstddef>
#include <string>

namespace qz {

// Unpacks a zip archive into a folder without ever writing outside it. Shared by the package download and
// the file batch download; the callers decide what happens to the archive afterwards.
class ZipUnpacker {
  public:
    enum class Result {
        Ok,
        NotAnArchive,   // the file is missing or is not a zip archive
        BadArchive,     // the archive's directory or an entry's header cannot be read
        UnsafeName,     // absolute name, ".." component, drive prefix, NUL byte or empty name
        SymbolicLink,   // a folder on the way (or the entry itself) is a symbolic link
        FolderError,    // a folder cannot be created or opened
        MissingFolder,  // a file's folder does not exist and folder creation is off
        FileError,      // the output file cannot be created, written or put in place
        CorruptEntry,   // CRC mismatch, data shorter or longer than the declared size, bad compressed
                        // data, or the entry is encrypted / uses an unknown method
    };

    struct Options {
        // Create the folders of a file entry that has no directory entries of its own.
        bool createParentFolders = true;
        // A directory entry whose folder cannot be made or opened is passed over instead of failing the run;
        // a file entry under it still fails when its folder is opened.
        bool ignoreFolderEntryErrors = false;
        // Refuse (UnsafeName) a file entry that would land in the archive's own place.
        bool refuseArchiveItself = false;
    };

    struct Outcome {
        Result result = Result::Ok;
        std::string error;  // readable text naming the entry and the cause; empty on success
        std::string entry;  // name of the entry that failed, as stored in the archive
        std::size_t filesWritten = 0;
        bool ok() const { return result == Result::Ok; }
    };

    // Unpacks every entry of zipPath into targetFolder (created when missing), in archive order. The first
    // failing entry ends the run; entries unpacked before it stay. A file entry is written to a temporary
    // name and renamed into place only after its size and CRC checked out, so a failed entry never replaces
    // an older copy. New folders and files get the normal umask. Backslashes in names count as folder
    // separators.
    static Outcome unpack(const std::string& zipPath, const std::string& targetFolder);
    static Outcome unpack(const std::string& zipPath, const std::string& targetFolder,
                          const Options& options);

    static const char* resultName(Result result);
};

}  // namespace qz
