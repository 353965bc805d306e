/*
 * Runs a loopback TCP peer on its own thread: a poll loop accepts connections, cuts the incoming
 * bytes into frames with a 12-byte little-endian header, records them, and sends back an echo, a
 * responder's answer or both. While that thread runs it alone handles the connections; callers
 * reach them by posting commands, with a byte down a pipe to wake the poll. The mutex covers the
 * command queue, the responder and the recorded frames and bytes. Output the socket will not take
 * yet stays with its connection until poll reports room.
 */
#include "tests/support/FramePeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <memory>

namespace qz::test {

namespace {

constexpr int kBacklog = 16;

void setNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
}

// Low byte first, and bits beyond the given width are dropped: 300 in 2 bytes becomes 2C 01.
void putLe(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The caller must have checked that the bytes are there. The cast to unsigned char stops bytes
// from 80 hex up from sign-extending over the higher ones.
uint32_t getLe(const std::string& in, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace

// Any failure returns before the thread starts. Port 0 lets the system pick a free port, which
// getsockname then reads back.
FramePeer::FramePeer(Mode mode, uint16_t port, int receiveBuffer) : mode_(mode) {
    int fds[2];
    if (pipe(fds) != 0) return;
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
    setNonBlocking(wakeRead_);
    setNonBlocking(wakeWrite_);

    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Set before listen so that accepted connections inherit it (and their window is sized by it).
    if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in addr = loopback(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, kBacklog) != 0) {
        close(fd);
        return;
    }
    socklen_t alen = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &alen);
    port_ = ntohs(addr.sin_port);
    setNonBlocking(fd);
    listenFd_ = fd;
    thread_ = std::thread([this] { run(); });
}

// The join comes before the closes because the loop uses these descriptors until it ends.
FramePeer::~FramePeer() {
    quit_ = true;
    if (wakeWrite_ >= 0) {
        const char c = 'q';
        [[maybe_unused]] auto n = write(wakeWrite_, &c, 1);
    }
    if (thread_.joinable()) thread_.join();
    for (auto& c : conns_) close(c.fd);
    if (dummyFd_ >= 0) close(dummyFd_);
    if (listenFd_ >= 0) close(listenFd_);
    if (wakeRead_ >= 0) close(wakeRead_);
    if (wakeWrite_ >= 0) close(wakeWrite_);
}

// The length field counts the header too, so a 5-byte body gives 17. readFrom takes the field as
// signed 16-bit, which limits a body to 32755 bytes.
std::string FramePeer::frame(int type, int nid, int pid, std::string_view body) {
    std::string out;
    putLe(out, static_cast<uint32_t>(12 + body.size()), 2);
    putLe(out, static_cast<uint32_t>(type), 2);
    putLe(out, static_cast<uint32_t>(nid), 4);
    putLe(out, static_cast<uint32_t>(pid), 4);
    out.append(body);
    return out;
}

// The length is written as given, so a test can announce more bytes than it sends, or fewer than
// the 12 that readFrom accepts.
std::string FramePeer::header(int len, int type, int nid, int pid) {
    std::string out;
    putLe(out, static_cast<uint32_t>(len), 2);
    putLe(out, static_cast<uint32_t>(type), 2);
    putLe(out, static_cast<uint32_t>(nid), 4);
    putLe(out, static_cast<uint32_t>(pid), 4);
    return out;
}

void FramePeer::setResponder(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

void FramePeer::post(std::function<void()> command) {
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(std::move(command));
    }
    // Written after the command is queued, so the woken loop finds it. If the pipe is full the
    // write fails harmlessly, as a wake-up is already waiting.
    const char c = 'c';
    [[maybe_unused]] auto n = write(wakeWrite_, &c, 1);
}

// Blocks until the command has run, so it needs a running loop and must not be called from the
// peer thread, which would wait for itself. The promise is shared because std::function needs a
// copyable callable.
void FramePeer::runOnPeer(std::function<void()> command) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    post([command = std::move(command), done] {
        command();
        done->set_value();
    });
    ran.wait();
}

// Goes to the newest connection and is dropped if there is none.
void FramePeer::send(std::string bytes) {
    post([this, bytes = std::move(bytes)] {
        if (conns_.empty()) return;
        conns_.back().out += bytes;
        writeTo(conns_.back());
    });
}

void FramePeer::closeConnections() {
    post([this] {
        while (!conns_.empty()) closeConn(conns_.size() - 1);
    });
}

void FramePeer::setStalled(bool stalled) {
    stalled_ = stalled;
    // The empty command wakes poll, so the new event mask applies at once and not after the 200 ms
    // timeout.
    post([] {});
}

