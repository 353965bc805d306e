/*
 * Formats printf-style lines of any length and hands them to the system log; debug lines are
 * dropped before any formatting.
 */
#include "orvel/Class/Public/KLog.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "orvel/Class/Model/KGameData.h"
#include "runtime/foundation/NSLog.h"

namespace {
void write(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // The measuring pass uses up its argument list, so it works on a copy.
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) return;
    std::vector<char> line(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(line.data(), line.size(), format, args);
    // Passed through "%s" so that percent signs in the finished text are not read as a format
    // again.
    NSLog("%s", line.data());
}
}  // namespace

void KLog::debug(const char* format, ...) {
    if (!KGameData::shareInstance()->isDebug()) return;
    va_list args;
    va_start(args, format);
    write(format, args);
    va_end(args);
}

void KLog::always(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write(format, args);
    va_end(args);
}
