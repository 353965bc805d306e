/*
 * Classifies a path by resolving its parent folders through the file system and comparing the
 * result with the three sandbox roots. The last component is split off first and appended again
 * after its parent is resolved, so it need not exist and a link there is not followed. The roots
 * are resolved the same way, which makes both sides of the comparison free of links.
 */
#include "sources/SandboxPath.h"

#include <climits>
#include <cstdlib>
#include <optional>

#include "runtime/foundation/NSPathUtilities.h"

namespace qz {

namespace {

// Fails with nullopt when any component is missing or cannot be searched, because realpath needs
// the whole path to exist.
std::optional<std::string> realPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer)) return std::nullopt;
    return std::string(buffer);
}

// The separator test stops a sibling from matching by prefix: with root "/a/tmp", "/a/tmp/x" is
// below it but "/a/tmpx" is not. Root "/" has its own case because it already ends in the
// separator.
bool isBelow(const std::string& path, const std::string& root) {
    if (root == "/") return path.size() > 1;
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

}  // namespace

SandboxPath::Resolved SandboxPath::resolve(const std::string& path) {
    Resolved out;
    if (path.empty() || path[0] != '/') return out;

    // Split off the last component (trailing slashes do not make one).
    std::size_t end = path.find_last_not_of('/');
    std::string resolved(1, '/');  // all slashes: the root folder
    if (end != std::string::npos) {
        const std::size_t slash = path.rfind('/', end);
        // The parent keeps its slash, so "/a" yields "/" and not an empty string. For "/a/b//",
        // end is 3 and slash is 2, giving parent "/a/" and last "b".
        const std::string parent = path.substr(0, slash + 1);
        const std::string last = path.substr(slash + 1, end - slash);
        if (last == "." || last == "..") {
            // A folder reached through its own name: the whole path resolves as the folder it is.
            auto whole = realPath(path);
            if (!whole) {
                out.place = Place::Missing;
                return out;
            }
            resolved = *whole;
        } else {
            auto folder = realPath(parent);
            if (!folder) {
                out.place = Place::Missing;
                return out;
            }
            resolved = *folder;
            // realpath returns no trailing slash except for "/" itself, where adding one would
            // give "//".
            if (resolved.back() != '/') resolved.push_back('/');
            resolved.append(last);
        }
    }

    out.path = resolved;
    out.place = Place::Outside;
    for (const std::string& root : {NSDocumentsDirectory(), NSCachesDirectory(), NSTemporaryDirectory()}) {
        auto real = realPath(root);
        // A root that does not exist cannot contain anything, so the others are still tried.
        if (!real) continue;
        if (resolved == *real) {
            out.place = Place::Root;
            break;
        }
        if (isBelow(resolved, *real)) {
            out.place = Place::Inside;
            break;
        }
    }
    return out;
}

const char* SandboxPath::describe(Place place) {
    switch (place) {
        case Place::NotAbsolute:
            return "not an absolute path";
        case Place::Missing:
            return "its folder does not exist";
        case Place::Outside:
            return "outside Documents/, Library/Caches/ and tmp/";
        case Place::Root:
            return "a sandbox root itself";
        case Place::Inside:
            return "inside the sandbox";
    }
    return "";
}

}  // namespace qz
