#include "platform/signals.h"

#include <unistd.h>

#include <array>
#include <csignal>

#include "platform/playback_switch.h"

namespace {

// The sanitizers report a real crash only if their own handlers stay in place.
#ifdef GROLT_SANITIZE
constexpr bool CATCH_CRASHES = false;
#else
constexpr bool CATCH_CRASHES = true;
#endif

constexpr std::array<int, 4> CRASH_SIGNALS = {SIGILL, SIGFPE, SIGSEGV, SIGBUS};
// A CPU-time limit's warning (SIGXCPU) ends a game as a termination does:
// the game saves itself before the limit's kill comes.
constexpr std::array<int, 3> TERMINATION_SIGNALS = {SIGTERM, SIGHUP, SIGXCPU};

volatile sig_atomic_t mode_now = static_cast<sig_atomic_t>(interrupt_mode::ends_program);
volatile sig_atomic_t interrupt_waiting = 0;
volatile sig_atomic_t size_changed = 0;
volatile sig_atomic_t suspend_requested = 0;
// Set once an ending or an emergency save is under way.
volatile sig_atomic_t process_ending = 0;
// Set while a death, quit or win is on its way to the score list, and the
// hang-up or termination that came meanwhile.
volatile sig_atomic_t ending_under_way = 0;
volatile sig_atomic_t ending_signal = 0;
// Set when the terminal stopped answering during such an ending.
volatile sig_atomic_t ending_terminal_lost = 0;
// Entering a result takes a few seconds at most, waiting for the score
// file's lock included; a process still here after this is stuck.
constexpr unsigned ENDING_DEADLINE_SECONDS = 30;
bool game_signals_attached = false;
bool acting_on_interrupt = false;
signal_actions actions{};

void put_terminal_back() {
    if (actions.restore_terminal != nullptr) actions.restore_terminal();
}

// Ends the process as the signal's default action would, after the terminal
// is back in the modes the game found.
void die_of(int signal_number) {
    put_terminal_back();
    std::signal(signal_number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    raise(signal_number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    _exit(128 + signal_number);
}

void on_interrupt(int signal_number) {
    if (mode_now == static_cast<sig_atomic_t>(interrupt_mode::ends_program))
        die_of(signal_number);
    else
        interrupt_waiting = 1;
}

void on_size_change(int) { size_changed = 1; }
void on_suspend(int) { suspend_requested = 1; }

void on_early_crash(int signal_number) {
    put_terminal_back();
    _exit(signal_number);
}

// Handlers run with every other game signal held back, so that none of them
// nests inside another. No SA_RESTART: a signal must wake a waiting key read.
void handle(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int other : CRASH_SIGNALS) sigaddset(&action.sa_mask, other);
    for (int other : TERMINATION_SIGNALS) sigaddset(&action.sa_mask, other);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGWINCH);
    sigaction(signal_number, &action, nullptr);
}

void ignore(int signal_number) {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// A write past the file-size limit (a host's, or ulimit -f) then fails with
// EFBIG, which every writer handles as a full disk, instead of killing the
// game in the middle of a save and leaving its half-written file behind.
void ignore_file_size_signal() { ignore(SIGXFSZ); }

void on_ending_deadline(int) {
    put_terminal_back();
    _exit(1);
}

// The terminal may be gone or stopped: it is put back at once, and nothing
// the ending still writes to it may stop the process.
void leave_terminal_to_ending() {
    ignore(SIGTTOU);
    ignore(SIGTTIN);
    put_terminal_back();
    handle(SIGALRM, on_ending_deadline);
    alarm(ENDING_DEADLINE_SECONDS);
}

void record_ending_signal(int signal_number) {
    ending_signal = signal_number;
    leave_terminal_to_ending();
}

// A second signal, or one that comes while the game is already ending, must
// never start another save or re-enter an exit. The first one during a
// death, quit or win only cuts the ending short: its result is still entered.
void on_ending_signal(int signal_number) {
    if (ending_under_way != 0 && ending_signal == 0) {
        record_ending_signal(signal_number);
        return;
    }
    if (process_ending != 0 || actions.emergency_save == nullptr) {
        put_terminal_back();
        _exit(1);
    }
    process_ending = 1;
    actions.emergency_save(signal_number);
    _exit(1);
}

// Clears the flag of the quit question even when the question ends the
// process by an exception (as the tests catch endings).
class interrupt_action_running {
public:
    interrupt_action_running() { acting_on_interrupt = true; }
    ~interrupt_action_running() { acting_on_interrupt = false; }
    interrupt_action_running(const interrupt_action_running&) = delete;
    interrupt_action_running& operator=(const interrupt_action_running&) = delete;
};

}  // namespace

void set_interrupt_mode(interrupt_mode mode) {
    // An ending's screen may pass without a key being read: an interrupt that
    // came meanwhile is still the quiet exit it asked for.
    if (current_interrupt_mode() == interrupt_mode::quiet_exit && mode != interrupt_mode::quiet_exit)
        act_on_pending_interrupt();
    mode_now = static_cast<sig_atomic_t>(mode);
    if (game_signals_attached && (mode == interrupt_mode::quiet_exit || mode == interrupt_mode::ends_program))
        process_ending = 1;
    if (mode == interrupt_mode::ignored) {
        interrupt_waiting = 0;
        ignore(SIGINT);
    } else {
        handle(SIGINT, on_interrupt);
    }
}

interrupt_mode current_interrupt_mode() { return static_cast<interrupt_mode>(mode_now); }

void end_on_fatal_signals(void (*restore_terminal)()) {
    // No game yet, so nothing to save, whatever a game before had set.
    actions = signal_actions{};
    actions.restore_terminal = restore_terminal;
    game_signals_attached = false;
    ending_under_way = 0;
    ending_signal = 0;
    ending_terminal_lost = 0;
    ignore(SIGQUIT);
    ignore_file_size_signal();
    // With no game to save yet, these only put the terminal back and end;
    // curses would otherwise put in handlers of its own that run curses.
    for (int signal_number : TERMINATION_SIGNALS) handle(signal_number, on_ending_signal);
    if (CATCH_CRASHES)
        for (int signal_number : CRASH_SIGNALS) handle(signal_number, on_early_crash);
}

void attach_game_signals(const signal_actions& given) {
    actions = given;
    game_signals_attached = true;
    process_ending = 0;
    ending_under_way = 0;
    ending_signal = 0;
    ending_terminal_lost = 0;
    ignore(SIGQUIT);
    ignore_file_size_signal();
    for (int signal_number : TERMINATION_SIGNALS) handle(signal_number, on_ending_signal);
    if (CATCH_CRASHES)
        for (int signal_number : CRASH_SIGNALS) handle(signal_number, on_ending_signal);
    set_interrupt_mode(interrupt_mode::quit_dialogue);
}

bool interrupt_pending() { return interrupt_waiting != 0; }
void forget_pending_interrupt() { interrupt_waiting = 0; }

void act_on_pending_interrupt(interrupt_place where) {
    const int place = static_cast<int>(where);
    if (input_supplied()) {
        interrupt_waiting = supplied_input(input_point::interrupt_check, place) != 0 ? 1 : 0;
    } else {
        note_input(input_point::interrupt_check, place);
        if (interrupt_waiting != 0) note_input(input_point::interrupt, place);
    }
    if (interrupt_waiting == 0) return;
    interrupt_waiting = 0;
    if (acting_on_interrupt) return;
    const interrupt_action_running running;
    switch (current_interrupt_mode()) {
        case interrupt_mode::quit_dialogue:
            if (actions.quit_dialogue != nullptr) actions.quit_dialogue(SIGINT);
            break;
        case interrupt_mode::quiet_exit:
            if (actions.quiet_exit != nullptr) actions.quiet_exit(SIGINT);
            break;
        case interrupt_mode::ignored:
        case interrupt_mode::ends_program:
            break;
    }
}

void record_window_size_changes() { handle(SIGWINCH, on_size_change); }

bool take_window_size_change() {
    if (size_changed == 0) return false;
    size_changed = 0;
    return true;
}

void record_suspend_requests() {
    struct sigaction now {};
    // Without job control the shell has the suspend key ignored; so it stays.
    if (sigaction(SIGTSTP, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) return;
    handle(SIGTSTP, on_suspend);
}

bool take_suspend_request() {
    if (suspend_requested == 0) return false;
    suspend_requested = 0;
    return true;
}

void stop_until_continued() {
    std::signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    handle(SIGTSTP, on_suspend);
}

void ignore_stop_signals() {
    ignore(SIGTSTP);
    ignore(SIGTTIN);
    ignore(SIGTTOU);
}

void mark_process_ending() { process_ending = 1; }

void begin_ending() {
    process_ending = 1;
    // A playback enters no result: a hang-up ends it at once, as it does
    // before its game's ending.
    if (!playback_running()) ending_under_way = 1;
}

void forget_process_ending() {
    process_ending = 0;
    ending_under_way = 0;
    ending_signal = 0;
    ending_terminal_lost = 0;
}

bool ending_cut_short() { return ending_signal != 0 || ending_terminal_lost != 0; }

bool cut_ending_short_for_lost_terminal() {
    if (ending_under_way == 0) return false;
    if (!ending_cut_short()) {
        ending_terminal_lost = 1;
        leave_terminal_to_ending();
    }
    return true;
}
