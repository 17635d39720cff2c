/*
 * Carries curses output through a socket pair: the stdio stream writes into one end, and receive()
 * takes one packet at a time from the other and counts it. collect_until_closed() sleeps in poll()
 * and leaves the reading to collect(), whose mutex keeps two threads from receiving at once.
 */
#include "support/terminal_output.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// Larger than any one screen's update.
constexpr std::size_t PACKET_LIMIT = 1 << 16;

}  // namespace

terminal_output::terminal_output() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0) throw std::runtime_error("socketpair");
    read_fd_ = fds[1];
    stream_ = fdopen(fds[0], "w");
    if (stream_ == nullptr) throw std::runtime_error("fdopen");
}

terminal_output::~terminal_output() {
    close_stream();
    ::close(read_fd_);
}

void terminal_output::close_stream() {
    if (stream_ != nullptr) std::fclose(stream_);
    stream_ = nullptr;
}

bool terminal_output::receive() {
    static thread_local char packet[PACKET_LIMIT];
    ssize_t n = recv(read_fd_, packet, sizeof packet, MSG_DONTWAIT);
    // Zero means the writing end is closed; a negative result, such as nothing waiting, ends this
    // round without setting closed_.
    if (n == 0) closed_ = true;
    if (n <= 0) return false;
    ++writes_;
    bytes_ += n;
    if (keeping_) received_.append(packet, static_cast<std::size_t>(n));
    return true;
}

void terminal_output::collect() {
    std::lock_guard<std::mutex> lock(mutex_);
    while (receive()) {
    }
}

void terminal_output::collect_until_closed() {
    while (!closed_) {
        pollfd waiting{read_fd_, POLLIN, 0};
        if (poll(&waiting, 1, -1) < 0) break;
        collect();
    }
}
