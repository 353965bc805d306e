#include "runtime/uikit/UIApplicationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

#include "runtime/foundation/NSRunLoop.h"
#include "runtime/uikit/UIApplication.h"

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGUSR1, SIGUSR2};
constexpr unsigned char kQuit = 0;

// The pipe lives for the whole process: closing it could leave a late handler writing into a reused
// descriptor.
int g_pipe[2] = {-1, -1};
std::atomic<int> g_writeFd{-1};
struct sigaction g_previous[4];
std::thread g_reader;
bool g_installed = false;

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the descriptor");

void onSignal(int signalNumber) {
    int saved = errno;
    int fd = g_writeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        unsigned char byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] ssize_t n = write(fd, &byte, 1);  // non-blocking: a full pipe drops the signal
    }
    errno = saved;
}

void readLoop() {
    for (;;) {
        unsigned char byte = 0;
        ssize_t n = read(g_pipe[0], &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || byte == kQuit) return;
        int signalNumber = byte;
        NSRunLoop::mainRunLoop().post(
            [signalNumber] { UIApplication::sharedApplication()->handleSignal(signalNumber); });
    }
}

bool openPipe() {
    if (g_pipe[0] >= 0) return true;
    if (pipe2(g_pipe, O_CLOEXEC) != 0) return false;
    int flags = fcntl(g_pipe[1], F_GETFL);
    fcntl(g_pipe[1], F_SETFL, flags | O_NONBLOCK);
    return true;
}

}  // namespace

bool UIApplicationSignals::install() {
    if (g_installed) return true;
    if (!openPipe()) return false;
    // The loop takes the first thread that reaches it as the main thread; that must be this one, not the
    // reader, which would otherwise get there first when a signal comes before anything else has.
    NSRunLoop::mainRunLoop();
    try {
        g_reader = std::thread(readLoop);
    } catch (...) {
        return false;
    }
    g_writeFd.store(g_pipe[1]);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
    g_installed = true;
    return true;
}

void UIApplicationSignals::uninstall() {
    if (!g_installed) return;
    for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
    g_writeFd.store(-1);
    // Blocking write of the quit byte: the reader is draining, so this cannot wait for long.
    unsigned char quit = kQuit;
    bool sent = false;
    for (;;) {
        ssize_t n = write(g_pipe[1], &quit, 1);
        if (n == 1) {
            sent = true;
            break;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            std::this_thread::yield();
            continue;
        }
        break;
    }
    if (sent) {
        g_reader.join();
    } else {
        g_reader.detach();  // cannot be told to end; it only ever posts to the run loop
    }
    g_installed = false;
}
