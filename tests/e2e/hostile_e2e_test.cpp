// What a careless or hostile player does to the game: stray keys, signals at
// awkward moments, resizes, terminals that are no terminals. Each case ends
// as stated, leaves the terminal's modes as they were and no process behind
// (the session checks the last two, and that no sanitizer spoke up).
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/terminal_session.h"

namespace {

enum class act { type, press, resize, signal, wait_for, worked_through };

// One entry of a case's script. The act decides which of the other fields run_step reads; the rest
// keep their defaults.
struct step {
    act what;
    std::string text;  // keys, a tmux key name or the text waited for
    int first = 0;     // columns, a signal number or milliseconds
    int second = 0;    // lines
};

// These small builders let the table of cases read as a script and keep each value in the field
// its act uses.
step type(const std::string& keys) { return {act::type, keys}; }
step press(const std::string& key) { return {act::press, key}; }
step resize(int cols, int lines) { return {act::resize, "", cols, lines}; }
step send(int signal_number) { return {act::signal, "", signal_number}; }
step wait_for(const std::string& text) { return {act::wait_for, text}; }
// The game has worked through the keys typed so far and waits for more (or
// is stopped).
step worked_through() { return {act::worked_through, ""}; }

// A status means the game must end with that exit code; none means it must still be running after
// the last step. A null shown_at_end skips the final look at the screen.
struct hostile_case {
    const char* what;
    std::vector<step> steps;
    std::optional<int> status;  // none: the game plays on
    const char* shown_at_end = nullptr;
};

// A failed ASSERT returns from this function only, not from the test, so the caller has to ask for
// a fatal failure after each step.
void run_step(terminal_session& session, const step& s) {
    switch (s.what) {
        case act::type: session.type(s.text); break;
        case act::press: session.press(s.text); break;
        case act::resize: session.resize(s.first, s.second); break;
        case act::signal: session.send_signal(s.first); break;
        case act::wait_for: ASSERT_TRUE(session.wait_for_text(s.text)) << session.screen(); break;
        // The screen itself is not wanted here, only the wait until it has settled.
        case act::worked_through: session.settled_screen(); break;
    }
    // tmux and the game need a moment between the steps of a race.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

TEST(hostile_e2e, signals_keys_and_resizes_never_break_the_game_or_the_terminal) {
    // C-s stops the terminal's output and C-q lets it go on, so steps in between meet a game whose
    // writing is held up. "Q" answered by "Really quit?" proves that the game still reads
    // commands, and "n" lets it play on. The count 2147483648 is one more than a signed 32-bit
    // integer can hold. A window of 80 by 22 is too small here although other tests play at 70 by
    // 22, so the smallest size is not one fixed number.
    const hostile_case cases[] = {
        {"interrupt while a refresh is blocked and the window shrinks",
         {press("C-s"), type("h"), resize(70, 22), press("C-c"), type(" "), press("C-q"), resize(80, 24),
          wait_for("Really quit?"), type("n")},
         std::nullopt, "Level: 1"},
        {"interrupt and yes quits",
         {press("C-c"), wait_for("Really quit?"), type("y"), wait_for("[Press return to continue]"), press("Enter")},
         0},
        {"Ctrl-\\ is ignored", {press("C-\\\\"), worked_through(), type("Q"), wait_for("Really quit?"), type("n")},
         std::nullopt, "Level: 1"},
        {"termination while output is stopped", {press("C-s"), type("h"), send(SIGTERM)}, 1},
        {"hang-up while output is stopped", {press("C-s"), type("h"), send(SIGHUP)}, 1},
        {"two hang-ups while output is stopped", {press("C-s"), type("h"), send(SIGHUP), send(SIGHUP)}, 1},
        {"hang-up during the quit question", {type("Q"), wait_for("Really quit?"), send(SIGHUP)}, 1},
        {"shrinking pauses the game with a notice, growing back repaints it",
         {resize(80, 22), wait_for("too small"), type("Q"), resize(80, 24), wait_for("Level: 1")},
         std::nullopt, "Level: 1"},
        {"below the smallest size the game stays paused",
         {resize(60, 20), wait_for("Make it at least 80 columns by 24 lines."), resize(100, 30), wait_for("Level: 1"),
          type("Q"), wait_for("Really quit?"), type("n")},
         std::nullopt, "Level: 1"},
        {"the suspend key stops the game until it is continued, then repaints it",
         {press("C-z"), worked_through(), send(SIGCONT), type("Q"), wait_for("Really quit?"), type("n")},
         std::nullopt, "Level: 1"},
        {"stray function and editing keys do nothing",
         {press("F1"), press("F8"), press("C-F1"), press("IC"), press("DC"), press("C-S-Up"), worked_through(),
          type("Q"), wait_for("Really quit?"), type("n")},
         std::nullopt, "Level: 1"},
        {"a huge count of a step into a wall ends and reads the next key",
         {type("999999999h"), worked_through(), type("Q"), wait_for("Really quit?"), type("y"),
          wait_for("[Press return to continue]"), press("Enter")},
         0},
        {"a count too big for its field neither wraps nor crashes",
         {type("2147483648"), press("Escape"), type("Q"), wait_for("Really quit?"), type("y"),
          wait_for("[Press return to continue]"), press("Enter")},
         0},
    };
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a session and a game of its own, so that a stopped output or a changed
        // size does not carry over. The seed keeps the dungeon the same for all of them.
        terminal_session session;
        session.start({"-u", "Tamsin", "x"}, {{"SEED", "1"}});
        ASSERT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
        for (const step& s : c.steps) {
            run_step(session, s);
            // Later steps rest on earlier ones, so a failed wait ends the whole test and the
            // remaining cases are not run.
            if (testing::Test::HasFatalFailure()) return;
        }
        if (c.status.has_value()) {
            std::optional<int> status = session.wait_for_exit();
            ASSERT_TRUE(status.has_value()) << session.screen();
            EXPECT_EQ(*status, *c.status);
            EXPECT_TRUE(session.modes_restored());
        } else {
            // That the game plays on can only be shown for a limited time: it must not have ended
            // within 300 milliseconds.
            EXPECT_FALSE(session.wait_for_exit(300).has_value()) << session.screen();
        }
        if (c.shown_at_end != nullptr) {
            EXPECT_TRUE(session.wait_for_text(c.shown_at_end)) << session.screen();
        }
    }
}

TEST(hostile_e2e, a_game_whose_terminal_closes_ends) {
    // The empty string closes the terminal while the game waits for a command; "Q" closes it
    // around the quit question, which is not waited for.
    for (const char* keys : {"", "Q"}) {
        SCOPED_TRACE(keys);
        terminal_session session;
        session.start({}, {{"SEED", "2"}});
        ASSERT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
        session.type(keys);
        session.close_terminal();
        EXPECT_TRUE(session.game_ends_within(5000));
    }
}

TEST(hostile_e2e, a_signal_at_the_password_prompt_puts_the_terminal_back) {
    // Ctrl-\ ends nothing: the prompt goes on until Return, and the wrong
    // password is then a save file's empty name, which cannot be restored.
    struct prompt_case { int signal_number; bool ends_at_once; };
    // ends_at_once tells the signals that end the prompt from the one that does not. The exit
    // status cannot, since it is 1 either way.
    for (prompt_case c : {prompt_case{SIGTERM, true}, prompt_case{SIGHUP, true}, prompt_case{SIGINT, true},
                          prompt_case{SIGQUIT, false}}) {
        SCOPED_TRACE(c.signal_number);
        terminal_session session;
        // An empty first argument is what brings up the password prompt.
        session.start({""});
        ASSERT_TRUE(session.wait_for_text("Wizard's password:")) << session.screen();
        // No Return follows, so the signal arrives while the prompt is still reading a half-typed
        // password.
        session.type("abc");
        session.send_signal(c.signal_number);
        // Half a second without an exit shows that SIGQUIT was ignored; only then does Enter
        // finish the prompt.
        if (!c.ends_at_once) {
            EXPECT_FALSE(session.wait_for_exit(500).has_value()) << session.screen();
            session.press("Enter");
        }
        std::optional<int> status = session.wait_for_exit();
        ASSERT_TRUE(status.has_value()) << session.screen();
        EXPECT_EQ(*status, 1);
        EXPECT_TRUE(session.modes_restored());
    }
}

TEST(hostile_e2e, control_sequences_in_the_name_never_reach_the_terminal) {
    terminal_session session;
    // The name holds an escape sequence that clears the screen, one that sets the window's title,
    // and the single byte 0x9b, which can also open a sequence. The control bytes are dropped and
    // the printable rest is kept, which gives "Ta[2J]2;xmsin". In the literal, a hex digit right
    // after an escape such as \x07 would be read as part of it.
    session.start({"-u", "Ta\x1b[2J\x1b]2;x\x07m\x9bsin", "x"}, {{"SEED", "3"}});
    EXPECT_TRUE(session.wait_for_text("Hello Ta[2J]2;xmsin, just a moment")) << session.screen();
}

TEST(hostile_e2e, what_is_no_usable_terminal_is_refused_before_any_file_is_written) {
    struct refusal_case {
        const char* what;
        std::map<std::string, std::string> env;
        std::string redirect;
        const char* reason;
    };
    // The first two cases spoil the terminal type through TERM, the last two put a file in place
    // of one standard stream. An empty redirect leaves both streams on the terminal.
    const refusal_case cases[] = {
        {"a dumb terminal", {{"TERM", "dumb"}}, "", "grolt: the terminal \"dumb\" cannot place the cursor"},
        {"an unknown terminal type", {{"TERM", "no-such-terminal"}}, "",
         "grolt: unknown terminal type \"no-such-terminal\""},
        {"input that is no terminal", {}, "< /dev/null", "grolt: the standard input is not a terminal"},
        {"output that is no terminal", {}, "> screen.txt", "grolt: the standard output is not a terminal"},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.what);
        terminal_session session;
        // The case is const, so its environment is copied before the seed is added.
        std::map<std::string, std::string> env = c.env;
        env["SEED"] = "4";
        session.start({}, env, c.redirect);
        std::optional<int> status = session.wait_for_exit();
        ASSERT_TRUE(status.has_value()) << session.screen();
        EXPECT_EQ(*status, 1);
        EXPECT_TRUE(session.wait_for_text(c.reason, 2000)) << session.screen();
        EXPECT_TRUE(session.modes_restored());
        // None of these may exist in the session's folder, which shows that the refusal came
        // before the game wrote them.
        for (const char* file : {"grolt52.sav", "grolt52.scr", "grolt52.lck"})
            EXPECT_FALSE(std::filesystem::exists(session.folder() / file)) << file;
        // With the standard output sent to a file, the reason still has to appear on the screen,
        // so it must come by the standard error. The file stays at 0 bytes: not even a control
        // sequence was written before the refusal.
        if (c.redirect == "> screen.txt") {
            EXPECT_EQ(std::filesystem::file_size(session.folder() / "screen.txt"), 0u);
        }
    }
}

}  // namespace
