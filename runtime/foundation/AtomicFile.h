#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

// Replaces `path` with `bytes` so that a reader sees either the old or the new content: the bytes go to a
// temporary file beside it, created with `mode` (umask aside), flushed to the disk, then renamed into place.
// The folder is created when missing. False, and the old file untouched, when any step fails.
bool writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode = 0600);

// Moves an unreadable store to `path` + ".bad" (replacing an older one), keeping it for inspection instead of
// overwriting it with the next change.
void moveFileAside(const std::string& path);
