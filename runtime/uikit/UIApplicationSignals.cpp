#include "runtime/uikit/UIApplicationSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <thread>

#include "runtime/foundation/NSRunLoop.h"
#include "runtime/uikit/UIApplication.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGUSR1, SIGUSR2};
constexpr unsigned char kQuit = 0;
// Not a signal number: tells the reader that a backstop was armed.
constexpr unsigned char kWake = 0xFF;

// The pipe lives for the whole process: closing it could leave a late handler writing into a reused
// descriptor.
int g_pipe[2] = {-1, -1};
std::atomic<int> g_writeFd{-1};
struct sigaction g_previous[4];
sigset_t g_previousMask;
std::thread g_reader;
bool g_installed = false;

std::atomic<int64_t> g_boundMillis{3000};
// The armed timed end: steady-clock milliseconds at which it is due (0: none) and its signal.
std::atomic<int64_t> g_backstopAt{0};
std::atomic<int> g_backstopSignal{0};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the descriptor");

int64_t nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch()).count();
}

void onSignal(int signalNumber) {
    int saved = errno;
    int fd = g_writeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        unsigned char byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] ssize_t n = write(fd, &byte, 1);  // non-blocking: a full pipe drops the signal
    }
    errno = saved;
}

// A stuck main thread may hold a stream's lock (blocked writing into a full pipe): flush what can be had
// within a short while, then end regardless.
void flushStream(FILE* stream) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (ftrylockfile(stream) == 0) {
            fflush_unlocked(stream);
            funlockfile(stream);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

[[noreturn]] void endNow(int signalNumber) {
    flushStream(stdout);
    flushStream(stderr);
    _exit(128 + signalNumber);
}

sigset_t handledSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kSignals) sigaddset(&set, s);
    return set;
}

void readLoop() {
    // Only this thread takes the signals: a main thread stuck in a script must not be the one interrupted,
    // and a sanitizer runtime delivers a signal only when its thread next enters the runtime.
    const sigset_t signals = handledSignals();
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    int pendingSignal = 0;  // a terminate asked for by a signal and not served yet
    int64_t pendingDue = 0;
    for (;;) {
        int64_t due = pendingDue;
        int dueSignal = pendingSignal;
        const int64_t armed = g_backstopAt.load();
        if (armed != 0 && (due == 0 || armed < due)) {
            due = armed;
            dueSignal = g_backstopSignal.load();
        }
        int timeout = -1;
        if (due != 0) {
            const int64_t left = due - nowMillis();
            if (left <= 0) endNow(dueSignal);
            timeout = static_cast<int>(left > 60000 ? 60000 : left);
        }
        pollfd p{g_pipe[0], POLLIN, 0};
        const int ready = poll(&p, 1, timeout);
        if (ready < 0 && errno != EINTR) return;
        if (ready <= 0) continue;
        unsigned char byte = 0;
        ssize_t n = read(g_pipe[0], &byte, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0 || byte == kQuit) return;
        if (byte == kWake) continue;
        const int signalNumber = byte;
        if (signalNumber == SIGINT || signalNumber == SIGTERM) {
            if (pendingSignal != 0) endNow(signalNumber);
            pendingSignal = signalNumber;
            pendingDue = nowMillis() + g_boundMillis.load();
        }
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
    // Blocked here before the reader starts, so this thread and those it makes later leave them to the reader.
    const sigset_t signals = handledSignals();
    pthread_sigmask(SIG_BLOCK, &signals, &g_previousMask);
    try {
        g_reader = std::thread(readLoop);
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &g_previousMask, nullptr);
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
    g_backstopAt.store(0);
    pthread_sigmask(SIG_SETMASK, &g_previousMask, nullptr);
    g_installed = false;
}

void UIApplicationSignals::setTerminateBound(double seconds) {
    if (!(seconds > 0 && seconds <= 600)) return;
    g_boundMillis.store(static_cast<int64_t>(seconds * 1000));
}

double UIApplicationSignals::terminateBound() {
    return static_cast<double>(g_boundMillis.load()) / 1000.0;
}

void UIApplicationSignals::armTerminateBackstop(double seconds, int signalNumber) {
    if (!(seconds >= 0 && seconds < 1e9)) return;
    g_backstopSignal.store(signalNumber);
    g_backstopAt.store(nowMillis() + static_cast<int64_t>(seconds * 1000) + g_boundMillis.load());
    // A reader already waiting learns of the new deadline.
    if (g_pipe[1] >= 0) {
        unsigned char wake = kWake;
        [[maybe_unused]] ssize_t n = write(g_pipe[1], &wake, 1);
    }
}
