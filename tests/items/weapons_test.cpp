/*
 * Plays the commands to wield, wear, take off and throw from key strings, and checks the message,
 * the time spent and which items are in use. The fixture deals the usual starting pack from a
 * fixed seed, and tests change flags or add armour before the keys are played. Results are read
 * from the global game state and from a daemon that counts turns. Table tests start a new game for
 * each row, since a played command changes the pack, the items in use and the clock.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/scheduler.h"
#include "display/key_input.h"
#include "dungeon/level_map.h"
#include "items/item_generation.h"
#include "items/item_names.h"
#include "items/item_test_support.h"
#include "items/pack.h"
#include "items/weapons.h"
#include "monsters/monster_helpers.h"
#include "monsters/pursuit.h"
#include "support/game_fixture.h"

namespace {

int turns_run = 0;
void count_turn(int) { ++turns_run; }

// The starting pack: a) food, b) ring mail (worn), c) mace (wielded),
// d) short bow, e) arrows.
class weapons_test : public game_fixture {
protected:
    // The seed is set before init_player so that any rolls made for the starting pack come out the
    // same in each game. The counter is cleared last, just before its daemon starts.
    void SetUp() override {
        game_fixture::SetUp();
        game.rng_seed = 5;
        init_player();
        make_one_room_level();
        turns_run = 0;
        start_daemon(count_turn, 0, PHASE_AFTER);
    }
    // Turns a letter into a position, so 'd' gives 3. It reads the pack as it stands at the time
    // of the call.
    entity* starting(char letter) { return pack_item(letter - 'a'); }
    // A new game for the next row of a table.
    void start_again() {
        TearDown();
        SetUp();
    }
};

// A wrong choice, an item already in use or a cancelled prompt costs no time, but a cursed weapon
// costs a turn. That refusal comes before the question of what to wield, so its row has the key w
// alone.
TEST_F(weapons_test, wielding_answers_each_choice_with_its_message_and_time) {
    struct case_row {
        std::string keys;
        bool cursed_mace;
        std::string message;
        int turns;
        char wielded;
    };
    for (const case_row& c : {
             case_row{"wd", false, "You are now wielding a +1,+0 short bow (d)", 1, 'd'},
             case_row{"wb", false, "You can't wield armor", 0, 'c'},
             case_row{"wc", false, "That's already in use", 0, 'c'},
             case_row{std::string("w") + char(ESCAPE), false, "", 0, 'c'},
             case_row{"w", true, "You can't.  It appears to be cursed", 1, 'c'},
         }) {
        start_again();
        if (c.cursed_mace) starting('c')->item.flags |= IT_CURSED;
        play(c.keys);
        EXPECT_EQ(message_line(), c.message) << c.keys;
        EXPECT_EQ(turns_run, c.turns) << c.keys;
        // Compares the entity itself, so a refusal must leave the very same mace in hand.
        EXPECT_EQ(game.wielded_weapon, starting(c.wielded)) << c.keys;
    }
}

TEST_F(weapons_test, terse_wielding_leaves_out_the_lead_in) {
    game.terse = true;
    play("wd");
    EXPECT_EQ(message_line(), "Wielding a +1,+0 short bow (d)");
}

TEST_F(weapons_test, taking_off_and_wearing_armour_each_spend_an_idle_turn) {
    entity* mail = starting('b');
    play("T");
    EXPECT_EQ(message_line(), "You used to be  wearing b) +1 ring mail [armor class 6]");
    EXPECT_EQ(game.worn_armour, nullptr);
    // One idle turn and the command's own turn make two.
    EXPECT_EQ(turns_run, 2);

    entity* plate = make_item(ARMOUR, A_PLATE_MAIL);
    // The bonus shown is how far the class lies below the usual one for the kind, lower being
    // better: plate mail at 3 reads +0, ring mail at 6 reads +1.
    plate->item.ac_or_charges = 3;
    add_to_pack(plate, true);
    // Asked of the pack rather than assumed, because adding the armour decides its place.
    char letter = pack_letter(plate);
    // Drops the two turns spent taking off the mail, so that the next count covers wearing alone.
    turns_run = 0;
    play(std::string("W") + letter);
    EXPECT_EQ(message_line(), "You are now wearing +0 plate mail [armor class 3]");
    EXPECT_EQ(game.worn_armour, plate);
    EXPECT_TRUE(plate->item.flags & IT_KNOWN);
    EXPECT_EQ(turns_run, 2);
    EXPECT_EQ(pack_letter(mail), 'b') << "the ring mail stays in the pack";
}

TEST_F(weapons_test, wearing_reveals_the_armour_class_of_found_armour) {
    // Needed first, as W is refused while armour is worn.
    play("T");
    entity* mail = make_item(ARMOUR, A_RING_MAIL);
    mail->item.ac_or_charges = 6;
    add_to_pack(mail, true);
    // Before it is worn, the name gives the kind without bonus or class.
    EXPECT_EQ(std::string(item_name(mail, false)), "Ring mail");
    play(std::string("W") + pack_letter(mail));
    EXPECT_EQ(std::string(item_name(mail, false)), "+1 ring mail [armor class 6] (being worn)");
}

// Refusals differ in time: W over worn armour and T with none on are free, while choosing a mace
// to wear or pulling at cursed mail costs one turn. The last row is no refusal but a terse
// success, with its two turns.
TEST_F(weapons_test, armour_refusals_and_their_time) {
    struct case_row {
        std::string keys;
        bool terse;
        bool take_off_first;
        bool cursed_mail;
        std::string message;
        int turns;
    };
    for (const case_row& c : {
             case_row{"W", false, false, false, "You are already wearing some.  You'll have to take it off first", 0},
             case_row{"W", true, false, false, "You are already wearing some", 0},
             case_row{"Wc", false, true, false, "You can't wear that", 1},
             case_row{"T", false, true, false, "You aren't wearing any armor", 0},
             case_row{"T", true, true, false, "Not wearing armor", 0},
             case_row{"T", false, false, true, "You can't.  It appears to be cursed", 1},
             case_row{"T", true, false, false, "Was wearing b) +1 ring mail [6]", 2},
         }) {
        start_again();
        game.terse = c.terse;
        // Clears the pointer directly instead of playing T, so no turns are counted and the mail
        // stays in the pack.
        if (c.take_off_first) game.worn_armour = nullptr;
        if (c.cursed_mail) starting('b')->item.flags |= IT_CURSED;
        play(c.keys);
        EXPECT_EQ(message_line(), c.message) << c.keys << (c.terse ? " terse" : "");
        EXPECT_EQ(turns_run, c.turns) << c.keys;
    }
}

TEST_F(weapons_test, throwing_worn_armour_keeps_the_blow_of_its_idle_turn_on_the_line) {
    // The armour comes off in an idle turn, in which the kobold beside the
    // player strikes; the throw's own message must then wait for a key.
    for (const char* keys : {"tlb", "T"}) {
        SCOPED_TRACE(keys);
        start_again();
        give_player_starting_stats();
        entity* kobold = place_monster('K', 11, 8);
        kobold->creature.flags |= CR_AWAKE;
        kobold->creature.target = &game.player.creature.location;
        kobold->creature.stats.hit_points = 1000;
        // Monsters act here only because this daemon is started; without it the idle turn would
        // pass with no blow.
        start_daemon(move_monsters, 0, PHASE_AFTER);
        play(keys);
        // Finding the text at position 0 means the line starts with it. The rest of the wording is
        // left open.
        EXPECT_EQ(message_line().rfind("The kobold", 0), 0u) << message_line();
        // The keys have run out by now, so the prompt is still on the line, waiting.
        EXPECT_NE(message_line().find("--More--"), std::string::npos) << message_line();
        EXPECT_EQ(game.worn_armour, nullptr);
    }
}

}  // namespace
