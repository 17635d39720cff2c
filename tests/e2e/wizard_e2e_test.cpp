/*
 * Plays whole games in a terminal session and checks what the wizard's password prompt, at
 * start-up and on Ctrl-P, does with right, wrong and edited answers. Each test passes an
 * environment holding the hash and a seed, starts the game, and waits for one text before typing
 * the next keys, because keys sent too early could reach a different prompt. The session's
 * destructor then ends the game and adds its own checks.
 */
#include <gtest/gtest.h>

#include <crypt.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "e2e/terminal_session.h"

namespace {

// Shorter than the eight characters the hash looks at, so that a key left
// over changes it.
constexpr const char* PASSWORD = "mage5";

// The salt is fixed, so a password gives the same hash in each run. crypt_r needs its data zeroed
// before the first call, and its result points into that local data, so it is copied into the
// returned string. Failure gives an empty string.
std::string hash_of(const char* password) {
    crypt_data data{};
    const char* hashed = crypt_r(password, "Wz", &data);
    return hashed != nullptr ? hashed : "";
}

std::map<std::string, std::string> wizard_environment(const char* seed) {
    return {{"GROLT_WIZARD_HASH", hash_of(PASSWORD)}, {"SEED", seed}};
}

TEST(wizard_e2e, the_right_password_greets_the_wizard_and_opens_the_commands) {
    // A traditional crypt hash has 13 characters: two of salt and eleven of digest. A library that
    // refuses the method stops the test here and not at a puzzling screen.
    ASSERT_EQ(hash_of(PASSWORD).size(), 13u);
    terminal_session session;
    session.start({""}, wizard_environment("4242"));
    ASSERT_TRUE(session.wait_for_text("Wizard's password:")) << session.screen();
    session.type(PASSWORD);
    session.press("Enter");
    EXPECT_TRUE(session.wait_for_text("welcome to dungeon #4242")) << session.screen();
    EXPECT_NE(session.screen().find("Hello "), std::string::npos) << session.screen();
    // The greeting stays three seconds before the level is drawn.
    ASSERT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
    session.press("C-e");
    EXPECT_TRUE(session.wait_for_text("Food left: ")) << session.screen();
}

TEST(wizard_e2e, a_seed_that_is_no_number_gives_dungeon_zero) {
    terminal_session session;
    session.start({""}, wizard_environment("abc"));
    ASSERT_TRUE(session.wait_for_text("Wizard's password:")) << session.screen();
    session.type(PASSWORD);
    session.press("Enter");
    EXPECT_TRUE(session.wait_for_text("welcome to dungeon #0")) << session.screen();
}

TEST(wizard_e2e, teleport_throws_away_the_keys_typed_ahead) {
    terminal_session session;
    session.start({""}, wizard_environment("606"));
    ASSERT_TRUE(session.wait_for_text("Wizard's password:")) << session.screen();
    session.type(PASSWORD);
    session.press("Enter");
    ASSERT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
    // Both keys reach the terminal at once; the teleport drops the quit.
    session.press("C-t Q");
    // Waits until the game blocks on input with a steady screen, so a missing prompt means the
    // quit was dropped, not that it is still to come.
    std::string after = session.settled_screen();
    EXPECT_EQ(after.find("Really quit?"), std::string::npos) << after;
    session.type("@");
    EXPECT_TRUE(session.wait_for_text("@ ")) << session.screen();
}

TEST(wizard_e2e, a_wrong_password_leaves_the_empty_name_to_restore_from) {
    terminal_session session;
    session.start({""}, wizard_environment("4242"));
    ASSERT_TRUE(session.wait_for_text("Wizard's password:")) << session.screen();
    session.type("muggle");
    session.press("Enter");
    std::optional<int> status = session.wait_for_exit(10000);
    ASSERT_TRUE(status.has_value()) << session.screen();
    EXPECT_EQ(*status, 1);
    std::string screen = session.screen();
    EXPECT_EQ(screen.find("Hello "), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Level: "), std::string::npos) << screen;
}

TEST(wizard_e2e, ctrl_p_takes_the_terminals_erase_and_kill_keys) {
    terminal_session session;
    session.start({"-u", "Merla", "x"}, wizard_environment("77"));
    ASSERT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
    session.press("C-e");
    ASSERT_TRUE(session.wait_for_text("Illegal command '^E'")) << session.screen();

    session.press("C-p");
    ASSERT_TRUE(session.wait_for_text("Wizard's Password:")) << session.screen();
    session.type("wrong");
    // Ctrl-U wipes `wrong`, and Backspace takes the x off `mage5x`, leaving `mage5`. Were either
    // key kept as text, the hash would differ.
    session.press("C-u");
    session.type(std::string(PASSWORD) + "x");
    session.press("BSpace");
    session.press("Enter");
    EXPECT_TRUE(session.wait_for_text("You are suddenly as smart as Orvandel in dungeon #77")) << session.screen();
    EXPECT_EQ(session.screen().find(PASSWORD), std::string::npos) << "the password was shown";

    session.press("C-p");
    EXPECT_TRUE(session.wait_for_text("Not wizard any more")) << session.screen();
    session.press("C-p");
    ASSERT_TRUE(session.wait_for_text("Wizard's Password:")) << session.screen();
    session.type("muggle");
    session.press("Enter");
    EXPECT_TRUE(session.wait_for_text("Sorry")) << session.screen();
}

}  // namespace
