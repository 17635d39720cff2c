#include "game/replay_command.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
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

constexpr const char* USAGE = "usage: grolt --replay FILE [--follow] [--screen [N]] [--asciicast OUT [--force]]";
// How often a followed recording is looked at, and the viewer's keys.
constexpr int POLL_MS = 40;
constexpr double FASTEST = 64.0;
constexpr double SLOWEST = 1.0 / 16;
constexpr std::size_t READ_CHUNK = 65536;

struct replay_request {
    const char* path = nullptr;
    bool follow = false;
    bool screen = false;
    // The key whose screen is printed: -1 for the last, and any number
    // beyond what a key count can reach stays beyond every recording.
    int screen_after = -1;
    bool screen_after_beyond = false;
    const char* asciicast = nullptr;
    bool force = false;
};

struct viewer_state {
    double speed = 1.0;
    bool paused = false;
    bool ended = false;
    // Where the viewer's line goes: below the game's screen when the
    // terminal has a line to spare, else over the game's message line, and
    // there only while the playback stands still. -1 in no terminal.
    int line_row = -1;
    int line_width = 0;
    bool over_messages = false;
    // What the viewer's line shows now (empty: none).
    std::string shown;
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

void take_screen_number(const char* digits, replay_request& request) {
    int number = 0;
    const char* end = digits + std::strlen(digits);
    if (std::from_chars(digits, end, number).ec == std::errc{})
        request.screen_after = number;
    else
        request.screen_after_beyond = true;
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
            if (i + 1 < argc && all_digits(argv[i + 1])) take_screen_number(argv[++i], request);
        } else if (std::strcmp(argv[i], "--asciicast") == 0 && i + 1 < argc) {
            request.asciicast = argv[++i];
        } else if (std::strcmp(argv[i], "--force") == 0) {
            request.force = true;
        } else {
            usage();
        }
    }
    // A followed recording is watched: it has no end to check or convert.
    if (request.follow && (request.screen || request.asciicast != nullptr)) usage();
    if (request.force && request.asciicast == nullptr) usage();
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
// before anything is shown or written; one cut inside its last line (a full
// disk) plays up to there.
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
}

bool viewer_left = false;
// What is said of a recording that the playback found cut inside a line.
std::string early_end;

void tell_early_end() {
    if (!early_end.empty()) std::fprintf(stderr, "grolt: %s: %s\n", shown_path.c_str(), early_end.c_str());
}

std::string speed_text() {
    if (viewer.speed >= 1) return "x" + std::to_string(static_cast<int>(viewer.speed));
    return "x1/" + std::to_string(static_cast<int>(1 / viewer.speed));
}

std::string viewer_line_text() {
    if (viewer.ended) return "the recording has ended: q leaves";
    if (viewer.paused) return "paused at speed " + speed_text() + ": space goes on, . steps one key, q leaves";
    if (viewer.over_messages) return "";
    return "speed " + speed_text() + ": + faster, - slower, space pauses, . steps, q leaves";
}

// Brings the viewer's line up to date. Over the message line it is drawn
// again at every look, as the game (a step, a repaint) may have drawn over
// it; curses sends nothing when the terminal shows it still.
void show_viewer_state() {
    if (viewer.line_row < 0) return;
    std::string text = viewer_line_text();
    if (text == viewer.shown && (text.empty() || !viewer.over_messages)) return;
    if (text.empty())
        repaint_line(viewer.line_row);
    else
        show_viewer_line(viewer.line_row, viewer.line_width, text);
    viewer.shown = text;
}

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
    bool next_now = key >= 0 && obey_viewer(key);
    show_viewer_state();
    return next_now;
}

using steady = std::chrono::steady_clock;

void wait_at_pace(uint32_t delay_ms, uint64_t) {
    auto start = steady::now();
    show_viewer_state();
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

// A followed game's lines are written as its inputs come, their delays
// already spent: what is there plays at once, and each new line as it
// arrives. The viewer's pause still holds it.
void keep_up(uint32_t, uint64_t) {
    while (viewer.paused && !viewer_wait(POLL_MS)) {
    }
    viewer_wait(0);
}

// A followed recording waits for its game to go on.
bool wait_for_more(recording_reader& reader) {
    while (!read_available(reader)) viewer_wait(POLL_MS);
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
    if (stop.cut)
        early_end = "key " + std::to_string(playback_keys_played() + 1) + ": the recording ends early, inside a line";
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

// An asciicast goes to a file that is not there yet, unless the viewer
// asked to write over it; never over the recording being played.
void check_cast_target(const replay_request& request) {
    struct stat target {};
    if (lstat(request.asciicast, &target) != 0) return;
    struct stat played {};
    if (fstat(recording_fd, &played) == 0 && played.st_dev == target.st_dev && played.st_ino == target.st_ino)
        refuse(printable(request.asciicast) + " is the recording itself");
    if (!request.force) refuse(printable(request.asciicast) + " exists (--force writes over it)");
}

[[noreturn]] void replay_headless(const replay_request& request, recording_reader& reader,
                                  const recording_header& header) {
    playback_hooks hooks;
    if (request.asciicast != nullptr) {
        check_cast_target(request);
        capture_fd = memfd_create("grolt-asciicast", MFD_CLOEXEC);
        if (capture_fd < 0 || !cast.open(request.asciicast, header.cols, header.lines, header.start_time))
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
        if (fault.empty() && (request.screen_after_beyond || request.screen_after > playback_keys_played()))
            fault = "the recording holds only " + std::to_string(playback_keys_played()) + " keys";
        const uint64_t last_ms = playback_elapsed_ms();
        if (request.asciicast != nullptr) capture_output(last_ms);
        for (int row = 0; fault.empty() && row < header.lines; ++row) screen += shown_line(row) + "\n";
        end_playback();
        // The cast ends as the game leaves its terminal: off the alternate
        // screen, with the keypad's mode off.
        close_headless_screen();
        if (request.asciicast != nullptr) capture_output(last_ms);
    }
    if (request.asciicast != nullptr) {
        if (!fault.empty())
            cast.discard();
        else if (!cast.finish(request.asciicast, request.force))
            fault = printable(request.asciicast) + ": " + std::strerror(errno);
    }
    if (!fault.empty()) refuse(fault);
    if (request.screen) std::fputs(screen.c_str(), stdout);
    tell_early_end();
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
    viewer.over_messages = terminal_lines() == header.lines;
    viewer.line_row = viewer.over_messages ? 0 : header.lines;
    viewer.line_width = header.cols;
    playback_hooks hooks;
    hooks.before_input = request.follow ? keep_up : wait_at_pace;
    if (request.follow) hooks.more_bytes = wait_for_more;
    std::string fault = play_through(reader, header, hooks, -1);
    // The last screen stays until the viewer leaves.
    try {
        if (fault.empty() && !viewer_left) {
            refresh_window();
            viewer.ended = true;
            show_viewer_state();
            for (;;) viewer_wait(POLL_MS);
        }
    } catch (const playback_stop&) {
    }
    end_playback();
    end_curses();
    if (!fault.empty()) refuse(fault);
    tell_early_end();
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
