#pragma once

#include <string>

// Search-path and file operations for the scripts. Files change only inside the home's Documents/,
// Library/Caches/ and tmp/ (qz::SandboxPath); what lies elsewhere, or is one of those folders itself, is
// refused with a log line and left untouched. Main thread only.
class QzFileHelper {
  public:
    // Empties the engine's resource search paths and its cache of resolved paths.
    static void removeAllSearchPath();
    // Appends dir + "/?.lua" to the script engine's package.path.
    static void addScriptsSearchPath(std::string dir);
    // Renames a file or folder (absolute paths): 0 on success, -1 on failure or refusal.
    static int renameFile(std::string from, std::string to);
    // Removes a file, or a folder with everything below it, without following links (a link goes, its target
    // stays); a missing path changes nothing. Always 0.
    static int removeFile(std::string path);
};
