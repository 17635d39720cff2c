#include "game/replay_command.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/process_exit.h"
#include "core/text.h"
#include "display/playback_screen.h"
#include "display/screen.h"
#include "game/playback.h"
#include "persistence/asciicast.h"
#include "persistence/recording_format.h"
#include "persistence/scramble.h"
#include "platform/platform_services.h"
#include "platform/signals.h"

namespace {

constexpr const char* USAGE = "usage: grolt --replay FILE [--follow] [--screen [N]] [--asciicast OUT]";
// How often a followed recording is looked at, and the viewer's keys.
constexpr int POLL_MS = 40;
constexpr double FASTEST = 64.0;
constexpr double SLOWEST = 1.0 / 16;
constexpr std::size_t READ_CHUNK = 65536;

struct replay_request {
    const char* path = nullptr;
    bool follow = false;
    bool screen = false;
    int screen_after = -1;
    const char* asciicast = nullptr;
};

struct viewer_state {
    double speed = 1.0;
    bool paused = false;
};

std::string shown_path;
int recording_fd = -1;
viewer_state viewer;
int capture_fd = -1;
off_t captured = 0;
asciicast_writer cast;

[[noreturn]] void refuse(const std::string& why) {
    std::fprintf(stderr, "grolt: %s: %s\n", shown_path.c_str(), why.c_str());
    end_process(1);
}

// A path from the command line, as a message may show it.
std::string printable(const char* path) {
    char shown[256];
    copy_printable_text(shown, path, sizeof shown);
    return shown;
}

[[noreturn]] void usage() {
    std::fprintf(stderr, "grolt: %s\n", USAGE);
    end_process(1);
}

bool all_digits(const char* text) {
    if (*text == '\0') return false;
    for (; *text != '\0'; ++text)
        if (*text < '0' || *text > '9') return false;
    return true;
}

replay_request parse_request(int argc, char** argv) {
    if (argc < 3) usage();
    replay_request request;
    request.path = argv[2];
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--follow") == 0) {
            request.follow = true;
        } else if (std::strcmp(argv[i], "--screen") == 0) {
            request.screen = true;
            if (i + 1 < argc && all_digits(argv[i + 1])) request.screen_after = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--asciicast") == 0 && i + 1 < argc) {
            request.asciicast = argv[++i];
        } else {
            usage();
        }
    }
    // A followed recording is watched: it has no end to check or convert.
    if (request.follow && (request.screen || request.asciicast != nullptr)) usage();
    return request;
}

// Whatever bytes the file has now; false when it has none more.
bool read_available(recording_reader& reader) {
    char buffer[READ_CHUNK];
    bool got = false;
    for (;;) {
        ssize_t n = read(recording_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) refuse(std::strerror(errno));
        if (n == 0) return got;
        reader.add_bytes(buffer, static_cast<std::size_t>(n));
        got = true;
    }
}

// Reads the whole recording through once, so that a damaged one is refused
// before anything is shown or written.
void check_every_record(const std::string& bytes) {
    recording_reader check;
    check.add_bytes(bytes.data(), bytes.size());
    recording_header header;
    if (check.read_header(header) != read_result::done) return;
    input_record record;
    for (;;) {
        read_result result = check.read_record(record);
        if (result == read_result::damaged) refuse(check.reason());
        if (result == read_result::needs_more) break;
    }
    if (!check.at_line_end()) refuse("key " + std::to_string(check.keys_read() + 1) + ": the recording is cut short");
}

bool viewer_left = false;

[[noreturn]] void leave_playback() {
    viewer_left = true;
    throw playback_stop{false, "the viewer left"};
}

// One key of the viewer: the speed, the pause, a single step, or leaving.
// True when the key asks for the next input at once.
bool obey_viewer(int key) {
    switch (key) {
        case '+': viewer.speed = viewer.speed * 2 > FASTEST ? FASTEST : viewer.speed * 2; break;
        case '-': viewer.speed = viewer.speed / 2 < SLOWEST ? SLOWEST : viewer.speed / 2; break;
        case ' ': viewer.paused = !viewer.paused; break;
        case '.': viewer.paused = true; return true;
        case 'q': case 'Q': leave_playback();
        default: break;
    }
    return false;
}

// A short wait for the viewer's keys, with the terminal's own events (a
// suspend, a size change, Ctrl-C to leave) seen to.
bool viewer_wait(int milliseconds) {
    int key = viewer_key(milliseconds);
    if (interrupt_pending() || key == VIEWER_GONE) leave_playback();
    suspend_on_request(window_id::main);
    fit_screen_to_terminal(window_id::main);
    return key >= 0 && obey_viewer(key);
}

using steady = std::chrono::steady_clock;

// The time spent waiting for a followed game to go on counts towards the
// delay of the input that then came: a game watched live is not delayed.
double waited_for_game_ms = 0;

void wait_at_pace(uint32_t delay_ms, uint64_t) {
    auto start = steady::now() - std::chrono::duration_cast<steady::duration>(
                                     std::chrono::duration<double, std::milli>(waited_for_game_ms));
    waited_for_game_ms = 0;
    for (;;) {
        if (viewer.paused) {
            if (viewer_wait(POLL_MS)) return;
            start = steady::now();
            continue;
        }
        double waited = std::chrono::duration<double, std::milli>(steady::now() - start).count();
        double left = delay_ms / viewer.speed - waited;
        if (left <= 0) return;
        if (viewer_wait(left < POLL_MS ? static_cast<int>(left) + 1 : POLL_MS)) return;
    }
}

