#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace qz::test {

// Runs a program of the build (qzhost, qzpack, ...) as a real process and collects what it writes.
struct ProcessResult {
    int exitCode = -1;  // -1 when it was killed by a signal or the bound
    bool timedOut = false;
    std::string output;  // standard output and standard error, interleaved as written
};

// Path of an executable in the build tree.
std::string buildProgram(const std::string& name);

// Runs `program` with `args`; kills it after boundSeconds. `onOutput` sees the output gathered so far each
// time more arrives, with the child's pid (to send it signals); it answers nothing.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args, double boundSeconds,
                         const std::function<void(int pid, const std::string& output)>& onOutput = {});

// What process tests ask of the output.
inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
inline std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace qz::test
