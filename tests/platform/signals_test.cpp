// The signal contract. Each case that attaches handlers runs in a child
// process (a death test), so the handlers never stay in the test runner.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "platform/signals.h"

namespace {

int quit_questions = 0;
int quiet_exits = 0;

void count_quit_question(int signal_number) {
    EXPECT_EQ(signal_number, SIGINT);
    ++quit_questions;
}
void count_quiet_exit(int) { ++quiet_exits; }

// Uses write directly because it is called from signal handlers, where stdio must not be used.
// Nothing is buffered either, so _exit loses no text.
void say(const char* text) { [[maybe_unused]] ssize_t written = write(STDERR_FILENO, text, std::strlen(text)); }

// Saves by saying so, then tries a second signal: it must not come in.
void save_once(int signal_number) {
    // The text depends on the number, which shows that the handler passes on the signal that came.
    // If one of the two raises below got in, a further "saving" line would appear; status 7 is
    // what the tests take as the sign of a save.
    say(signal_number == SIGTERM ? "saving after SIGTERM\n" : "saving\n");
    raise(SIGHUP);
    raise(SIGTERM);
    _exit(7);
}
void say_restored() { say("modes restored\n"); }

const signal_actions counting_actions{count_quit_question, count_quiet_exit, save_once, say_restored};

// Exits with a status that tells what the interrupt did.
[[noreturn]] void interrupt_and_report(interrupt_mode mode) {
    quit_questions = quiet_exits = 0;
    attach_game_signals(counting_actions);
    set_interrupt_mode(mode);
    raise(SIGINT);
    // The handler only records: nothing has run yet.
    if (quit_questions != 0 || quiet_exits != 0) _exit(90);
    bool pending = interrupt_pending();
    // The first call must use up the request and the second find nothing. In quit_dialogue mode a
    // request that stayed would give 120 instead of 110.
    act_on_pending_interrupt();
    act_on_pending_interrupt();
    // The digits keep the answers apart: 100 for a pending request, 10 for each quit question and
    // 1 for each quiet exit.
    _exit((pending ? 100 : 0) + 10 * quit_questions + quiet_exits);
}

// EXPECT_EXIT runs its statement in a child, so the handlers and counters changed there do not
// touch the runner; the exit status carries the result back.
TEST(signals_death_test, the_interrupt_is_acted_on_in_the_main_flow_once_as_the_mode_says) {
    struct mode_case { interrupt_mode mode; int status; };
    const mode_case cases[] = {
        {interrupt_mode::quit_dialogue, 110},  // pending, one quit question
        {interrupt_mode::quiet_exit, 101},     // pending, one quiet exit
        {interrupt_mode::ignored, 0},          // nothing at all
    };
    for (const mode_case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_EXIT(interrupt_and_report(c.mode), ::testing::ExitedWithCode(c.status), "");
    }
}

TEST(signals_death_test, an_interrupt_on_an_ending_screen_is_not_lost_when_the_next_step_sets_another_mode) {
    // Nothing here calls act_on_pending_interrupt, so set_interrupt_mode itself must carry out the
    // waiting quiet exit before it changes the mode. The status is the number of quiet exits,
    // which must be 1.
    for (interrupt_mode next : {interrupt_mode::ends_program, interrupt_mode::ignored}) {
        SCOPED_TRACE(static_cast<int>(next));
        EXPECT_EXIT(
            {
                quiet_exits = 0;
                attach_game_signals(counting_actions);
                set_interrupt_mode(interrupt_mode::quiet_exit);
                raise(SIGINT);
                set_interrupt_mode(next);
                _exit(quiet_exits);
            },
            ::testing::ExitedWithCode(1), "");
    }
}

// Stands in for a player who presses Ctrl-C again while the question is open. If the inner request
// were acted on, this function would call itself again; the count must stay at 1.
void ask_again_from_inside(int) {
    ++quit_questions;
    raise(SIGINT);
    act_on_pending_interrupt();
}

TEST(signals_death_test, an_interrupt_during_the_quit_question_is_dropped) {
    EXPECT_EXIT(
        {
            quit_questions = 0;
            attach_game_signals({ask_again_from_inside, count_quiet_exit, save_once, say_restored});
            raise(SIGINT);
            act_on_pending_interrupt();
            _exit(quit_questions);
        },
        ::testing::ExitedWithCode(1), "");
}

// In this mode the handler acts at once, without help from the main flow. The process must die of
// SIGINT itself, not exit with a status, so its parent can see that it was interrupted.
TEST(signals_death_test, the_interrupt_ends_the_program_with_the_terminal_put_back) {
    EXPECT_EXIT(
        {
            attach_game_signals(counting_actions);
            set_interrupt_mode(interrupt_mode::ends_program);
            raise(SIGINT);
            _exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "modes restored");
}

TEST(signals_death_test, termination_and_hang_up_save_once_and_a_second_signal_never_reenters) {
    // The anchored pattern must match the whole output, so a second save line would fail the test
    // even if the status were 7.
    for (int signal_number : {SIGTERM, SIGHUP, SIGXCPU}) {
        SCOPED_TRACE(signal_number);
        EXPECT_EXIT(
            {
                attach_game_signals(counting_actions);
                raise(signal_number);
                _exit(0);
            },
            ::testing::ExitedWithCode(7), signal_number == SIGTERM ? "^saving after SIGTERM\n$" : "^saving\n$");
    }
}

// In the sanitizer build the sanitizers keep the crash signals, so that a
// real crash is reported rather than saved away: the process dies of the
// signal, or the sanitizer reports it and exits with its own status.
[[maybe_unused]] bool left_to_the_sanitizers(int status) {
    // Status 0 would mean that the signal had no effect, and 7 that the game was saved; neither
    // counts as left to the sanitizers.
    return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 7);
}

TEST(signals_death_test, a_crash_saves_the_game_or_is_left_to_the_sanitizers) {
    for (int signal_number : {SIGSEGV, SIGFPE, SIGILL, SIGBUS}) {
        SCOPED_TRACE(signal_number);
#ifdef GROLT_SANITIZE
        EXPECT_EXIT(
            {
                attach_game_signals(counting_actions);
                raise(signal_number);
                _exit(0);
            },
            left_to_the_sanitizers, "");
#else
        // Without sanitizers a crash signal takes the same way as a hang-up: one save, then status
        // 7.
        EXPECT_EXIT(
            {
                attach_game_signals(counting_actions);
                raise(signal_number);
                _exit(0);
            },
            ::testing::ExitedWithCode(7), "^saving\n$");
#endif
    }
}

TEST(signals_death_test, once_the_game_is_ending_a_termination_signal_ends_it_without_saving) {
    struct ending_case { const char* what; void (*begin_ending)(); };
    // Both ways of beginning an ending must lead to the same result: the terminal is restored, no
    // "saving" line is written and the status is 1. A lambda without captures converts to the
    // plain function pointer this field needs.
    const ending_case cases[] = {
        {"the process ends", mark_process_ending},
        {"an ending screen", [] { set_interrupt_mode(interrupt_mode::quiet_exit); }},
    };
    for (const ending_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                attach_game_signals(counting_actions);
                c.begin_ending();
                raise(SIGTERM);
                _exit(0);
            },
            ::testing::ExitedWithCode(1), "^modes restored\n$");
    }
}

