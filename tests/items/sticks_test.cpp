/*
 * Plays the zap command from key strings and checks what a stick does to the player, the monsters,
 * the room and its own charges. The fixture lays a small level, and the tests put a stick, and
 * often a monster, straight into the global game state. A string such as "zla" then gives the
 * command, the direction (l is right) and the pack letter, and the result is read back from that
 * same state. Where an outcome hangs on a die roll, the generator is seeded after the setup and
 * just before the keys.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/scheduler.h"
#include "display/key_input.h"
#include "display/screen.h"
#include "dungeon/hand_map.h"
#include "items/item_generation.h"
#include "items/item_test_support.h"
#include "items/pack.h"
#include "items/sticks.h"
#include "monsters/monster_helpers.h"
#include "support/game_fixture.h"

namespace {

// Lives outside the game state, so rebuilding the game does not clear it; SetUp has to.
int turns_run = 0;
void count_turn(int) { ++turns_run; }

// The one-room level (floor from column 6 to 19 and row 6 to 11), the player
// at column 10, row 8; the stick is the pack's only item, a).
class sticks_test : public game_fixture {
protected:
    // The base fixture comes first because the rest writes into the game it prepares. Twenty hit
    // points give drain life an even half, 10. The loop reads metal_names at each stick kind, so
    // that table needs at least STICK_KIND_COUNT entries.
    void SetUp() override {
        game_fixture::SetUp();
        make_one_room_level();
        give_player_starting_stats();
        game.player.creature.stats.hit_points = 20;
        for (int kind = 0; kind < STICK_KIND_COUNT; ++kind) {
            game.stick_types[kind] = WAND_TYPE;
            game.stick_materials[kind] = metal_names[kind];
        }
        // Without this, turns played in an earlier case would be added to the next one. The daemon
        // runs in PHASE_AFTER, so a command that takes no time leaves the count at 0.
        turns_run = 0;
        start_daemon(count_turn, 0, PHASE_AFTER);
    }
    // Runs the fixture's pair by hand so that one test can play several games; GoogleTest's own
    // TearDown then matches the last SetUp. Sticks and monsters made before the call belong to the
    // old game, so callers build them again.
    void start_again() {
        TearDown();
        SetUp();
    }
    // Charges share a 16-bit field with the armour class, hence the cast. From the default of 5,
    // one ordinary zap leaves 4.
    static entity* stick_of(int kind, int charges = 5) {
        entity* stick = make_item(STICK, kind);
        stick->item.ac_or_charges = static_cast<int16_t>(charges);
        add_to_pack(stick, true);
        return stick;
    }
    // Overwrites the stats after put_monster so that results can be worked out by hand: 10 hit
    // points less a drain of 3 leaves 7.
    static entity* monster_at_square(char letter, int x, int y, int hit_points = 10) {
        entity* monster = put_monster(x, y, letter);
        monster->creature.under_char = '.';
        monster->creature.stats.level = 1;
        monster->creature.stats.hit_points = static_cast<int16_t>(hit_points);
        monster->creature.stats.armour_class = 5;
        return monster;
    }
};

// Separates the two costs of a zap, the charge and the turn. A potion or a cancelled prompt costs
// neither. An empty stick costs the turn alone, and so does drain life at 1 hit point, which keeps
// its 3 charges. Drain life that finds nobody still spends both, going from 3 to 2.
TEST_F(sticks_test, zapping_spends_charges_and_answers_refusals) {
    struct case_row {
        const char* what;
        char item_class;
        int kind;
        int charges;
        int hit_points;
        std::string keys;
        std::string message;
        int charges_after;
        int turns;
    };
    for (const case_row& c : {
             // The potion holds 11 in the shared field to show that a refused item loses nothing.
             // STICK_KIND_COUNT, three rows down, is one past the last kind, and zapping it still
             // costs a charge and a turn.
             case_row{"not a stick", POTION, P_HEALING, 11, 20, "zla", "You can't zap with that!", 11, 0},
             case_row{"no charges left", STICK, WS_NOTHING, 0, 20, "zla", "Nothing happens", 0, 1},
             case_row{"nothing", STICK, WS_NOTHING, 3, 20, "zla", "", 2, 1},
             case_row{"a kind no table has", STICK, STICK_KIND_COUNT, 3, 20, "zla", "What a bizarre schtick!", 2, 1},
             case_row{"drain life when too weak", STICK, WS_DRAIN_LIFE, 3, 1, "zla", "You are too weak to use it", 3, 1},
             case_row{"drain life with nobody near", STICK, WS_DRAIN_LIFE, 3, 20, "zla", "You have a tingling feeling",
                      2, 1},
             case_row{"direction cancelled", STICK, WS_NOTHING, 3, 20, std::string("z") + char(ESCAPE), "", 3,
                      0},
             case_row{"choice cancelled", STICK, WS_NOTHING, 3, 20, std::string("zl") + char(ESCAPE), "", 3, 0},
         }) {
        start_again();
        game.player.creature.stats.hit_points = static_cast<int16_t>(c.hit_points);
        // Built here rather than with stick_of because the first row needs a potion.
        entity* item = make_item(c.item_class, c.kind);
        item->item.ac_or_charges = static_cast<int16_t>(c.charges);
        add_to_pack(item, true);
        play(c.keys);
        EXPECT_EQ(message_line(), c.message) << c.what;
        EXPECT_EQ(item->item.ac_or_charges, c.charges_after) << c.what;
        EXPECT_EQ(turns_run, c.turns) << c.what;
    }
}

TEST_F(sticks_test, light_lights_a_dark_room_for_good_but_not_a_passage) {
    room& r = game.room_table[0];
    r.flags |= RM_DARK;
    stick_of(WS_LIGHT);
    play("zla");
    EXPECT_EQ(message_line(), "The room is lit by a shimmering blue light");
    EXPECT_FALSE(r.flags & RM_DARK);
    EXPECT_TRUE(game.stick_known[WS_LIGHT]);
    // Row 5 is the top wall, just above the floor. The 14 floor columns from 6 to 19 and a corner
    // on either side make 16 characters, starting at column 5.
    EXPECT_EQ(row(5).substr(5, 16), "----------------") << "the room is drawn whole";

    start_again();
    game.terse = true;
    game.room_table[0].flags |= RM_DARK;
    stick_of(WS_LIGHT);
    play("zla");
    EXPECT_EQ(message_line(), "The room is lit");

    start_again();
    lay_room_and_passage();
    // This square lies in the passage, so the zap has no room to light.
    place_player_at(14, 3);
    stick_of(WS_LIGHT);
    play("zla");
    EXPECT_EQ(message_line(), "The corridor glows and then fades");
    EXPECT_TRUE(game.stick_known[WS_LIGHT]);
    // Compared as a whole, so the passage must keep its dark flag even though the stick is now
    // known.
    EXPECT_EQ(game.passage_table[0].flags, RM_DARK | RM_ABSENT);
}

// The zap takes one charge and the blow another, so 5 becomes 4 with nobody there and 3 when the
// kobold is struck. A roll of 0 out of twenty raises the blow from 1d8 with a bonus of 3 to 3d8
// with a bonus of 9.
TEST_F(sticks_test, striking_uses_a_second_charge_on_the_blow) {
    struct case_row {
        bool monster;
        bool heavy;  // R(20) came up 0
        int charges_after;
        const char* dice;
        int damage_bonus;
    };
    for (const case_row& c : {case_row{false, false, 4, "0d0", 0}, case_row{true, false, 3, "1d8", 3},
                              case_row{true, true, 3, "3d8", 9}}) {
        start_again();
        entity* wand = stick_of(WS_STRIKING);
        init_stick(wand);
        // Set again after init_stick, so that the expected counts start from 5 whatever init_stick
        // puts there.
        wand->item.ac_or_charges = 5;
        // The wand's heaviest roll is 3 times 8 plus 9, or 33, so 1000 hit points keep the kobold
        // alive to be examined.
        entity* kobold = c.monster ? monster_at_square('K', 11, 8, 1000) : nullptr;
        // Awake, so that the view drawn before the command rolls nothing for it.
        if (kobold != nullptr) kobold->creature.flags |= CR_AWAKE;
        // What the zap sets shows only if it is not already there.
        copy_text(wand->item.wield_damage, "0d0", sizeof wand->item.wield_damage);
        // Seeded last, because a roll made during the setup would use up the one chosen here.
        seed_where([&] { return (peek_rnd(20) == 0) == c.heavy; });
        play("zla");
        EXPECT_EQ(wand->item.ac_or_charges, c.charges_after);
        EXPECT_STREQ(wand->item.wield_damage, c.dice);
        // With no monster the row's 0 is not used: the zap leaves the wand as it was set up, with
        // a bonus of 3.
        EXPECT_EQ(wand->item.damage_bonus, c.monster ? c.damage_bonus : 3);
        if (kobold != nullptr) {
            EXPECT_LT(kobold->creature.stats.hit_points, 1000) << "a striking wand never misses";
        }
    }
}

// Half of 20 is 10, shared among three monsters: 10 / 3 is 3 in whole numbers. Two of them go from
// 10 to 7 and the bat from 3 to 0. They stand on different rows and on both sides of the player,
// so the direction keyed does not decide who is drained.
TEST_F(sticks_test, drain_life_halves_the_player_and_shares_it_out) {
    entity* near = monster_at_square('K', 15, 8);
    entity* far = monster_at_square('J', 18, 10);
    entity* weak = monster_at_square('B', 7, 7, 3);
    // Beyond the wall, in another place: not drained.
    carve_plain_room(game.room_table[1], at(30, 5), at(8, 6));
    entity* elsewhere = monster_at_square('S', 33, 7);
    stick_of(WS_DRAIN_LIFE);
    play("zla");
    EXPECT_EQ(game.player.creature.stats.hit_points, 10);
    EXPECT_EQ(near->creature.stats.hit_points, 7);
    EXPECT_EQ(far->creature.stats.hit_points, 7);
    EXPECT_TRUE(near->creature.flags & CR_AWAKE);
    EXPECT_EQ(elsewhere->creature.stats.hit_points, 10);
    // The bat may no longer exist, so its pointer is compared but not followed.
    for (entity* m = game.level_monsters; m != nullptr; m = m->next) EXPECT_NE(m, weak) << "the bat dies of it";
}

// The share shows who was counted. From the door, one monster in the passage and one in the room
// split 10 and lose 5 each. From the passage, the one in the doorway takes the whole 10.
TEST_F(sticks_test, drain_life_from_a_door_or_a_passage_reaches_across_the_doorway) {
    lay_room_and_passage();
    // On the door: the passage beyond it counts.
    place_player_at(11, 3);
    entity* in_passage = monster_at_square('K', 14, 3);
    entity* in_room = monster_at_square('J', 5, 3);
    stick_of(WS_DRAIN_LIFE);
    play("zha");
    EXPECT_EQ(game.player.creature.stats.hit_points, 10);
    EXPECT_EQ(in_passage->creature.stats.hit_points, 5);
    EXPECT_EQ(in_room->creature.stats.hit_points, 5);

    // In the passage: a monster standing in its doorway counts, one in the room does not.
    start_again();
    lay_room_and_passage();
    place_player_at(14, 3);
    entity* on_door = monster_at_square('K', 11, 3);
    // Ties the kobold to the room by hand, so it has to be counted for standing in the doorway
    // although its reference names the room.
    on_door->creature.room_ref = &game.room_table[0];
    entity* inside = monster_at_square('J', 5, 3);
    stick_of(WS_DRAIN_LIFE);
    play("zla");
    // It takes all ten: the player's half of twenty, shared by one.
    EXPECT_EQ(game.player.creature.stats.hit_points, 10);
    // The kobold had 10 hit points and lost 10, so the list should hold the other monster alone.
    EXPECT_EQ(game.level_monsters, inside);
    EXPECT_EQ(inside->next, nullptr);
    EXPECT_EQ(inside->creature.stats.hit_points, 10);
}

TEST_F(sticks_test, drain_life_reaches_at_most_thirty_nine_monsters) {
    game.player.creature.stats.hit_points = 200;
    game.player.creature.stats.max_hit_points = 127;
    // Fills rows of 14 from column 6, stepping over row 8 where the player stands. Monsters 0 to
    // 27 take rows 6 and 7; number 28 gives 6 + 2 + 1, row 9; the last three go on row 10.
    for (int i = 0; i < 45; ++i) monster_at_square('K', 6 + i % 14, 6 + i / 14 + (i / 14 >= 2 ? 1 : 0));
    stick_of(WS_DRAIN_LIFE);
    play("zla");
    EXPECT_EQ(game.player.creature.stats.hit_points, 100);
    int drained = 0, spared = 0;
    for (entity* m = game.level_monsters; m != nullptr; m = m->next) {
        int hit_points = m->creature.stats.hit_points;
        // The drained lose 100 / 39, which is 2, and end at 8. Sharing among all 45 would also
        // give 2, so it is the count of 39 and 6 below that proves the limit.
        EXPECT_TRUE(hit_points == 10 - 100 / 39 || hit_points == 10) << hit_points;
        (hit_points == 10 ? spared : drained) += 1;
    }
    EXPECT_EQ(drained, 39);
    EXPECT_EQ(spared, 6);
}

// The new kind comes from the first roll of 26, where 10 stands for K. Both outcomes are played,
// since rolling K again changes nothing to see and must leave the stick unknown.
TEST_F(sticks_test, polymorph_keeps_the_pack_and_is_known_only_when_the_kind_changes) {
    for (bool same : {true, false}) {
        start_again();
        entity* kobold = monster_at_square('K', 14, 8);
        entity* potion = make_item(POTION, P_HEALING);
        list_attach(kobold->creature.carried, potion);
        stick_of(WS_POLYMORPH);
        seed_where([same] { return (peek_rnd(26) == 'K' - 'A') == same; });
        // Peeking does not use up the roll, so the zap draws this same letter.
        char letter = static_cast<char>(peek_rnd(26) + 'A');
        play("zla");
        // The same entity is changed in place, so pointers to it stay good and its carried list
        // must survive.
        EXPECT_EQ(monster_on(at(14, 8)), kobold);
        EXPECT_EQ(kobold->creature.letter, letter);
        EXPECT_EQ(kobold->creature.carried, potion);
        EXPECT_EQ(kobold->creature.under_char, '.');
        EXPECT_EQ(game.stick_known[WS_POLYMORPH], !same);
        EXPECT_TRUE(kobold->creature.flags & CR_AWAKE);
    }
}

TEST_F(sticks_test, teleport_away_lands_on_bare_floor_and_never_on_the_player) {
    // A room of three squares: the player, the monster, one free square.
    for (int32_t seed = 1; seed <= 40; ++seed) {
        start_again();
        // Wipes the fixture's level first, so that no old floor is left to land on. The new room
        // is 5 by 3 with its walls, which leaves floor at columns 6, 7 and 8 of row 6.
        for (auto& column : game.map_chars) column.fill(' ');
        carve_plain_room(game.room_table[0], at(5, 5), at(5, 3));
        game.player.creature.location = at(6, 6);
        entity* kobold = monster_at_square('K', 7, 6);
        stick_of(WS_TELEPORT_AWAY);
        // Set after the setup, so that the seed governs the zap itself. Forty seeds vary the
        // squares drawn, yet 8, 6 must be the answer for each of them.
        game.rng_seed = seed;
        play("zla");
        EXPECT_EQ(kobold->creature.location, at(8, 6)) << "seed " << seed;
        EXPECT_EQ(monster_on(at(8, 6)), kobold);
        EXPECT_EQ(monster_on(at(7, 6)), nullptr);
        // The target is a pointer to the player's location, not a copy, so the monster follows as
        // the player moves.
        EXPECT_EQ(kobold->creature.target, &game.player.creature.location);
    }
}

TEST_F(sticks_test, teleport_to_brings_the_monster_next_to_the_player) {
    entity* kobold = monster_at_square('K', 17, 8);
    stick_of(WS_TELEPORT_TO);
    play("zla");
    // One step from the player at column 10, in the direction of the zap.
    EXPECT_EQ(kobold->creature.location, at(11, 8));
    EXPECT_EQ(monster_on(at(11, 8)), kobold);
    EXPECT_EQ(monster_on(at(17, 8)), nullptr);
    EXPECT_TRUE(kobold->creature.flags & CR_AWAKE);

    // A disguised mimic next to the player is seen through by the search but
    // keeps its square.
    start_again();
    entity* mimic = monster_at_square('M', 11, 8);
    mimic->creature.shown_as = POTION;
    entity* far = monster_at_square('K', 17, 8);
    stick_of(WS_TELEPORT_TO);
    play("zla");
    // The square beside the player is taken, so both monsters are expected where they began.
    EXPECT_EQ(monster_on(at(11, 8)), mimic);
    EXPECT_EQ(far->creature.location, at(17, 8));
    EXPECT_EQ(monster_on(at(17, 8)), far);
}

TEST_F(sticks_test, cancellation_takes_away_powers_but_a_disguise_hides_from_the_zap) {
    entity* stalker = monster_at_square('I', 15, 8);
    // Assigned rather than added, so that the exact comparison after the zap shows both powers
    // gone and nothing else set.
    stalker->creature.flags = CR_INVISIBLE | CR_CONFUSE_ON_HIT;
    stick_of(WS_CANCELLATION);
    play("zla");
    EXPECT_EQ(stalker->creature.flags, CR_CANCELLED | CR_AWAKE);
    EXPECT_EQ(stalker->creature.shown_as, 'I');

    // The search for a target sees a disguised mimic as what it passes for.
    start_again();
    entity* mimic = monster_at_square('M', 15, 8);
    mimic->creature.shown_as = SCROLL;
    stick_of(WS_CANCELLATION);
    play("zla");
    // Still 0, without even CR_AWAKE, so the zap did not touch the mimic.
    EXPECT_EQ(mimic->creature.flags, 0);
    EXPECT_EQ(mimic->creature.shown_as, SCROLL);
}

TEST_F(sticks_test, a_violet_fungus_zapped_away_lets_go_of_the_player) {
    for (int kind : {WS_POLYMORPH, WS_TELEPORT_AWAY, WS_TELEPORT_TO, WS_CANCELLATION}) {
        start_again();
        monster_at_square('F', 11, 8);
        // The hold is set directly, with no blow from the fungus, so each of the four kinds starts
        // from a held player.
        game.player.creature.flags |= CR_HELD;
        stick_of(kind);
        play("zla");
        EXPECT_FALSE(game.player.creature.flags & CR_HELD) << kind;
    }
}

// A hasted monster that is slowed returns to normal speed, and so does a slowed one that is
// hasted; a second zap would be needed to go further. Slowing also sets turn_toggle, in both of
// its rows.
TEST_F(sticks_test, haste_and_slow_undo_each_other_first) {
    struct case_row {
        int kind;
        uint16_t before, after;
        bool toggled;
    };
    for (const case_row& c : {
             case_row{WS_HASTE_MONSTER, 0, CR_HASTED, false},
             case_row{WS_HASTE_MONSTER, CR_SLOWED, 0, false},
             case_row{WS_SLOW_MONSTER, 0, CR_SLOWED, true},
             case_row{WS_SLOW_MONSTER, CR_HASTED, 0, true},
         }) {
        start_again();
        entity* kobold = monster_at_square('K', 15, 8);
        kobold->creature.flags = c.before;
        kobold->creature.turn_toggle = false;
        stick_of(c.kind);
        play("zla");
        // Masked to the two speed flags because the zap also wakes the monster.
        EXPECT_EQ(kobold->creature.flags & (CR_HASTED | CR_SLOWED), c.after) << c.kind;
        EXPECT_EQ(kobold->creature.turn_toggle, c.toggled) << c.kind;
        EXPECT_TRUE(kobold->creature.flags & CR_AWAKE) << c.kind;
        EXPECT_FALSE(game.stick_known[static_cast<std::size_t>(c.kind)]) << c.kind;
    }
}

TEST_F(sticks_test, a_magic_missile_strikes_or_vanishes) {
    struct case_row {
        bool monster;
        bool saves;
        bool terse;
        std::string message;
    };
    for (const case_row& c : {
             case_row{true, false, false, "You hit the kobold"},
             case_row{true, true, false, "The missle vanishes with a puff of smoke"},
             case_row{false, false, false, "The missle vanishes with a puff of smoke"},
             case_row{false, false, true, "Missle vanishes"},
         }) {
        start_again();
        game.terse = c.terse;
        // With 1000 hit points the kobold outlives the missile, so the message tells of a hit and
        // not of a death.
        entity* kobold = c.monster ? monster_at_square('K', 15, 8, 1000) : nullptr;
        stick_of(WS_MAGIC_MISSILE);
        // A roll of 16 or more out of 0 to 19 saves a level 1 monster. Rows without a monster are
        // seeded too, but their message does not depend on it.
        seed_where([&] { return (peek_rnd(20) >= 16) == c.saves; });
        play("zla");
        EXPECT_EQ(message_line(), c.message);
        EXPECT_TRUE(game.stick_known[WS_MAGIC_MISSILE]);
        EXPECT_EQ(game.level_items, nullptr) << "the missile never lands";
        if (kobold != nullptr) {
            // Checks both ways round: a failed save must hurt and a successful one must not.
            EXPECT_EQ(kobold->creature.stats.hit_points < 1000, !c.saves);
        }
    }
}

TEST_F(sticks_test, the_bolt_sticks_fire_their_bolt_and_are_known_after) {
    struct case_row {
        int kind;
        const char* name;
    };
    for (const case_row& c : {case_row{WS_LIGHTNING, "bolt"}, case_row{WS_FIRE, "flame"}, case_row{WS_COLD, "ice"}}) {
        start_again();
        entity* kobold = monster_at_square('K', 13, 8, 1000);
        stick_of(c.kind);
        // Below 16 the kobold fails its save, so the bolt hits instead of being dodged.
        seed_where([] { return peek_rnd(20) < 16; });
        play("zla");
        EXPECT_EQ(message_line(), std::string("The ") + c.name + " hits the kobold");
        EXPECT_LT(kobold->creature.stats.hit_points, 1000);
        EXPECT_TRUE(game.stick_known[static_cast<std::size_t>(c.kind)]);
    }
}

TEST_F(sticks_test, a_bolt_zapped_at_a_wall_leaves_the_direction_turned_round) {
    // From column 17 the bolt bounces off the wall at 20; the player dodges it
    // on its way back.
    game.player.creature.location = at(17, 8);
    stick_of(WS_COLD);
    // Here the save is the player's, and 16 or more lets the returning bolt pass.
    seed_where([] { return peek_rnd(20) >= 16; });
    // The spaces answer any message that waits for a key along the bolt's way out and back.
    play("zla" + std::string(10, ' '));
    EXPECT_EQ(game.player.creature.stats.hit_points, 20);
    // The key l set the direction to 1, 0. The bounce reverses that shared value, and it stays
    // reversed after the zap.
    EXPECT_EQ(game.dir_delta, at(-1, 0));
}

}  // namespace