void FramePeer::setHoldConnects(bool hold) {
    // Without a thread, runOnPeer would wait forever.
    if (!thread_.joinable()) return;
    runOnPeer([this, hold] {
        if (hold == hold_) return;
        hold_ = hold;
        if (!hold) {
            listen(listenFd_, kBacklog);
            return;
        }
        // A backlog of 0 leaves room for one queued connection; the dummy takes it.
        listen(listenFd_, 0);
        dummyFd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = loopback(port_);
        // The system completes this connect without an accept, so it does not block the loop. The
        // local port noted below lets acceptOne recognise the dummy after release.
        connect(dummyFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t alen = sizeof addr;
        getsockname(dummyFd_, reinterpret_cast<sockaddr*>(&addr), &alen);
        dummyPort_ = ntohs(addr.sin_port);
    });
}

std::vector<FramePeer::Frame> FramePeer::frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

size_t FramePeer::frameCount() const {
    std::lock_guard lock(mutex_);
    return frames_.size();
}

std::string FramePeer::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

void FramePeer::acceptOne() {
    sockaddr_in from{};
    socklen_t flen = sizeof from;
    const int fd = accept(listenFd_, reinterpret_cast<sockaddr*>(&from), &flen);
    if (fd < 0) return;
    if (dummyFd_ >= 0 && ntohs(from.sin_port) == dummyPort_) {
        close(fd);
        close(dummyFd_);
        dummyFd_ = -1;
        return;
    }
    setNonBlocking(fd);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    conns_.push_back(Conn{fd, {}, {}});
    ++accepted_;
    ++open_;
}

void FramePeer::closeConn(size_t index) {
    close(conns_[index].fd);
    conns_.erase(conns_.begin() + static_cast<long>(index));
    --open_;
    ++closed_;
}

// Returns false when the connection should be closed. An incomplete frame stays in the input
// buffer: of 30 bytes starting with a 17-byte frame, 13 wait for the next read.
bool FramePeer::readFrom(Conn& c) {
    char buf[65536];
    const ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    if (n == 0) return false;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    bytesIn_ += static_cast<size_t>(n);
    c.in.append(buf, static_cast<size_t>(n));
    Responder responder;
    {
        // Copied so that the responder runs without the lock and may itself call frames() or
        // send().
        std::lock_guard lock(mutex_);
        received_.append(buf, static_cast<size_t>(n));
        responder = responder_;
    }
    while (c.in.size() >= 12) {
        const auto len = static_cast<int16_t>(getLe(c.in, 0, 2));
        if (len < 12) return false;  // corrupt stream: drop the client
        if (c.in.size() < static_cast<size_t>(len)) break;
        Frame f;
        f.len = len;
        f.type = static_cast<int16_t>(getLe(c.in, 2, 2));
        f.nid = static_cast<int32_t>(getLe(c.in, 4, 4));
        f.pid = static_cast<int32_t>(getLe(c.in, 8, 4));
        f.body = c.in.substr(12, static_cast<size_t>(len) - 12);
        if (mode_ == Mode::Echo) c.out.append(c.in, 0, static_cast<size_t>(len));
        if (responder) c.out += responder(f);
        c.in.erase(0, static_cast<size_t>(len));
        // Recorded before the reply is written, so a frame seen by a test does not mean its answer
        // has left.
        std::lock_guard lock(mutex_);
        frames_.push_back(std::move(f));
    }
    return writeTo(c);
}

bool FramePeer::writeTo(Conn& c) {
    while (!c.out.empty()) {
        const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        // A full socket buffer is no failure: the rest stays queued and run() asks for POLLOUT.
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        c.out.erase(0, static_cast<size_t>(n));
    }
    return true;
}

void FramePeer::run() {
    std::vector<pollfd> fds;
    while (!quit_) {
        fds.clear();
        fds.push_back({wakeRead_, POLLIN, 0});
        fds.push_back({listenFd_, static_cast<short>(hold_ ? 0 : POLLIN), 0});
        for (auto& c : conns_) {
            // Unread bytes pile up in the system's buffers, so the client's sends eventually
            // stall. Poll reports hang-ups and errors even with no events requested.
            short ev = stalled_ ? 0 : POLLIN;
            if (!c.out.empty()) ev |= POLLOUT;
            fds.push_back({c.fd, ev, 0});
        }
        if (poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR) break;

        // Drained before the commands are taken: one queued after the swap still has its byte in
        // the pipe and wakes the next poll.
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (read(wakeRead_, drain, sizeof drain) > 0) {
            }
        }
        std::vector<std::function<void()>> commands;
        {
            std::lock_guard lock(mutex_);
            commands.swap(commands_);
        }
        // Connection events first: a command may change the connection list.
        for (size_t i = fds.size(); i-- > 2;) {
            // Entries 0 and 1 are the pipe and the listener. Going backwards keeps the remaining
            // indexes valid when closeConn erases one: closing 2 leaves 1 and 0 in place.
            const size_t ci = i - 2;
            if (ci >= conns_.size()) continue;
            const short re = fds[i].revents;
            bool alive = true;
            if (stalled_) {
                alive = !(re & (POLLHUP | POLLERR));
            } else if (re & (POLLIN | POLLHUP | POLLERR)) {
                alive = readFrom(conns_[ci]);
            }
            if (alive && (re & POLLOUT)) alive = writeTo(conns_[ci]);
            if (!alive) closeConn(ci);
        }
        if (!hold_ && (fds[1].revents & POLLIN)) {
            // The listener does not block, so surplus accepts just fail once the queue is empty.
            for (int k = 0; k < 16; ++k) acceptOne();
        }
        // Run without the lock, so a command may post another, which waits for the next round.
        for (auto& cmd : commands) cmd();
    }
}

}  // namespace qz::test
