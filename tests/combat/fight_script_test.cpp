// A whole fight typed on the keyboard: the player steps into a kobold until
// it dies, and the monster answers in the monsters' turn.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "core/scheduler.h"
#include "display/screen.h"
#include "monsters/monster_helpers.h"
#include "monsters/pursuit.h"
#include "support/game_fixture.h"

namespace {

const std::string MORE = "--More--";

bool ends_with_more(const std::string& line) {
    // The length is tested first, since the subtraction would wrap round for a line shorter than
    // the prompt.
    return line.size() >= MORE.size() && line.compare(line.size() - MORE.size(), MORE.size(), MORE) == 0;
}

// The player at the keyboard: whenever the game waits for a key, note the
// message line, then answer a "--More--" with a space or give the next
// command. Curses may report one spurious empty read after a key is typed;
// an unchanged screen is therefore given a second chance before acting.
struct keyboard_player {
    virtual_terminal* terminal = nullptr;
    char command = 'l';
    int commands_left = 0;
    std::vector<std::string> messages;
    // Starts as a control character that no message line shows, so that even an empty first line
    // counts as changed.
    std::string last_seen = "\x01";
    int unchanged_calls = 0;
};
// The input hook takes no arguments, so it finds its keyboard through this pointer, which must be
// set before the hook is installed.
keyboard_player* player_at_keys = nullptr;

std::string shown_message_line() {
    std::string line;
    for (int col = 0; col < screen_cols(); ++col) line += char_at(0, col);
    // For a blank row the search gives npos, and npos + 1 wraps to 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

void answer_the_game() {
    keyboard_player& p = *player_at_keys;
    std::string line = shown_message_line();
    // The first unchanged call returns without typing and the second in a row goes on. Without
    // that second chance ending in a key, a command that brings no message would stall the play.
    if (line == p.last_seen && ++p.unchanged_calls < 2) return;
    p.unchanged_calls = 0;
    // The comparison uses the whole line with its "--More--", but the stored message is cut before
    // it.
    if (line != p.last_seen && !line.empty())
        p.messages.push_back(ends_with_more(line) ? line.substr(0, line.size() - MORE.size()) : line);
    p.last_seen = line;
    // Handled ahead of the command count, so that answering a prompt does not use up one of the
    // presses.
    if (ends_with_more(line)) {
        p.terminal->type(" ");
        return;
    }
    // Ends the play when the presses are spent or no monster is left. The test comes after the
    // message is noted, so the line that tells of the kill is not lost.
    if (p.commands_left-- <= 0 || game.level_monsters == nullptr) throw keys_exhausted{};
    p.terminal->type(std::string(1, p.command));
}

class fight_script_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        make_one_room_level();
        give_player_starting_stats();
        // This gives the monsters their turn after the player's; without it the player would fight
        // alone.
        start_daemon(move_monsters, 0, PHASE_AFTER);
    }
    void TearDown() override {
        // The keyboard it named was local to fight() and is gone by now.
        player_at_keys = nullptr;
        game_fixture::TearDown();
    }

    // Every message that `rounds` presses of `key` bring, in order.
    std::vector<std::string> fight(char key, int rounds) {
        keyboard_player keyboard;
        keyboard.terminal = &terminal;
        keyboard.command = key;
        keyboard.commands_left = rounds;
        player_at_keys = &keyboard;
        on_input_exhausted(answer_the_game);
        // Nothing is typed in advance, so the keys come from the hook. An empty result means that
        // the game did not end.
        EXPECT_EQ(play(""), std::nullopt) << "the player died";
        on_input_exhausted(nullptr);
        return keyboard.messages;
    }

    std::string shown_hit_points() const {
        char text[32];
        // The maximum is written as 12, the starting value, because the fight is not meant to
        // raise a level.
        std::snprintf(text, sizeof text, "Hp: %2d(12)", game.player.creature.stats.hit_points);
        return text;
    }
};

TEST_F(fight_script_test, a_fight_reads_as_the_game_tells_it) {
    entity* kobold = place_monster('K', 11, 8);
    kobold->creature.stats.hit_points = 6;
    // Read before the fight, as the kill takes the monster off the level.
    int value = kobold->creature.stats.experience;
    game.rng_seed = 77;
    std::vector<std::string> messages = fight('l', 30);

    const std::set<std::string> allowed = {
        "You scored an excellent hit on the kobold", "You hit the kobold", "You have injured the kobold",
        "You swing and hit the kobold", "You miss the kobold", "You swing and miss the kobold",
        "You barely miss the kobold", "You don't hit the kobold", "The kobold scored an excellent hit on you",
        "The kobold hit you", "The kobold has injured you", "The kobold swings and hits you",
        "The kobold misses you", "The kobold swings and misses you", "The kobold barely misses you",
        "The kobold doesn't hit you", "You have defeated the kobold"};
    ASSERT_FALSE(messages.empty());
    // A message outside the set fails by name, so the fixed seed need not pin down the exact
    // course of the fight.
    for (const std::string& message : messages) EXPECT_EQ(allowed.count(message), 1u) << message;
    EXPECT_EQ(messages.back(), "You have defeated the kobold");
    EXPECT_EQ(game.level_monsters, nullptr);
    EXPECT_EQ(game.player.creature.stats.experience, value);
    EXPECT_NE(status_line().find(shown_hit_points()), std::string::npos) << status_line();
}

TEST_F(fight_script_test, a_terse_fight) {
    game.terse = true;
    entity* jackal = place_monster('J', 11, 8);
    jackal->creature.stats.hit_points = 8;
    game.rng_seed = 1234;
    std::vector<std::string> messages = fight('l', 30);
    const std::set<std::string> allowed = {"You hit", "You miss", "The jackal hit", "The jackal misses",
                                           "Defeated jackal"};
    ASSERT_FALSE(messages.empty());
    for (const std::string& message : messages) EXPECT_EQ(allowed.count(message), 1u) << message;
    EXPECT_EQ(messages.back(), "Defeated jackal");
    int monster_turns = 0;
    // rfind with position 0 asks whether the text begins with these words; each such message adds
    // one.
    for (const std::string& message : messages) monster_turns += message.rfind("The jackal", 0) == 0;
    // A fight won before the jackal answered would leave its terse messages untried.
    EXPECT_GT(monster_turns, 0);
}

}  // namespace
