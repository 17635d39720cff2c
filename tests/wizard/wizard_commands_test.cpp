/*
 * Sends keystrokes to the game and checks what the wizard commands leave in the global game state,
 * on the main screen and in the overlay window. Whole commands go through play or wizard_play,
 * while run_with_keys calls one function directly with its keys waiting. When the keys run out, a
 * prompt or map that still waits is left on display, so a test can read it. A level has to be
 * built before commands are played on it. Positions and map arrays take x first, but the screen
 * functions take the row first, so map square {60, 18} is read back as (18, 60).
 */
#include <gtest/gtest.h>

#include <crypt.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "core/entity_list.h"
#include "core/game_state.h"
#include "display/key_input.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "dungeon/level_builder.h"
#include "dungeon/level_map.h"
#include "dungeon/movement.h"
#include "dungeon/view.h"
#include "wizard/wizard_commands.h"
#include "support/game_fixture.h"

namespace {

class wizard_commands_test : public game_fixture {
protected:
    // Runs the key as one command with wizard mode on.
    void wizard_play(const std::string& keys) {
        // The flag is not cleared afterwards, so later plain play calls in the same test run in
        // wizard mode too.
        game.wizard_mode = true;
        play(keys);
    }
};

// Control keys arrive as int codes. The cast makes one character of them, so they can be joined
// with typed text.
std::string key_text(int key) { return std::string(1, static_cast<char>(key)); }

constexpr const char* PASSWORD = "mage5";

// Wizard mode opens with PASSWORD while the test runs. It is shorter than the
// eight characters the hash looks at, so that a key left over changes it.
// A hash the environment held before is put back afterwards.
class configured_password {
public:
    // The old value is copied before setenv runs, because the pointer from getenv may no longer be
    // valid afterwards. crypt_r needs its data zeroed before first use and returns a pointer into
    // it, which is fine here since setenv makes its own copy.
    configured_password() {
        if (const char* old = std::getenv(NAME)) saved_ = old;
        crypt_data data{};
        setenv(NAME, crypt_r(PASSWORD, "Wz", &data), 1);
    }
    ~configured_password() {
        if (saved_) {
            setenv(NAME, saved_->c_str(), 1);
        } else {
            unsetenv(NAME);
        }
    }
    // A copy would restore the environment a second time when destroyed, so copying is ruled out.
    configured_password(const configured_password&) = delete;
    configured_password& operator=(const configured_password&) = delete;

private:
    static constexpr const char* NAME = "GROLT_WIZARD_HASH";
    // Empty means the variable was not set at all, which differs from being set to empty text: the
    // first is undone with unsetenv, the second with setenv.
    std::optional<std::string> saved_;
};

TEST_F(wizard_commands_test, wizard_keys_are_illegal_in_normal_play) {
    make_one_room_level();
    const int keys[] = {'@', 'C', CTRL('I'), CTRL('W'), CTRL('D'), CTRL('U'), CTRL('F'),
                        CTRL('T'), CTRL('E'), CTRL('A'), CTRL('K'), CTRL('X'), CTRL('N'), CTRL('H')};
    for (int key : keys) {
        play(key_text(key));
        EXPECT_EQ(message_line(), "Illegal command '" + std::string(printable_form(key)) + "'");
        // The depth would change if one of the level keys had acted in spite of the message.
        EXPECT_EQ(game.depth, 1);
    }
}

TEST_F(wizard_commands_test, report_commands_show_position_food_and_pack_count) {
    make_one_room_level();
    game.stomach_turns = 1234;
    game.pack_count = 5;
    wizard_play("@");
    // The row comes before the column: the player stands at x 10, y 8.
    EXPECT_EQ(message_line(), "@ 8,10");
    wizard_play(key_text(CTRL('E')));
    EXPECT_EQ(message_line(), "Food left: 1234");
    wizard_play(key_text(CTRL('A')));
    EXPECT_EQ(message_line(), "5 things in your pack");
}

TEST_F(wizard_commands_test, a_wrong_password_is_answered_sorry_and_not_shown) {
    make_one_room_level();
    // No line end is typed, so the reader is still waiting when the keys run out and its prompt
    // can be checked together with the missing echo.
    play(key_text(CTRL('P')) + "abracadabra");
    EXPECT_EQ(message_line(), "Wizard's Password:");
    EXPECT_EQ(terminal.screen().find("abra"), std::string::npos);
    play(key_text(CTRL('P')) + "abracadabra\n");
    EXPECT_EQ(message_line(), "Sorry");
    EXPECT_FALSE(game.wizard_mode);
    EXPECT_FALSE(game.score_disabled);
}

TEST_F(wizard_commands_test, the_right_password_opens_wizard_mode_and_senses_the_monsters) {
    // Has to exist before the password is typed and lives to the end of the test, when its
    // destructor restores the environment.
    configured_password password;
    make_one_room_level();
    game.dungeon_number = 31337;
    entity* monster = new_entity();
    monster->creature.letter = monster->creature.shown_as = 'D';
    // Far outside the room, which covers x 5 to 20 and y 5 to 12, so the letter can only appear
    // because monsters are sensed.
    monster->creature.location = {60, 18};
    list_attach(game.level_monsters, monster);
    play(key_text(CTRL('P')) + PASSWORD + "\n");
    EXPECT_EQ(message_line(), "You are suddenly as smart as Orvandel in dungeon #31337");
    EXPECT_TRUE(game.wizard_mode);
    EXPECT_TRUE(game.score_disabled);
    EXPECT_TRUE(game.player.creature.flags & CR_DETECTS_MONSTERS);
    EXPECT_TRUE(standout_at(18, 60));
    EXPECT_EQ(char_at(18, 60), 'D');
}

TEST_F(wizard_commands_test, the_password_reader_erases_and_ends_on_escape_or_return) {
    configured_password password;
    const std::string right = PASSWORD;
    // Backspace and delete each take off one key, and do nothing when nothing is typed. \x15 drops
    // the whole line. Typing PASSWORD, then x and y, then two backspaces leaves PASSWORD; one
    // backspace straight after PASSWORD leaves it a letter short and wrong.
    const struct {
        std::string keys;
        bool right;
    } cases[] = {
        {right + "\n", true},
        {right + "\r", true},
        {right + "\x1b", true},
        {right + "xy\b\b\n", true},
        {"\b\b" + right + "\n", true},
        {right + "x\x7f\n", true},
        {"wrong\x15" + right + "\n", true},
        {right + "\b\n", false},
        {"G" + right.substr(1) + "\n", false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of what is expected, so the case fails if the reader never
        // returns an answer.
        bool answer = !c.right;
        run_with_keys(c.keys, [&] { answer = ask_wizard_password(); });
        EXPECT_EQ(answer, c.right) << c.keys;
    }
}

TEST_F(wizard_commands_test, the_password_reader_keeps_at_most_seventy_nine_keys) {
    configured_password password;
    // 85 keys are typed, of which 79 are kept; 77 erasures leave the first two.
    const std::string keys = "ma" + std::string(77, 'x') + std::string(6, 'y') + std::string(77, '\b') + "ge5\n";
    bool right = false;
    // Had all 85 keys been kept, 77 erasures would leave eight of them, the first two followed by
    // six x, and the answer would be wrong.
    run_with_keys(keys, [&] { right = ask_wizard_password(); });
    EXPECT_TRUE(right);
}

TEST_F(wizard_commands_test, a_line_end_as_the_first_key_is_wrong_at_once) {
    bool right = true;
    run_with_keys("\nx", [&] { right = ask_wizard_password(); });
    EXPECT_FALSE(right);
    // The reader must stop at the line end and leave the next key in the queue for whoever reads
    // after it.
    EXPECT_EQ(read_char(), 'x');
    // The last case types two keys and erases both, which must count the same as typing nothing.
    for (const char* keys : {"\r", "\x1b", "ab\b\b\n"}) {
        right = true;
        run_with_keys(keys, [&] { right = ask_wizard_password(); });
        EXPECT_FALSE(right) << "nothing typed";
    }
}

TEST_F(wizard_commands_test, leaving_wizard_mode_keeps_the_score_disabled) {
    make_one_room_level();
    game.wizard_mode = true;
    game.score_disabled = true;
    // Set by hand, since this test does not enter through the password; leaving has to clear it.
    game.player.creature.flags |= CR_DETECTS_MONSTERS;
    play(key_text(CTRL('P')));
    EXPECT_EQ(message_line(), "Not wizard any more");
    EXPECT_FALSE(game.wizard_mode);
    EXPECT_TRUE(game.score_disabled);
    EXPECT_FALSE(game.player.creature.flags & CR_DETECTS_MONSTERS);
    // Uses play because wizard_play would switch wizard mode on again.
    play("@");
    EXPECT_EQ(message_line(), "Illegal command '@'");
}

TEST_F(wizard_commands_test, level_map_shows_every_square_with_hidden_ones_in_standout) {
    make_one_room_level();
    // x 12, y 5 lies in the top wall. A wall character without PLACE_KNOWN is how a hidden door is
    // stored, and the square at x 14, y 9 is hidden floor.
    game.map_chars[12][5] = '-';
    game.map_flags[12][5] &= static_cast<uint8_t>(~PLACE_KNOWN);
    game.map_flags[14][9] &= static_cast<uint8_t>(~PLACE_KNOWN);
    game.map_chars[30][10] = '#';
    wizard_play(key_text(CTRL('F')));
    EXPECT_EQ(terminal.overlay_row(0).substr(0, 22), "---More (level map)---");
    EXPECT_EQ(terminal.overlay_row(5).substr(5, 16), "----------------");
    EXPECT_EQ(terminal.overlay_row(9).substr(5, 16), "|..............|");
    EXPECT_EQ(terminal.overlay_row(10)[30], '#');
    // Row 0 holds the prompt, so the map squares begin at row 1.
    for (int row = 1; row <= 22; ++row)
        for (int col = 0; col < 80; ++col) {
            bool hidden = (row == 5 && col == 12) || (row == 9 && col == 14);
            EXPECT_EQ(standout_at(row, col, window_id::overlay), hidden) << row << "," << col;
        }
    EXPECT_EQ(cursor_row(window_id::overlay), 8);
    EXPECT_EQ(cursor_col(window_id::overlay), 10);
}

TEST_F(wizard_commands_test, detection_toggles_with_ctrl_x) {
    make_one_room_level();
    entity* monster = new_entity();
    monster->creature.letter = monster->creature.shown_as = 'T';
    // This is what must come back on the screen once detection is off.
    monster->creature.under_char = '#';
    monster->creature.location = {50, 17};
    list_attach(game.level_monsters, monster);
    // The monster is entered both in the level's list and in the map's slot for its square, so the
    // two agree.
    monster_on(monster->creature.location) = monster;

    wizard_play(key_text(CTRL('X')));
    EXPECT_TRUE(game.player.creature.flags & CR_DETECTS_MONSTERS);
    EXPECT_EQ(char_at(17, 50), 'T');
    EXPECT_TRUE(standout_at(17, 50));
    wizard_play(key_text(CTRL('X')));
    EXPECT_FALSE(game.player.creature.flags & CR_DETECTS_MONSTERS);
    EXPECT_EQ(char_at(17, 50), '#');
}

// The map as it stands, to tell one level from another.
std::string level_text() {
    // Columns are joined in order of x. Only the map characters count; two levels that differ in
    // flags alone would compare equal.
    std::string text;
    for (const auto& column : game.map_chars) text.append(column.begin(), column.end());
    return text;
}

TEST_F(wizard_commands_test, ctrl_d_goes_down_and_ctrl_u_comes_back_up) {
    start_new_game(4711);
    std::string first = level_text();
    // Three steps down from level 1 give 4.
    wizard_play(key_text(CTRL('D')) + key_text(CTRL('D')) + key_text(CTRL('D')));
    EXPECT_EQ(game.depth, 4);
    EXPECT_EQ(game.max_depth, 4);
    EXPECT_NE(level_text(), first);
    EXPECT_NE(status_line().find("Level: 4"), std::string::npos) << status_line();

    std::string fourth = level_text();
    // The leading 3 is a count, taking the player from level 4 to 1. max_depth keeps the deepest
    // level reached.
    wizard_play("3" + key_text(CTRL('U')));
    EXPECT_EQ(game.depth, 1);
    EXPECT_EQ(game.max_depth, 4);
    EXPECT_NE(level_text(), fourth);

    std::string again = level_text();
    // Going up from level 1 stays at 1 but still builds a new level.
    wizard_play(key_text(CTRL('U')));
    EXPECT_EQ(game.depth, 1);
    EXPECT_NE(level_text(), again) << "a fresh level all the same";
    EXPECT_NE(status_line().find("Level: 1"), std::string::npos) << "the cleared screen gets its status line back";
}

TEST_F(wizard_commands_test, teleport_lands_on_free_room_floor_and_draws_the_player) {
    start_new_game(2718);
    game.wizard_mode = true;
    for (int jump = 0; jump < 60; ++jump) {
        const map_pos from = game.player.creature.location;
        int index = -1;
        run_with_keys("", [&] { index = teleport(); });
        map_pos to = game.player.creature.location;
        // Must be a reference, because its address is compared with the player's room_ref below.
        const room& r = game.room_table[index];
        ASSERT_FALSE(r.flags & RM_ABSENT);
        // A room's size includes its walls, so both ends are excluded: a room at x 5 with width 16
        // allows 6 to 19.
        EXPECT_GT(to.x, r.location.x);
        EXPECT_LT(to.x, r.location.x + r.size.x - 1);
        EXPECT_GT(to.y, r.location.y);
        EXPECT_LT(to.y, r.location.y + r.size.y - 1);
        char ground = game.map_chars[to.x][to.y];
        EXPECT_TRUE(ground != ' ' && ground != '-' && ground != '|') << "into '" << ground << "'";
        EXPECT_EQ(monster_on(to), nullptr);
        EXPECT_EQ(game.player.creature.room_ref, &r);
        EXPECT_EQ(char_at(to.y, to.x), '@');
        // A jump may land where it started, and then the '@' rightly stays.
        if (!(from == to)) {
            EXPECT_NE(char_at(from.y, from.x), '@') << "the old square is redrawn";
        }
    }
}

// Two lit rooms; the screen remembers a scroll in the first room where the
// map now has floor, so what is redrawn shows which way the teleport went.
class teleport_test : public wizard_commands_test {
protected:
    static constexpr map_pos REMEMBERED{15, 10};

    void SetUp() override {
        wizard_commands_test::SetUp();
        make_one_room_level();
        // Covers x 40 to 49 and y 3 to 8, so its corners are at rows 3 and 8, columns 40 and 49,
        // which the test below looks at.
        carve_plain_room(game.room_table[1], at(40, 3), at(10, 6));
    }

    void stand_in_first_room() {
        // Every jump starts from the same screen: the second room is wiped, the first is drawn
        // from the map, and the '?' and '@' go on last because drawing the room would cover them.
        clear_window();
        game.player.creature.location = map_pos{10, 8};
        game.player.creature.room_ref = &game.room_table[0];
        for (int x = 5; x < 21; ++x)
            for (int y = 5; y < 13; ++y) put_char(y, x, game.map_chars[x][y]);
        put_char(REMEMBERED.y, REMEMBERED.x, '?');
        put_char(8, 10, '@');
    }

    static bool next_to_remembered(map_pos p) {
        int dx = p.x - REMEMBERED.x, dy = p.y - REMEMBERED.y;
        // True for the square itself and its eight neighbours: a diagonal step gives 1 + 1 = 2,
        // two squares straight give 4.
        return dx * dx + dy * dy < 3;
    }
};

TEST_F(teleport_test, another_room_is_left_and_entered_the_same_room_only_refreshed) {
    int same = 0, other = 0;
    // Jumps go on until both outcomes were seen three times, with 80 as the limit.
    for (int jump = 0; jump < 80 && (same < 3 || other < 3); ++jump) {
        stand_in_first_room();
        int index = -1;
        run_with_keys("", [&] { index = teleport(); });
        const map_pos to = game.player.creature.location;
        EXPECT_EQ(char_at(8, 10), (to == map_pos{10, 8}) ? '@' : '.') << "the old square shows the map";
        EXPECT_EQ(char_at(to.y, to.x), '@');
        if (index == 1) {
            ++other;
            EXPECT_EQ(game.player.creature.room_ref, &game.room_table[1]);
            EXPECT_EQ(char_at(REMEMBERED.y, REMEMBERED.x), '.') << "the old room was left";
            EXPECT_EQ(char_at(3, 40), '-') << "the new room was entered";
            EXPECT_EQ(char_at(8, 49), '-');
        } else if (!next_to_remembered(to)) {
            ++same;
            EXPECT_EQ(index, 0);
            EXPECT_EQ(char_at(REMEMBERED.y, REMEMBERED.x), '?') << "the room was not left and entered again";
            EXPECT_EQ(char_at(3, 40), ' ');
        }
    }
    // Without these counts the test could pass with one of the branches never run.
    EXPECT_GE(same, 3);
    EXPECT_GE(other, 3);
}

TEST_F(wizard_commands_test, teleport_frees_the_player_and_stops_what_was_going_on) {
    start_new_game(99);
    game.player.creature.flags |= CR_HELD;
    game.fungus_grip = 4;
    // Written by hand together with the grip, as both must be reset when the player is freed.
    std::strcpy(monster_row('F').stats.damage_dice, "004d1");
    game.stuck_turns = 3;
    game.repeat_count = 7;
    game.player_running = true;
    run_with_keys("", teleport);
    EXPECT_FALSE(game.player.creature.flags & CR_HELD);
    EXPECT_EQ(game.fungus_grip, 0);
    EXPECT_STREQ(monster_row('F').stats.damage_dice, "000d0");
    EXPECT_EQ(game.stuck_turns, 0);
    EXPECT_EQ(game.repeat_count, 0);
    EXPECT_FALSE(game.player_running);
}

TEST_F(wizard_commands_test, ctrl_f_shows_the_level_with_its_hidden_doors_in_standout) {
    // Doors are hidden only below the first levels.
    int hidden_doors = 0;
    start_new_game(1234);
    game.depth = 14;
    // Levels are rebuilt until one has a hidden door. The loop stops at the first such level, so
    // the count belongs to the map that is then shown.
    for (int tries = 0; hidden_doors == 0; ++tries) {
        ASSERT_LT(tries, 100) << "no level with a hidden door";
        show_message("");
        run_with_keys(std::string(8, ' '), build_level);
        for (int x = 0; x < MAP_COLS; ++x)
            for (int y = 1; y < 23; ++y) {
                char ch = game.map_chars[x][y];
                if ((ch == '-' || ch == '|') && !(game.map_flags[x][y] & PLACE_KNOWN)) ++hidden_doors;
            }
    }
    wizard_play(key_text(CTRL('F')));
    int standout = 0;
    for (int y = 1; y <= 22; ++y)
        for (int x = 0; x < 80; ++x) {
            EXPECT_EQ(char_at(y, x, window_id::overlay), game.map_chars[x][y]) << y << "," << x;
            bool hidden = !(game.map_flags[x][y] & PLACE_KNOWN);
            EXPECT_EQ(standout_at(y, x, window_id::overlay), hidden) << y << "," << x;
            // Counts hidden squares of every kind, passages included, so the total may exceed the
            // number of doors.
            standout += hidden;
        }
    EXPECT_GE(standout, hidden_doors);

    bool returned = false;
    game.wizard_mode = true;
    // returned stays false if the map is still waiting when the keys run out.
    run_with_keys("x ", [&] {
        show_level_map();
        returned = true;
    });
    EXPECT_TRUE(returned) << "the map waits for a space";
}

TEST_F(wizard_commands_test, ctrl_k_draws_every_door_and_passage) {
    start_new_game(555);
    wizard_play(key_text(CTRL('K')));
    for (int y = 1; y <= 22; ++y)
        for (int x = 0; x < 80; ++x) {
            // Read after the command has run, so whatever is a door or passage by then must be on
            // the screen, except under the player's '@'.
            char ch = game.map_chars[x][y];
            bool player_here = game.player.creature.location.x == x && game.player.creature.location.y == y;
            if ((ch == '#' || ch == '+') && !player_here) {
                EXPECT_EQ(char_at(y, x), ch) << y << "," << x;
            }
        }
}

}  // namespace