TEST(signals_death_test, during_a_death_quit_or_win_the_first_termination_is_only_recorded) {
    // Statuses 3 and 4 tell which check failed: the ending already cut short before any signal, or
    // not cut short after the first. The order of the lines shows that the process went on between
    // the two signals.
    for (int signal_number : {SIGTERM, SIGHUP, SIGXCPU}) {
        SCOPED_TRACE(signal_number);
        // The terminal is put back at once; the process goes on to enter its
        // result; a second signal ends it without a save.
        EXPECT_EXIT(
            {
                attach_game_signals(counting_actions);
                begin_ending();
                if (ending_cut_short()) _exit(3);
                raise(signal_number);
                if (!ending_cut_short()) _exit(4);
                say("entering the result\n");
                raise(signal_number);
                _exit(0);
            },
            ::testing::ExitedWithCode(1), "^modes restored\nentering the result\nmodes restored\n$");
    }
}

// Statuses 3, 4 and 5 name the step that went wrong. Outside an ending the call must return false,
// inside one true. The first SIGHUP must let the process reach the result line, and only the
// second may end it with status 1.
TEST(signals_death_test, a_terminal_lost_during_an_ending_cuts_it_short_as_a_first_hang_up_would) {
    // Outside an ending the caller saves; inside one the result is still
    // entered, and the hang-up that follows the lost terminal is no second
    // signal.
    EXPECT_EXIT(
        {
            attach_game_signals(counting_actions);
            if (cut_ending_short_for_lost_terminal()) _exit(3);
            begin_ending();
            if (!cut_ending_short_for_lost_terminal()) _exit(4);
            if (!ending_cut_short()) _exit(5);
            raise(SIGHUP);
            say("entering the result\n");
            raise(SIGHUP);
            _exit(0);
        },
        ::testing::ExitedWithCode(1), "^modes restored\nmodes restored\nentering the result\nmodes restored\n$");
}

