/*
 * Checks the quit question raised by an interrupt or by a null key at a waiting message: it shows
 * whole, even over a half-built message, and a player who stays loses neither the message being
 * built nor the one waiting.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "core/game_state.h"
#include "display/message_line.h"
#include "game/startup.h"
#include "support/game_fixture.h"

namespace {

class quit_dialogue_test : public game_fixture {};

TEST_F(quit_dialogue_test, interrupt_while_a_message_is_being_built_asks_the_plain_question) {
    add_message("the bat ");
    run_with_keys("", [] { quit_game(SIGINT); });
    EXPECT_EQ(message_line(), "Really quit?");
}

TEST_F(quit_dialogue_test, staying_after_an_interrupt_keeps_the_message_being_built) {
    show_message("you hit it");
    add_message("the bat ");
    // No status means the game did not end.
    EXPECT_FALSE(run_with_keys("n", [] { quit_game(SIGINT); }).has_value());
    EXPECT_EQ(message_line(), "");
    EXPECT_EQ(game.repeat_count, 0);
    show_message("misses");
    EXPECT_EQ(message_line(), "The bat misses");
}

TEST_F(quit_dialogue_test, null_key_at_more_asks_the_plain_question) {
    show_message("the bat hits");
    // Built by count, because a null inside a plain literal would end the string there.
    run_with_keys(std::string(1, '\0') + " ", [] { show_message("the bat misses"); });
    EXPECT_EQ(message_line(), "Really quit?");
}

TEST_F(quit_dialogue_test, staying_at_more_still_shows_the_waiting_message) {
    show_message("the bat hits");
    bool shown = false;
    EXPECT_FALSE(run_with_keys(std::string(1, '\0') + " n ", [&] {
                     show_message("the bat misses");
                     // Reached only if show_message returns, so the flag shows that the game
                     // carried on after the "n".
                     shown = true;
                 }).has_value());
    EXPECT_TRUE(shown);
    EXPECT_EQ(message_line(), "The bat misses");
}

}  // namespace
