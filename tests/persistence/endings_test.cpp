/*
 * Plays deaths, quits and wins with scripted keys, then reads the screen, the interrupt mode and
 * the remaining gold to see what each ending leaves behind. Key runs go through run_with_keys,
 * whose result is 0 once an ending has exited and nullopt when there was no exit, for instance
 * because the keys ran out at a prompt. Tests that raise a hang-up signal do so in a child process
 * and tell the outcomes apart by exit code. The last two tests play whole games with a score file
 * open, while the earlier ones keep it closed so that the ending's own screen stays in view.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <string>

#include <unistd.h>

#include "combat/melee.h"
#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/random.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "dungeon/level_map.h"
#include "dungeon/movement.h"
#include "dungeon/traps.h"
#include "items/item_generation.h"
#include "items/item_test_support.h"
#include "monsters/monster_helpers.h"
#include "persistence/working_folder.h"
#include "persistence/endings.h"
#include "persistence/sale_worth.h"
#include "persistence/score_list.h"
#include "platform/signals.h"
#include "support/game_fixture.h"

namespace {

// The stone carries the current year, so the expected row has to be built at run time. tm_year
// counts from 1900: 2024 is held as 124.
int this_year() {
    std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    return today.tm_year + 1900;
}

class endings_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        // No score file: the endings' own screens are what is looked at.
        close_score_file();
        // The expected stones and score lines below spell this name out, and its three letters fix
        // where it stands on the stone.
        std::strcpy(game.player_name, "Ede");
    }
    // A screen line without its trailing blanks.
    std::string screen_row(int line) const { return trimmed(row(line)); }
};

TEST_F(endings_test, the_tombstone_is_drawn_line_for_line) {
    // Death takes a tenth of the gold: 150 - 150 / 10 = 135, the figure on the stone.
    game.gold_carried = 150;
    std::optional<int> status = run_with_keys("", [] { death('O'); });
    ASSERT_EQ(status, 0);
    // Backslashes are doubled in these literals, so rows that contain them look wider here than on
    // the screen.
    const std::string expected[] = {
        "                       __________",
        "                      /          \\",
        "                     /    REST    \\",
        "                    /      IN      \\",
        "                   /     PEACE      \\",
        "                  /                  \\",
        "                  |       Ede        |",
        "                  |      135 Au      |",
        "                  |   killed by an   |",
        "                  |       orc        |",
        "                  |       " + std::to_string(this_year()) + "       |",
        "                 *|     *  *  *      | *",
        "         ________)/\\\\_//(\\/(/\\)/\\//\\/|_)_______",
    };
    for (int i = 0; i < 13; ++i) EXPECT_EQ(screen_row(8 + i), expected[i]) << "row " << 8 + i;
    for (int line : {0, 7, 21}) EXPECT_EQ(screen_row(line), "") << line;
    EXPECT_EQ(cursor_row(), screen_lines() - 1);
    EXPECT_EQ(cursor_col(), 0);
}

TEST_F(endings_test, the_stone_shows_the_tax_the_article_and_the_cause) {
    struct stone_case {
        int32_t gold;
        char cause;
        const char* name;
        const char* gold_row;
        const char* killed_row;
        const char* cause_row;
    };
    // The division rounds down, so 9 pieces lose 9 / 10 = 0 and 15 lose 1, leaving 14. The article
    // follows the cause: "a" before bat, "an" before arrow and orc, and none before starvation.
    const stone_case cases[] = {
        {9, 'B', "Ede", "                  |       9 Au       |", "                  |   killed by a    |",
         "                  |       bat        |"},
        {15, 'a', "Ede", "                  |      14 Au       |", "                  |   killed by an   |",
         "                  |      arrow       |"},
        {0, 's', "Ede", "                  |       0 Au       |", "                  |   killed by      |",
         "                  |    starvation    |"},
        {100, 'O', "Ede", "                  |      90 Au       |", "                  |   killed by an   |",
         "                  |       orc        |"},
    };
    for (const stone_case& c : cases) {
        // A death changes the gold and the screen, so each case starts from a fresh fixture. The
        // pair must run in this order: the framework has already called SetUp once and will call
        // TearDown once more at the end.
        TearDown();
        SetUp();
        game.gold_carried = c.gold;
        std::strcpy(game.player_name, c.name);
        ASSERT_EQ(run_with_keys("", [&] { death(c.cause); }), 0);
        // These rows are compared untrimmed. The first 38 columns are 18 blanks and the 20 columns
        // from one edge of the stone to the other, so a cause that is off centre or pushes the
        // right edge out is noticed.
        EXPECT_EQ(row(15).substr(0, 38), std::string(c.gold_row)) << c.cause;
        EXPECT_EQ(row(16).substr(0, 38), std::string(c.killed_row)) << c.cause;
        EXPECT_EQ(row(17).substr(0, 38), std::string(c.cause_row)) << c.cause;
        // The tax comes off the gold itself, not just off the number drawn on the stone.
        EXPECT_EQ(game.gold_carried, c.gold - c.gold / 10);
    }
}

TEST_F(endings_test, a_long_name_starts_at_the_left_edge_instead_of_off_the_screen) {
    // 79 letters and the terminator take up 80 bytes of the name field.
    std::memset(game.player_name, 'N', 79);
    game.player_name[79] = '\0';
    ASSERT_EQ(run_with_keys("", [] { death('O'); }), 0);
    // "Ede" starts at column 26 of its row. Centring 79 letters on the same spot would call for a
    // column left of 0, so the name has to begin at column 0, which leaves one blank at the end of
    // the 80 columns.
    EXPECT_EQ(row(14), std::string(79, 'N') + " ");
}

// Without a score file the score routine returns at once, so the mode the
// ending's screen set is still in force afterwards.
TEST_F(endings_test, death_and_quit_leave_on_an_interrupt_without_a_question) {
    // Starting from a different mode proves that the ending itself switched to quiet_exit. The
    // same is done again before the quit below.
    set_interrupt_mode(interrupt_mode::quit_dialogue);
    ASSERT_EQ(run_with_keys("", [] { death('O'); }), 0);
    EXPECT_EQ(current_interrupt_mode(), interrupt_mode::quiet_exit);
    TearDown();
    SetUp();
    set_interrupt_mode(interrupt_mode::quit_dialogue);
    // Quitting costs no tenth: a taxed 12 would show as 11.
    game.gold_carried = 12;
    ASSERT_EQ(run_with_keys("", [] { quit_ending(); }), 0);
    EXPECT_EQ(current_interrupt_mode(), interrupt_mode::quiet_exit);
    EXPECT_EQ(screen_row(screen_lines() - 2), "You quit with 12 gold pieces");
    for (int line = 0; line < screen_lines() - 2; ++line) EXPECT_EQ(screen_row(line), "") << line;
}

// Builds an item whose price-relevant fields are set by hand. ac_or_charges is one field with
// several uses: armour class for armour, bonus for a ring of protection, charges for a stick. The
// caller must either discard the entity or attach it to a list that takes it over.
entity* priced_item(char item_class, int kind, int quantity = 1, int16_t ac_or_charges = 0, int8_t hit = 0,
                    int8_t damage = 0, uint16_t flags = 0) {
    entity* item = make_item(item_class, kind, quantity, flags);
    item->item.ac_or_charges = ac_or_charges;
    item->item.hit_bonus = hit;
    item->item.damage_bonus = damage;
    return item;
}

TEST_F(endings_test, the_sale_prices_every_class_by_its_rule) {
    struct worth_case {
        const char* what;
        entity* item;
        int32_t worth;
    };
    // Ring and stick prices below rest on these worths, so they are pinned here. Healing is marked
    // known at the kind level, since potions are priced by that table, while rings and sticks in
    // the cases carry IT_KNOWN on the item.
    game.ring_kinds[R_PROTECTION].worth = 400;
    game.ring_kinds[R_SEARCHING].worth = 420;
    game.stick_kinds[WS_LIGHT].worth = 250;
    game.potion_known[P_HEALING] = true;
    // Some sums traced: the sword's bonuses 1 + 2 = 3 give 15 * 10 = 150, while the mace's -6
    // gives a negative factor and is held at 0. Protection +2 is 400 + 2 * 100 = 600; at 0 it
    // drops to 10, and an unknown ring below 0 brings half of that, 5. Five charges add 100 to the
    // wand's 250, halved to 175 while unknown. Pricing makes a kind known, so a new row for an
    // unknown scroll or potion needs a kind not priced further up.
    const worth_case cases[] = {
        {"food", priced_item(FOOD, F_RATION, 3), 6},
        {"weapon", priced_item(WEAPON, W_LONG_SWORD, 1, 0, 1, 2), 15 * (3 * 3 + 1)},
        {"arrows", priced_item(WEAPON, W_ARROW, 12), 12},
        {"cursed weapon sells for nothing", priced_item(WEAPON, W_MACE, 1, 0, -3, -3), 0},
        {"armour", priced_item(ARMOUR, A_RING_MAIL, 1, 7), 25 + 100 * 2 + 10 * 0},
        {"armour below 0", priced_item(ARMOUR, A_PLATE_MAIL, 1, -2), 150 + 1100 + 50},
        {"unknown scrolls", priced_item(SCROLL, S_IDENTIFY, 3), 100 * 3 / 2},
        {"known potion", priced_item(POTION, P_HEALING, 2), 260},
        {"unknown potion", priced_item(POTION, P_HASTE_SELF, 1), 95},
        {"known ring with a bonus", priced_item(RING, R_PROTECTION, 1, 2, 0, 0, IT_KNOWN), 600},
        {"ring of protection at 0", priced_item(RING, R_PROTECTION, 1, 0, 0, 0, IT_KNOWN), 10},
        {"unknown ring of protection at -1", priced_item(RING, R_PROTECTION, 1, -1), 5},
        {"unknown plain ring", priced_item(RING, R_SEARCHING, 1), 210},
        {"unknown wand", priced_item(STICK, WS_LIGHT, 1, 5), (250 + 100) / 2},
        {"known wand", priced_item(STICK, WS_LIGHT, 1, 5, 0, 0, IT_KNOWN), 350},
        {"the amulet", priced_item(AMULET, 0), 1000},
    };
    for (const worth_case& c : cases) {
        EXPECT_EQ(sale_worth(c.item), c.worth) << c.what;
        // The items sit in no list, so they are released here, after pricing. EXPECT lets the loop
        // go on after a mismatch, so the rest are still released.
        discard_entity(c.item);
    }
}

TEST_F(endings_test, pricing_makes_the_item_and_its_kind_known) {
    entity* ring = priced_item(RING, R_SEARCHING);
    entity* scroll = priced_item(SCROLL, S_SLEEP);
    entity* wand = priced_item(STICK, WS_FIRE);
    entity* sword = priced_item(WEAPON, W_MACE);
    // The prices are ignored; the calls are made for their side effect on the known tables and the
    // item flags.
    for (entity* item : {ring, scroll, wand, sword}) sale_worth(item);
    EXPECT_TRUE(game.ring_known[R_SEARCHING]);
    EXPECT_TRUE(game.scroll_known[S_SLEEP]);
    EXPECT_TRUE(game.stick_known[WS_FIRE]);
    // The scroll is left out because its knowledge is checked through scroll_known only.
    for (entity* item : {ring, wand, sword}) EXPECT_TRUE(item->item.flags & IT_KNOWN);
    for (entity* item : {ring, scroll, wand, sword}) discard_entity(item);
}

// Stands where the game's saving handler would go. If a signal reaches it, the process writes to
// standard error and exits with 7, so both the exit code and the "^$" pattern of the tests below
// fail. It runs inside a signal handler, hence write and _exit, which are allowed there, rather
// than stream output and exit.
[[noreturn]] void say_saving(int) {
    const char text[] = "saving\n";
    // sizeof counts the terminating zero, which is not to be written. The result is stored because
    // some C libraries warn when it is dropped.
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, text, sizeof text - 1);
    _exit(7);
}

// The child's exit code names the outcome: 1 is the wanted end on the second hang-up, 3 means the
// first was not noted as cutting the ending short, 0 that the second did nothing, and 7 that a
// save was started. With no keys, winner() is still waiting at its banner when the signals come.
TEST_F(endings_test, a_hang_up_on_the_winners_screen_saves_no_game_already_won) {
    start_new_game(17);
    // The hang-up only cuts the ending short, for the result to be entered;
    // a second one ends the process at once. Neither saves the game.
    EXPECT_EXIT(
        {
            attach_game_signals({nullptr, nullptr, say_saving, [] {}});
            run_with_keys("", [] { winner(); });
            raise(SIGHUP);
            if (!ending_cut_short()) _exit(3);
            raise(SIGHUP);
            _exit(0);
        },
        ::testing::ExitedWithCode(1), "^$");
}

// The blow, arrow or dart that kills may have its message wait at
// "--More--": a hang-up there finds the game over, not a player to save.
TEST_F(endings_test, a_hang_up_while_the_killing_message_waits_saves_no_dead_player) {
    // The kills are plain function pointers, so the lambdas cannot capture "beside" and have to
    // repeat its coordinates.
    struct killing_case {
        const char* what;
        void (*kill)();
    };
    const map_pos beside = at(11, 8);
    const killing_case cases[] = {
        {"a monster's blow",
         [] {
             entity* hobgoblin = place_monster('H', 11, 8);
             // A higher armour class protects less, and 40 is poor enough for the blow to land.
             game.player.creature.stats.armour_class = 40;
             monster_attacks(hobgoblin);
         }},
        {"an arrow trap",
         [] {
             map_flag(at(11, 8)) = ARROW_TRAP;
             // The seed is chosen so that the trap's roll hits. It must be the last thing set
             // before the step, because any other draw in between would use that roll up.
             seed_where([] { return rnd(20) >= 9; });
             step_player(0, 1);
         }},
        {"a dart trap",
         [] {
             map_flag(at(11, 8)) = DART_TRAP;
             seed_where([] { return rnd(20) >= 7; });
             step_player(0, 1);
         }},
    };
    for (const killing_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds its level inside the child, so the parent's game stays untouched. One
        // hit point makes any hit deadly, and the earlier message fills the line so that the
        // killing one has to wait. Exit codes: 5 is a monster already on the square, 4 a player
        // who survived, 3 a hang-up not taken as cutting the ending short, 7 a started save, 0
        // success.
        EXPECT_EXIT(
            {
                make_one_room_level();
                give_player_starting_stats();
                game.player.creature.stats.hit_points = 1;
                if (monster_on(beside) != nullptr) _exit(5);
                attach_game_signals({nullptr, nullptr, say_saving, [] {}});
                msg_column = 0;
                show_message("a message before");
                // No key comes for the "--More--" before the last words.
                run_with_keys("", c.kill);
                if (game.player.creature.stats.hit_points >= 1) _exit(4);
                raise(SIGHUP);
                _exit(ending_cut_short() ? 0 : 3);
            },
            ::testing::ExitedWithCode(0), "^$");
    }
}

TEST_F(endings_test, a_winner_sees_the_banner_then_sells_the_pack) {
    start_new_game(17);
    // The starting pack is emptied so that the two items added below are the whole sale and get
    // the letters a and b.
    free_list(game.player.creature.carried);
    game.pack_count = 0;
    entity* amulet = priced_item(AMULET, 0);
    entity* food = priced_item(FOOD, F_RATION, 2);
    // list_attach puts an item at the front, so the amulet, attached last, is sold first.
    list_attach(game.player.creature.carried, food);
    list_attach(game.player.creature.carried, amulet);
    game.gold_carried = 321;
    // Without the space the banner stays.
    set_interrupt_mode(interrupt_mode::quit_dialogue);
    ASSERT_EQ(run_with_keys("", [] { winner(); }), std::nullopt);
    // A quit now would throw the win away.
    EXPECT_EQ(current_interrupt_mode(), interrupt_mode::ignored);
    EXPECT_EQ(screen_row(1), "  @   @               @   @           @          @@@  @     @");
    EXPECT_EQ(screen_row(9), "     Congratulations, you have made it to the light of day!");
    // The banner is a standout block of 10 rows by 63 columns. ASSERT stops at the first bad cell
    // instead of reporting up to 630 of them.
    for (int line = 0; line < 10; ++line)
        for (int col = 0; col < 63; ++col) ASSERT_TRUE(standout_at(line, col)) << line << "," << col;
    EXPECT_EQ(screen_row(11), "You have joined the elite ranks of those who have escaped the");
    EXPECT_EQ(screen_row(12), "Gloamhold alive.  You journey home and sell all your loot at");
    EXPECT_EQ(screen_row(13), "a great profit and are admitted to the fighters guild.");
    EXPECT_FALSE(standout_at(11, 0));
    EXPECT_EQ(screen_row(23), "--Press space to continue--");

    TearDown();
    SetUp();
    start_new_game(17);
    free_list(game.player.creature.carried);
    list_attach(game.player.creature.carried, priced_item(FOOD, F_RATION, 2));
    list_attach(game.player.creature.carried, priced_item(AMULET, 0));
    game.gold_carried = 321;
    // The x is passed over at the banner; the space moves on to the sale.
    ASSERT_EQ(run_with_keys("x ", [] { winner(); }), 0);
    EXPECT_EQ(screen_row(0), "   Worth  Item");
    EXPECT_EQ(screen_row(1).substr(0, 10), "a)  1000  ");
    // Two rations at 2 each.
    EXPECT_EQ(screen_row(2).substr(0, 10), "b)     4  ");
    EXPECT_EQ(row(3).substr(0, 31), "     321  Gold Pieces          ");
    // The gold row above shows what was carried before the sale; the total afterwards is 321 +
    // 1000 + 4 = 1325.
    EXPECT_EQ(game.gold_carried, 321 + 1000 + 4);
}

// Whole games played to their end, with a score file to enter them in.
class played_ending_test : public endings_test {
protected:
    // Opens the score file here because SetUp has closed it. The score list goes to standard
    // output rather than to the game screen, so it is captured and returned, while the exit status
    // is left in the member for the test to check.
    std::string play_to_the_end(const std::string& keys) {
        open_score_file();
        testing::internal::CaptureStdout();
        status = play(keys);
        return testing::internal::GetCapturedStdout();
    }
    // As a member it exists from before SetUp until after TearDown, so the folder outlasts the
    // game's use of it.
    working_folder folder;
    std::optional<int> status;
};

TEST_F(played_ending_test, an_orc_kills_the_player_who_then_sees_the_stone_and_the_list) {
    start_new_game(11);
    make_one_room_level();
    // Clears the level of monsters and items so that the orc is the only thing that can end the
    // game.
    free_level_lists();
    game.level_monsters = nullptr;
    entity* orc = place_monster('O', 11, 8);
    orc->creature.flags |= CR_AWAKE;
    orc->creature.stats.damage_dice[0] = '9';
    game.player.creature.stats.hit_points = 1;
    game.player.creature.stats.armour_class = 10;
    game.gold_carried = 50;
    // Resting until the orc lands a blow, then Return for the list.
    std::string printed = play_to_the_end(std::string(40, 's') + "\n");
    ASSERT_EQ(status, 0);
    EXPECT_EQ(row(16).substr(18, 20), "|   killed by an   |");
    EXPECT_EQ(row(17).substr(18, 20), "|       orc        |");
    // First place, then the score after the death tax: 50 - 5 = 45.
    EXPECT_NE(printed.find("1\t45\tEde: killed on level 1 by an orc.\n"), std::string::npos) << printed;
}

TEST_F(played_ending_test, climbing_out_with_the_amulet_wins_and_enters_the_sale_and_the_gold) {
    start_new_game(17);
    game.has_amulet = true;
    // The score line reports the deepest level reached, not the one the player leaves from.
    game.max_depth = 27;
    list_attach(game.player.creature.carried, priced_item(AMULET, 0));
    game.gold_carried = 200;
    map_pos stairs{};
    // Finds the staircase by its map character, since its place depends on the seed. The "<" key
    // works only when the player stands on it.
    for (int x = 0; x < MAP_COLS; ++x)
        for (int y = 0; y < MAP_ROWS; ++y)
            if (game.map_chars[x][y] == '%') stairs = at(x, y);
    game.player.creature.location = stairs;
    // Space after the banner, Return after the sale.
    std::string printed = play_to_the_end("< \n");
    ASSERT_EQ(status, 0);
    EXPECT_NE(printed.find("A total winner on level 27.\n"), std::string::npos) << printed;
    // The starting pack is sold as well, so the sum is known only to exceed the gold plus the
    // amulet. The score line is therefore compared with the final gold instead of a fixed number.
    EXPECT_GT(game.gold_carried, 200 + 1000);
    EXPECT_NE(printed.find("\t" + std::to_string(game.gold_carried) + "\tEde:"), std::string::npos) << printed;
}

}  // namespace
