// What the kernel alone charges a host for one key of one player: the key
// comes in on a loopback TCP socket, goes into the game's terminal, the
// game's answer comes out of the terminal and goes back to the page. Here
// the page and the game are processes that only echo and the "host" is the
// benchmark's thread doing just those system calls, so its CPU time per key
// is the floor under grolt-server's own CPU per key on this machine.
//
// Each benchmark reports the host thread's CPU time per key (manual time);
// its legs: the whole path, the socket alone, the terminal alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace {

// About what a game writes for one step on the map, and a page's key frame.
constexpr std::string_view game_answer = "\x1b[12;34H.\x1b[12;35H@\x1b[24;1HLevel: 1  Gold: 0  Hp: 12(12)\x1b[12;35H";
constexpr std::string_view key_frame = "\x81\x85\x01\x02\x03\x04jkey";

[[noreturn]] void fail(const char* what) {
    std::perror(what);
    std::exit(1);
}

double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t put = write(fd, bytes.data(), bytes.size());
        if (put <= 0) fail("write");
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

// A peer process that answers every read with `answer` until its end closes.
pid_t start_echo(int fd, std::string_view answer, int parent_end) {
    pid_t pid = fork();
    if (pid < 0) fail("fork");
    if (pid > 0) return pid;
    close(parent_end);
    std::array<char, 4096> buffer{};
    while (read(fd, buffer.data(), buffer.size()) > 0) write_all(fd, answer);
    _exit(0);
}

struct Loopback {
    int host = -1, page = -1;
};

Loopback loopback_pair() {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        fail("listen");
    Loopback pair;
    pair.page = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(pair.page, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fail("connect");
    pair.host = accept(listener, nullptr, nullptr);
    if (pair.host < 0) fail("accept");
    close(listener);
    return pair;
}

struct Terminal {
    int master = -1, slave = -1;
};

Terminal raw_terminal() {
    Terminal terminal;
    terminal.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal.master < 0 || grantpt(terminal.master) != 0 || unlockpt(terminal.master) != 0) fail("posix_openpt");
    terminal.slave = open(ptsname(terminal.master), O_RDWR | O_NOCTTY);
    if (terminal.slave < 0) fail("open the terminal");
    termios modes{};
    tcgetattr(terminal.slave, &modes);
    cfmakeraw(&modes);
    tcsetattr(terminal.slave, TCSANOW, &modes);
    return terminal;
}

// Waits, asleep as the host is between keys, until fd can be read, then reads it.
void wait_and_read(int epoll, int fd) {
    epoll_event event{};
    while (epoll_wait(epoll, &event, 1, -1) < 1) {
    }
    std::array<char, 4096> buffer{};
    if (read(fd, buffer.data(), buffer.size()) <= 0) fail("read");
}

enum class Leg { whole_path, socket_only, terminal_only };

void key_path(benchmark::State& state, Leg leg) {
    bool with_socket = leg != Leg::terminal_only;
    bool with_terminal = leg != Leg::socket_only;
    Loopback pair = loopback_pair();
    Terminal terminal = raw_terminal();
    // One epoll set for each, as a host's reactor would wake for either.
    int socket_epoll = epoll_create1(0);
    int terminal_epoll = epoll_create1(0);
    // The page answers each frame with the next key: a player typing fast.
    pid_t page = with_socket ? start_echo(pair.page, key_frame, pair.host) : -1;
    pid_t game = with_terminal ? start_echo(terminal.slave, game_answer, terminal.master) : -1;
    for (auto [epoll, fd] : {std::pair{socket_epoll, pair.host}, std::pair{terminal_epoll, terminal.master}}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
    }
    int one = 1;
    setsockopt(pair.host, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(pair.page, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (with_socket) write_all(pair.host, game_answer);  // the page's first key
    for (auto _ : state) {
        double start = thread_cpu_seconds();
        if (with_socket) wait_and_read(socket_epoll, pair.host);
        if (with_terminal) {
            write_all(terminal.master, "j");
            wait_and_read(terminal_epoll, terminal.master);
        }
        if (with_socket) write_all(pair.host, game_answer);
        state.SetIterationTime(thread_cpu_seconds() - start);
    }
    for (int fd : {pair.host, terminal.master, socket_epoll, terminal_epoll}) close(fd);
    for (pid_t child : {page, game}) {
        if (child > 0) {
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
        }
    }
    close(pair.page);
    close(terminal.slave);
}

BENCHMARK_CAPTURE(key_path, whole_path, Leg::whole_path)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(key_path, socket_only, Leg::socket_only)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(key_path, terminal_only, Leg::terminal_only)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
