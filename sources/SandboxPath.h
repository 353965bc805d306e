#pragma once

#include <string>

namespace qz {

// Where host services may change files on a script's word: only below the home's Documents/, Library/Caches/
// and tmp/ (the three sandbox roots). Every service that renames, removes or lists files for scripts asks
// here first, so that "..", "." and links in parent folders cannot lead it elsewhere.
class SandboxPath {
  public:
    enum class Place {
        NotAbsolute,  // empty or relative
        Missing,      // a parent folder does not exist (nothing there to change)
        Outside,
        Root,    // one of the three roots itself
        Inside,  // below a root
    };
    struct Resolved {
        Place place = Place::NotAbsolute;
        // The absolute path with ".", ".." and every link of its parent folders resolved. The last component
        // is kept as given: a link there is the link itself, not what it points to. Set for Outside, Root and
        // Inside.
        std::string path;
    };

    static Resolved resolve(const std::string& path);
    // "outside", "a sandbox root", ... for log lines.
    static const char* describe(Place place);
};

}  // namespace qz
