/*
 * Runs a child program with its output redirected into one pipe and collects that output until the
 * pipe ends or the time bound passes. The argument list is built before the fork, the child
 * redirects its descriptors and executes, and the parent polls, reads and finally reaps. A failed
 * pipe or fork returns the default result, which has exit code -1 and no timeout.
 */
#include "tests/support/HostProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace qz::test {

std::string buildProgram(const std::string& name) { return std::string(QZ_BINARY_DIR) + "/" + name; }

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args, double boundSeconds,
                         const std::function<void(int, const std::string&)>& onOutput) {
    ProcessResult result;
    int fds[2];
    // The close-on-exec flag keeps both original ends out of the executed program; the copies made
    // by dup2 don't inherit it and survive.
    if (pipe2(fds, O_CLOEXEC) != 0) return result;

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        // The child starts as a fresh process would: nothing blocked that this test process blocked.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, STDIN_FILENO);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // With the parent's own write end still open, read would not report end of file after the
    // child exits.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return result;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(boundSeconds);
    char buffer[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready <= 0) continue;
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        result.output.append(buffer, static_cast<size_t>(n));
        if (onOutput) onOutput(pid, result.output);
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!result.timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

}  // namespace qz::test