// A followed recording waits for its game to go on.
bool wait_for_more(recording_reader& reader) {
    auto start = steady::now();
    while (!read_available(reader)) viewer_wait(POLL_MS);
    waited_for_game_ms += std::chrono::duration<double, std::milli>(steady::now() - start).count();
    return true;
}

// The output made since the last input came in answer to it.
void capture_output(uint64_t elapsed_ms) {
    flush_headless_output();
    std::string bytes;
    char buffer[READ_CHUNK];
    for (;;) {
        ssize_t n = pread(capture_fd, buffer, sizeof buffer, captured);
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        captured += n;
    }
    cast.add_output(static_cast<double>(elapsed_ms) / 1000.0, bytes);
}

void capture_before_input(uint32_t, uint64_t elapsed_ms) { capture_output(elapsed_ms); }

// Plays until the game ends or the recording stops it; the reason of a
// damaged recording, else empty.
std::string play_through(recording_reader& reader, const recording_header& header, const playback_hooks& hooks,
                         int stop_after) {
    catch_process_endings(true);
    playback_stop stop = play_recording_through(reader, header, hooks, stop_after);
    catch_process_endings(false);
    viewer_left = viewer_left || stop.interrupted;
    return stop.damaged ? stop.reason : "";
}

// The game's own printing (a greeting, a shell's blank lines) must not mix
// with the screen printed at the end.
class quiet_standard_output {
public:
    quiet_standard_output() : saved_(dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nowhere >= 0) {
            dup2(nowhere, STDOUT_FILENO);
            close(nowhere);
        }
    }
    ~quiet_standard_output() {
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }
    }
    quiet_standard_output(const quiet_standard_output&) = delete;
    quiet_standard_output& operator=(const quiet_standard_output&) = delete;

private:
    int saved_;
};

[[noreturn]] void replay_headless(const replay_request& request, recording_reader& reader,
                                  const recording_header& header) {
    std::string temporary;
    playback_hooks hooks;
    if (request.asciicast != nullptr) {
        capture_fd = memfd_create("grolt-asciicast", MFD_CLOEXEC);
        temporary = std::string(request.asciicast) + ".partial";
        unlink(temporary.c_str());
        if (capture_fd < 0 || !cast.open(temporary.c_str(), header.cols, header.lines, header.start_time))
            refuse(printable(request.asciicast) + ": " + std::strerror(errno));
        hooks.before_input = capture_before_input;
    }
    std::string fault;
    std::string screen;
    {
        const quiet_standard_output quiet;
        if (!start_headless_screen(header.lines, header.cols, capture_fd)) fault = "curses cannot start without a terminal";
        if (fault.empty()) fault = play_through(reader, header, hooks, request.screen_after);
        if (fault.empty() && viewer_left)
            fault = "key " + std::to_string(playback_keys_played()) + ": the playback was interrupted";
        if (fault.empty() && request.screen_after > playback_keys_played())
            fault = "the recording holds only " + std::to_string(playback_keys_played()) + " keys";
        if (request.asciicast != nullptr) capture_output(playback_elapsed_ms());
        for (int row = 0; fault.empty() && row < header.lines; ++row) screen += shown_line(row) + "\n";
        end_playback();
        close_headless_screen();
    }
    if (request.asciicast != nullptr) {
        bool written = cast.close();
        if (fault.empty() && !written) fault = printable(request.asciicast) + ": " + std::strerror(errno);
        if (fault.empty() && rename(temporary.c_str(), request.asciicast) != 0)
            fault = printable(request.asciicast) + ": " + std::strerror(errno);
        if (!fault.empty()) unlink(temporary.c_str());
    }
    if (!fault.empty()) refuse(fault);
    if (request.screen) std::fputs(screen.c_str(), stdout);
    end_process(0);
}

[[noreturn]] void replay_in_terminal(const replay_request& request, recording_reader& reader,
                                     const recording_header& header) {
    if (const char* reason = terminal_refusal()) refuse(reason);
    end_on_fatal_signals(restore_terminal_from_handler);
    start_curses();
    if (terminal_lines() < header.lines || terminal_cols() < header.cols) {
        end_curses();
        refuse("the game was played on a screen of " + std::to_string(header.cols) + " columns and " +
               std::to_string(header.lines) + " lines; this terminal has " + std::to_string(terminal_cols()) +
               " and " + std::to_string(terminal_lines()));
    }
    playback_hooks hooks;
    hooks.before_input = wait_at_pace;
    if (request.follow) hooks.more_bytes = wait_for_more;
    std::string fault = play_through(reader, header, hooks, -1);
    // The last screen stays until the viewer leaves.
    try {
        if (fault.empty() && !viewer_left) {
            refresh_window();
            for (;;) viewer_wait(POLL_MS);
        }
    } catch (const playback_stop&) {
    }
    end_playback();
    end_curses();
    if (!fault.empty()) refuse(fault);
    end_process(0);
}

}  // namespace

void replay_command(int argc, char** argv) {
    replay_request request = parse_request(argc, argv);
    shown_path = printable(request.path);
    recording_fd = open(request.path, O_RDONLY | O_CLOEXEC);
    if (recording_fd < 0) refuse(std::strerror(errno));
    recording_reader reader;
    read_available(reader);
    recording_header header;
    read_result result = reader.read_header(header);
    while (result == read_result::needs_more && request.follow) {
        pause_ms(POLL_MS);
        read_available(reader);
        result = reader.read_header(header);
    }
    if (result != read_result::done) refuse(reader.reason());
    // A restored game's copy of its save is read with this player's file key.
    settle_scramble_key();
    if (request.screen || request.asciicast != nullptr) {
        check_every_record(reader.text());
        replay_headless(request, reader, header);
    }
    if (!request.follow) check_every_record(reader.text());
    replay_in_terminal(request, reader, header);
}