// By default SIGQUIT kills the process, so reaching _exit(0) shows that both sets of handlers keep
// it away, before the game and during it.
TEST(signals_death_test, ctrl_backslash_never_ends_the_game) {
    for (bool playing : {false, true}) {
        SCOPED_TRACE(playing);
        EXPECT_EXIT(
            {
                if (playing)
                    attach_game_signals(counting_actions);
                else
                    end_on_fatal_signals(say_restored);
                raise(SIGQUIT);
                _exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// No save action has been given at this point, so restoring the terminal is all that may happen
// before the exit with status 1.
TEST(signals_death_test, before_the_game_starts_a_termination_signal_ends_the_program_with_the_terminal_put_back) {
    for (int signal_number : {SIGTERM, SIGHUP, SIGXCPU}) {
        SCOPED_TRACE(signal_number);
        EXPECT_EXIT(
            {
                end_on_fatal_signals(say_restored);
                raise(signal_number);
                _exit(0);
            },
            ::testing::ExitedWithCode(1), "^modes restored\n$");
    }
}

TEST(signals_death_test, before_the_game_starts_the_interrupt_ends_the_program_with_the_terminal_put_back) {
    // As during the game, the process must die of the signal itself, here with only the restoring
    // function given.
    EXPECT_EXIT(
        {
            end_on_fatal_signals(say_restored);
            set_interrupt_mode(interrupt_mode::ends_program);
            raise(SIGINT);
            _exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "modes restored");
}

// The order matters: the stop signals are ignored first, and record_suspend_requests must then
// find SIGTSTP ignored and leave it so.
TEST(signals_death_test, a_hosted_game_is_never_stopped_and_records_no_suspend) {
    EXPECT_EXIT(
        {
            ignore_stop_signals();
            // Curses and the game leave an ignored suspend key alone.
            record_suspend_requests();
            int stopping = 0;
            for (int signal_number : {SIGTSTP, SIGTTIN, SIGTTOU}) {
                struct sigaction now {};
                sigaction(signal_number, nullptr, &now);
                // The exit status counts the signals that are no longer ignored, so 0 means that
                // all three still are.
                if (now.sa_handler != SIG_IGN) ++stopping;
            }
            _exit(stopping);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(signals_death_test, size_changes_and_suspend_requests_are_recorded_once_each) {
    struct recorded_case { int signal_number; void (*record)(); bool (*take)(); };
    // Taking a record also clears it: nothing before the signal, true once after it, then false
    // again. For SIGTSTP the child must also go on running, since the default action would stop
    // it.
    const recorded_case cases[] = {
        {SIGWINCH, record_window_size_changes, take_window_size_change},
        {SIGTSTP, record_suspend_requests, take_suspend_request},
    };
    for (const recorded_case& c : cases) {
        SCOPED_TRACE(c.signal_number);
        EXPECT_EXIT(
            {
                c.record();
                bool before = c.take();
                raise(c.signal_number);
                bool first = c.take();
                bool second = c.take();
                _exit(!before && first && !second ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
