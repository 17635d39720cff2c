/*
 * Checks what drinking a potion does to the player, the timers, the screen and the player's
 * knowledge of the kind. The first tests call the detection and see-invisible routines directly;
 * the rest put potions in the pack and run quaff_command with typed keys. Random amounts are not
 * fixed in the tests: a draw_predictor started from the same generator state repeats the drink's
 * draws, so it must be created just before the drink and asked in the same order. The
 * parameterised table covers the plain effect of each kind, and the later tests cover repeats,
 * limits and cures.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/scheduler.h"
#include "core/text.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "display/status_line.h"
#include "dungeon/level_map.h"
#include "dungeon/view.h"
#include "effects/timed_effects.h"
#include "game/timer_routines.h"
#include "items/item_names.h"
#include "items/item_test_support.h"
#include "items/pack.h"
#include "items/potions.h"
#include "support/game_fixture.h"

namespace {

class potions_test : public game_fixture {
protected:
    // Places a monster as the level would hold it: in the monster list, in the map's monster index
    // and with the floor character it covers remembered. Note that the map is addressed by column
    // and then row, whereas the screen functions take the row first.
    entity* add_monster(char letter, map_pos where, uint16_t flags = 0) {
        entity* monster = new_entity();
        monster->creature.letter = letter;
        monster->creature.shown_as = letter;
        monster->creature.location = where;
        monster->creature.flags = flags;
        monster->creature.under_char = game.map_chars[where.x][where.y];
        const room& r = game.room_table[0];
        // The far edges are excluded, so a room starting at 5 with a width of 16 covers columns 5
        // to 20. A monster outside gets no room at all.
        bool in_room = where.x >= r.location.x && where.x < r.location.x + r.size.x && where.y >= r.location.y &&
                       where.y < r.location.y + r.size.y;
        monster->creature.room_ref = in_room ? &game.room_table[0] : nullptr;
        list_attach(game.level_monsters, monster);
        monster_on(where) = monster;
        return monster;
    }

    // Copies the room from the map to the screen, for tests that need to see what a monster's
    // letter covers or what is put back.
    void draw_room() {
        for (int x = 5; x < 21; ++x)
            for (int y = 5; y < 13; ++y) put_char(y, x, game.map_chars[x][y]);
    }
};

// Both monsters stand outside the room, so the player sees neither of them. The standout tells a
// detected letter from one the player really sees, and the count is what lets the caller decide
// whether anything was learned.
TEST_F(potions_test, detection_shows_unseen_monsters_in_standout_and_counts_them) {
    make_one_room_level();
    add_monster('K', {40, 3});
    add_monster('B', {60, 15});
    EXPECT_EQ(detect_monsters(false), 2);
    EXPECT_EQ(char_at(3, 40), 'K');
    EXPECT_TRUE(standout_at(3, 40));
    EXPECT_EQ(char_at(15, 60), 'B');
    EXPECT_TRUE(standout_at(15, 60));
    EXPECT_TRUE(game.player.creature.flags & CR_DETECTS_MONSTERS);
}

TEST_F(potions_test, a_monster_already_on_the_screen_is_drawn_plainly_and_not_counted) {
    make_one_room_level();
    add_monster('K', {40, 3});
    // The letter on the screen is what makes this monster count as seen, although it stands
    // outside the room.
    put_char(3, 40, 'K');
    EXPECT_EQ(detect_monsters(false), 0);
    EXPECT_EQ(char_at(3, 40), 'K');
    EXPECT_FALSE(standout_at(3, 40));
}

TEST_F(potions_test, turning_off_puts_back_what_the_hidden_monsters_stand_on) {
    make_one_room_level();
    // In a dark room the monster is out of sight even though the player is in the same room, so it
    // has to be detected.
    game.room_table[0].flags |= RM_DARK;
    draw_room();
    entity* hidden = add_monster('O', {15, 7});
    hidden->creature.under_char = '.';
    add_monster('K', {40, 3});
    // Drawn plainly beforehand, so this one is seen and must survive the switching off, while the
    // hidden monster's mark is replaced by the floor under it.
    put_char(3, 40, 'K');
    detect_monsters(false);
    // A second detection keeps the standout: the letter there is its own mark.
    EXPECT_EQ(detect_monsters(false), 1);
    EXPECT_TRUE(standout_at(7, 15));

    EXPECT_EQ(detect_monsters(true), 0);
    EXPECT_EQ(char_at(7, 15), '.');
    EXPECT_FALSE(standout_at(7, 15));
    EXPECT_EQ(char_at(3, 40), 'K');
    EXPECT_FALSE(game.player.creature.flags & CR_DETECTS_MONSTERS);
}

// The screen is left undrawn here, so it is the lit room and not an existing letter that makes the
// monster count as seen.
TEST_F(potions_test, a_monster_in_sight_counts_as_seen) {
    make_one_room_level();
    add_monster('O', {15, 7});
    EXPECT_EQ(detect_monsters(false), 0);
    EXPECT_EQ(char_at(7, 15), 'O');
    EXPECT_FALSE(standout_at(7, 15));
}

TEST_F(potions_test, seeing_invisible_draws_the_invisible_monsters_in_view_only) {
    make_one_room_level();
    draw_room();
    entity* near = add_monster('I', {15, 7}, CR_INVISIBLE);
    near->creature.shown_as = 'I';
    add_monster('I', {50, 17}, CR_INVISIBLE);
    // A visible monster in the same room, not yet drawn: the routine must leave it alone, so its
    // square keeps showing the floor.
    add_monster('K', {16, 9});
    see_invisible_now();
    EXPECT_TRUE(game.player.creature.flags & CR_SEE_INVISIBLE);
    EXPECT_EQ(char_at(7, 15), 'I');
    EXPECT_EQ(char_at(17, 50), ' ');
    EXPECT_EQ(char_at(9, 16), '.');
}

// The turns left on the first timer of a routine; -2 when none runs.
int fuse_turns(timer_routine routine) {
    // A slot whose phase is 0 is not in use, so a routine still stored in it must not be taken for
    // a running timer.
    for (const timer_slot& slot : game.timer_slots)
        if (slot.phase != 0 && slot.routine == routine) return slot.turns_left;
    return -2;
}

// Needed beside fuse_turns, which stops at the first match and so cannot tell one running fuse
// from two.
int timers_of(timer_routine routine) {
    int count = 0;
    for (const timer_slot& slot : game.timer_slots)
        if (slot.phase != 0 && slot.routine == routine) ++count;
    return count;
}

// Adds to the level a player with full stats, a fixed generator state and helpers that drink
// through the real command. The potion is thus chosen from the pack by letter, as in play.
class quaff_test : public potions_test {
protected:
    void SetUp() override {
        potions_test::SetUp();
        // The see-invisible message names this fruit, so it must be fixed for the text to be
        // predictable.
        copy_text(game.fruit_name, "slime-mold", NAME_SIZE);
        make_one_room_level();
        game.player.creature.stats = game.peak_stats;
        // A known value lets a test prove that a drink draws nothing: the state must still be 4242
        // afterwards.
        game.rng_seed = 4242;
    }
    entity* give_potion(int kind, int quantity = 1) {
        entity* potion = make_item(POTION, kind, quantity);
        add_to_pack(potion, true);
        // add_to_pack counts a record as one whatever its quantity, so the rest is added here: a
        // stack of 3 counts 1 + 2. Without this, drinking from the stack would bring the pack's
        // count too low.
        game.pack_count += quantity - 1;
        return potion;
    }
    // The ring goes into the pack and onto a hand, as a worn ring does in play, so it takes up a
    // letter too. Tests that use the helper more than once must clear the hands themselves.
    entity* give_ring(int kind, int bonus, bool left) {
        entity* ring = make_item(RING, kind);
        ring->item.ac_or_charges = static_cast<int16_t>(bonus);
        add_to_pack(ring, true);
        (left ? game.left_ring : game.right_ring) = ring;
        return ring;
    }
    // Drinks the chosen pack item, with the message line free as the command
    // loop leaves it.
    void quaff(const std::string& keys = "a") {
        // An empty message frees the line, so the drink's first message does not wait behind an
        // older one.
        show_message("");
        run_with_keys(keys, quaff_command);
    }
    // The map rows of the screen, without the message and status lines.
    std::string map_rows() const {
        std::string text;
        for (int line = 1; line < screen_lines() - 1; ++line) text += row(line) + "\n";
        return text;
    }
};

// One row of the table. The flag `known` tells whether drinking alone, on a level without monsters
// or items, identifies the kind.
struct potion_case {
    int kind;
    const char* message;  // the last message the drink shows
    bool known;
    // Sets the player up for the effect, such as lowering the hit points before healing; null
    // where the fixture's state will do.
    std::function<void()> prepare;
    std::function<void(draw_predictor&)> check;  // given the draws the drink makes
};

class potion_kinds_test : public quaff_test, public ::testing::WithParamInterface<potion_case> {};

TEST_P(potion_kinds_test, each_kind_has_its_effect_message_and_known_rule) {
    const potion_case& c = GetParam();
    if (c.prepare) c.prepare();
    // Draws the status line with the prepared values, so that the later check shows whether the
    // drink itself brought it up to date.
    update_status_line();
    // Takes the generator's state before the drink. Nothing between here and the drink may draw,
    // or the predicted amounts would no longer line up.
    draw_predictor draws(game.rng_seed);
    give_potion(c.kind);
    // The 'a' picks the potion and the space answers a "--More--" where the drink shows more than
    // one message.
    quaff("a ");
    EXPECT_EQ(message_line(), c.message);
    EXPECT_EQ(game.potion_known[static_cast<std::size_t>(c.kind)], c.known);
    EXPECT_EQ(game.player.creature.carried, nullptr);
    EXPECT_EQ(game.pack_count, 0);
    const combat_stats& stats = game.player.creature.stats;
    // The hit points are padded to the width of the maximum: 5 out of 12 is shown as "Hp:  5(12)",
    // with two blanks after the colon.
    int width = static_cast<int>(std::to_string(stats.max_hit_points).size());
    char shown[80];
    std::snprintf(shown, sizeof shown, "Hp: %*d(%d)  Str: %2d(%d)", width, stats.hit_points, stats.max_hit_points,
                  stats.strength, game.peak_stats.strength);
    EXPECT_NE(status_line().find(shown), std::string::npos) << status_line();
    c.check(draws);
}

const uint16_t& player_flags() { return game.player.creature.flags; }

INSTANTIATE_TEST_SUITE_P(
    potions, potion_kinds_test,
    ::testing::Values(
        potion_case{P_CONFUSION, "Wait, what's going on here. Huh? What? Who?", true, nullptr,
                    [](draw_predictor& d) {
                        // Two draws in this order: 18 to 21 from the first, then 0 to 7 more, so
                        // 18 to 28 turns. They are separate statements because swapping them would
                        // consume the generator differently.
                        int turns = d.next(4) + 18;
                        turns += d.next(8);
                        EXPECT_TRUE(player_flags() & CR_CONFUSED);
                        EXPECT_EQ(fuse_turns(end_confusion), turns);
                    }},
        potion_case{P_PARALYSIS, "You can't move", true, nullptr,
                    [](draw_predictor&) {
                        EXPECT_EQ(game.helpless_turns, 2);
                        EXPECT_FALSE(player_flags() & CR_AWAKE);
                    }},
        potion_case{P_POISON, "You feel very sick now", true, nullptr,
                    [](draw_predictor& d) {
                        // One to three points are lost, leaving 13 to 15. The peak stays at 16,
                        // which is what a later restoring potion goes back to.
                        EXPECT_EQ(game.player.creature.stats.strength, 16 - (d.next(3) + 1));
                        EXPECT_EQ(game.peak_stats.strength, 16);
                    }},
        potion_case{P_GAIN_STRENGTH, "You feel stronger, now.  What bulging muscles!", true, nullptr,
                    [](draw_predictor&) {
                        // The player was at the peak, so gaining a point has to raise the peak
                        // along with it.
                        EXPECT_EQ(game.player.creature.stats.strength, 17);
                        EXPECT_EQ(game.peak_stats.strength, 17);
                    }},
        potion_case{P_SEE_INVISIBLE, "This potion tastes like slime-mold juice", false, nullptr,
                    [](draw_predictor& d) {
                        EXPECT_TRUE(player_flags() & CR_SEE_INVISIBLE);
                        // Between 765 and 934 turns, the same spread as blindness below.
                        EXPECT_EQ(fuse_turns(end_see_invisible), d.next(170) + 765);
                    }},
        potion_case{P_HEALING, "You begin to feel better", true,
                    [] { game.player.creature.stats.hit_points = 5; },
                    [](draw_predictor& d) {
                        // From 5 the die reaches 9 at most, short of the maximum of 12, so the
                        // maximum must not move.
                        EXPECT_EQ(game.player.creature.stats.hit_points, 5 + d.next(4) + 1);
                        EXPECT_EQ(game.player.creature.stats.max_hit_points, 12);
                    }},
        potion_case{P_MONSTER_DETECTION, "You have a strange feeling for a moment", false, nullptr,
                    [](draw_predictor& d) {
                        // With no monster to show, the kind stays unknown, but the effect and its
                        // fuse of 18 to 21 turns still start, so one arriving meanwhile can be
                        // shown.
                        EXPECT_TRUE(player_flags() & CR_DETECTS_MONSTERS);
                        EXPECT_EQ(fuse_turns(monster_detection_fuse), d.next(4) + 18);
                    }},
        potion_case{P_MAGIC_DETECTION, "You have a strange feeling for a moment, then it passes", false, nullptr,
                    [](draw_predictor&) { EXPECT_EQ(game.rng_seed, 4242); }},
        potion_case{P_RAISE_LEVEL, "Welcome to level 2", true, nullptr,
                    [](draw_predictor& d) {
                        const combat_stats& stats = game.player.creature.stats;
                        EXPECT_EQ(stats.level, 2);
                        EXPECT_EQ(stats.experience, 11);
                        // The new level adds one to ten to the maximum of 12.
                        EXPECT_EQ(stats.max_hit_points, 12 + d.next(10) + 1);
                    }},
        potion_case{P_EXTRA_HEALING, "You begin to feel much better", true,
                    [] { game.player.creature.stats.hit_points = 3; },
                    [](draw_predictor& d) {
                        // Starting from 3, even an 8 gives 11, so this row stays clear of the rule
                        // that raises the maximum.
                        EXPECT_EQ(game.player.creature.stats.hit_points, 3 + d.next(8) + 1);
                    }},
        potion_case{P_HASTE_SELF, "You feel yourself moving much faster", true, nullptr,
                    [](draw_predictor& d) {
                        EXPECT_TRUE(player_flags() & CR_HASTED);
                        EXPECT_EQ(fuse_turns(end_haste), d.next(4) + 4);
                    }},
        potion_case{P_RESTORE_STRENGTH, "Hey, this tastes great.  It make you feel warm all over", false,
                    [] { game.player.creature.stats.strength = 9; },
                    [](draw_predictor&) { EXPECT_EQ(game.player.creature.stats.strength, 16); }},
        potion_case{P_BLINDNESS, "A cloak of darkness falls around you", true, nullptr,
                    [](draw_predictor& d) {
                        EXPECT_TRUE(player_flags() & CR_BLIND);
                        EXPECT_EQ(fuse_turns(end_blindness), d.next(170) + 765);
                    }},
        potion_case{P_THIRST_QUENCHING, "This potion tastes extremely dull", false, nullptr,
                    [](draw_predictor&) { EXPECT_EQ(game.rng_seed, 4242); }}),
    [](const ::testing::TestParamInfo<potion_case>& info) {
        // Test names may hold just letters, digits and underscores, so the blanks in the table's
        // names are replaced.
        std::string name = potion_kind_defaults[static_cast<std::size_t>(info.param.kind)].name;
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

// Being confused already, the player gets no new fuse and no draw is made, and there is no
// message. The potion is still used up, and the kind still becomes known.
TEST_F(quaff_test, confusion_while_confused_changes_nothing_but_is_used_up_and_known) {
    game.player.creature.flags |= CR_CONFUSED;
    give_potion(P_CONFUSION);
    quaff();
    EXPECT_EQ(timers_of(end_confusion), 0);
    EXPECT_EQ(game.rng_seed, 4242);
    EXPECT_TRUE(game.potion_known[P_CONFUSION]);
    EXPECT_EQ(game.player.creature.carried, nullptr);
    EXPECT_EQ(message_line(), "");
}

TEST_F(quaff_test, poison_with_sustain_strength_on_either_hand_only_sickens_for_a_moment) {
    for (bool left : {true, false}) {
        give_ring(R_SUSTAIN_STRENGTH, 11, left);
        give_potion(P_POISON);
        // The ring is in the pack too, so the potion's letter is looked up instead of being
        // assumed.
        quaff(std::string(1, pack_letter(pack_item(0)->item.item_class == POTION ? pack_item(0) : pack_item(1))));
        EXPECT_EQ(message_line(), "You feel momentarily sick");
        EXPECT_EQ(game.player.creature.stats.strength, 16);
        // Bares both hands, so the second round proves that a ring on the right hand alone
        // protects as well.
        game.left_ring = game.right_ring = nullptr;
    }
}

// A generator state whose next draw of R(sides) gives `value`.
int32_t seed_drawing(int sides, int value) {
    int32_t seed = 1;
    while (draw_predictor(seed).next(sides) != value) ++seed;
    return seed;
}

TEST_F(quaff_test, healing_past_the_maximum_raises_it_and_fills_up_to_it) {
    // At level 1 the bonus threshold is 2. From a full 12, an extra healing roll of 2 overshoots
    // by 2 and gives 13, a roll of 3 overshoots by 3 and gives 14. Plain healing from 11 with a
    // roll of 4 reaches 15, but the maximum rises by one and the player ends at 13.
    struct row {
        int kind;
        int hit_points;
        int max_before;
        int die;  // what the first-level player's one die shows
        int max_after;
        int hit_points_after;
    };
    // Extra healing adds two to the maximum only when it overshoots it by
    // more than level + 1; the maximum never passes 127.
    for (const row& r : {row{P_HEALING, 5, 12, 4, 12, 9}, row{P_HEALING, 12, 12, 1, 13, 13},
                         row{P_HEALING, 11, 12, 4, 13, 13}, row{P_EXTRA_HEALING, 12, 12, 2, 13, 13},
                         row{P_EXTRA_HEALING, 12, 12, 3, 14, 14}, row{P_EXTRA_HEALING, 12, 12, 8, 14, 14},
                         row{P_EXTRA_HEALING, 2, 12, 8, 12, 10}, row{P_HEALING, 127, 127, 1, 127, 127},
                         row{P_EXTRA_HEALING, 126, 127, 8, 127, 127}}) {
        combat_stats& stats = game.player.creature.stats;
        stats.hit_points = static_cast<int16_t>(r.hit_points);
        // The maximum is kept in a signed eight-bit number, whose largest value is 127, so the
        // last two rows have to stop there.
        stats.max_hit_points = static_cast<int8_t>(r.max_before);
        // Plain healing rolls four-sided dice and extra healing eight-sided ones. Draws start at 0
        // and dice at 1, hence the - 1.
        game.rng_seed = seed_drawing(r.kind == P_HEALING ? 4 : 8, r.die - 1);
        give_potion(r.kind);
        quaff();
        EXPECT_EQ(stats.max_hit_points, r.max_after) << "kind " << r.kind << " from " << r.hit_points;
        EXPECT_EQ(stats.hit_points, r.hit_points_after) << "kind " << r.kind << " from " << r.hit_points;
    }
}

TEST_F(quaff_test, extra_healing_overshooting_by_more_than_level_plus_one_adds_two) {
    combat_stats& stats = game.player.creature.stats;
    // Seven levels of dice at 8 sides overshoot a full maximum by 7..56:
    // by more than level + 1 = 8 unless the roll is small.
    stats.level = 7;
    game.rng_seed = 1;
    draw_predictor d(game.rng_seed);
    int healed = 0;
    // Repeats the seven rolls in order, one for each level, from the same state the drink will
    // start with.
    for (int i = 0; i < 7; ++i) healed += d.next(8) + 1;
    stats.max_hit_points = 40;
    stats.hit_points = 40;
    give_potion(P_EXTRA_HEALING);
    quaff();
    // From 40 out of 40, healing by more than 8 adds two and gives 42; a roll of 7 or 8 adds one
    // and gives 41.
    EXPECT_EQ(stats.max_hit_points, healed > 8 ? 42 : 41);
    EXPECT_EQ(stats.hit_points, stats.max_hit_points);
}

TEST_F(quaff_test, blindness_then_healing_gives_the_sight_back_and_stops_the_fuse) {
    draw_room();
    give_potion(P_BLINDNESS);
    quaff();
    ASSERT_TRUE(game.player.creature.flags & CR_BLIND);
    ASSERT_EQ(timers_of(end_blindness), 1);
    // Blanks the screen, so the walls and floor found afterwards can have come from nothing but
    // the redraw when sight returns.
    clear_window();
    give_potion(P_HEALING);
    quaff("a ");
    EXPECT_FALSE(game.player.creature.flags & CR_BLIND);
    EXPECT_EQ(timers_of(end_blindness), 0);
    EXPECT_EQ(message_line(), "You begin to feel better");
    // The room is drawn again around the player.
    EXPECT_EQ(char_at(5, 5), '-');
    EXPECT_EQ(char_at(7, 15), '.');
}

// The second drink must neither lengthen the running fuse nor draw: its turns and the generator's
// state are recorded after the first drink and compared after the second.
TEST_F(quaff_test, a_second_blindness_or_see_invisible_starts_no_second_fuse) {
    for (int kind : {P_BLINDNESS, P_SEE_INVISIBLE}) {
        give_potion(kind, 2);
        quaff();
        timer_routine ender = kind == P_BLINDNESS ? end_blindness : end_see_invisible;
        int turns = fuse_turns(ender);
        int32_t seed = game.rng_seed;
        quaff(kind == P_SEE_INVISIBLE ? "a " : "a");
        EXPECT_EQ(timers_of(ender), 1) << kind;
        EXPECT_EQ(fuse_turns(ender), turns);
        EXPECT_EQ(game.rng_seed, seed);
        // The see-invisible round would otherwise start blind, and that potion cures blindness,
        // which is a different case.
        game.player.creature.flags &= static_cast<uint16_t>(~CR_BLIND);
    }
}

TEST_F(quaff_test, see_invisible_while_blind_cures_but_leaves_the_kind_to_be_named) {
    game.askme = true;
    game.player.creature.flags |= CR_BLIND;
    // Stands in for an earlier blindness potion; the cure must stop this fuse along with clearing
    // the flag, or it would go off later on a player who can see.
    start_fuse(end_blindness, 0, 500, PHASE_AFTER);
    give_potion(P_SEE_INVISIBLE);
    // The 'a' picks the potion, the spaces pass the waiting messages, and the rest is the answer
    // to the question for a name, which is asked because the kind stays unknown.
    quaff("a  murky\n");
    EXPECT_FALSE(game.player.creature.flags & CR_BLIND);
    EXPECT_EQ(timers_of(end_blindness), 0);
    EXPECT_FALSE(game.potion_known[P_SEE_INVISIBLE]);
    EXPECT_STREQ(game.potion_guesses[P_SEE_INVISIBLE], "murky");
}

TEST_F(quaff_test, see_invisible_shows_the_invisible_monsters_in_view_and_they_go_when_it_ends) {
    draw_room();
    entity* stalker = add_monster('I', {14, 7}, CR_INVISIBLE);
    entity* far_off = add_monster('I', {50, 17}, CR_INVISIBLE);
    give_potion(P_SEE_INVISIBLE);
    quaff();
    EXPECT_EQ(char_at(7, 14), 'I');
    EXPECT_EQ(char_at(17, 50), ' ');
    EXPECT_TRUE(can_see_monster(stalker));
    EXPECT_FALSE(can_see_monster(far_off));
    // The turns left are read once at the start, then the fuses run that many times, so the last
    // pass is the one that ends the effect. The letter must give way to the floor it covered.
    for (int turn = fuse_turns(end_see_invisible); turn > 0; --turn) run_fuses(PHASE_AFTER);
    EXPECT_FALSE(game.player.creature.flags & CR_SEE_INVISIBLE);
    EXPECT_EQ(char_at(7, 14), '.');
}

TEST_F(quaff_test, monster_detection_shows_the_unseen_until_its_fuse_ends) {
    draw_room();
    add_monster('K', {40, 3});
    give_potion(P_MONSTER_DETECTION);
    quaff();
    EXPECT_TRUE(game.potion_known[P_MONSTER_DETECTION]);
    EXPECT_EQ(char_at(3, 40), 'K');
    EXPECT_TRUE(standout_at(3, 40));
    EXPECT_EQ(message_line(), "");
    // The save file has no number for this fuse; a restore takes it back from
    // a slot in use without one.
    EXPECT_EQ(routine_number(monster_detection_fuse), 0);
    EXPECT_EQ(unnumbered_routine(), monster_detection_fuse);
    int turns = fuse_turns(monster_detection_fuse);
    // Stops one turn short, to show that the effect lasts through the whole fuse; the single run
    // after the loop is the one that ends it.
    for (int turn = 1; turn < turns; ++turn) run_fuses(PHASE_AFTER);
    EXPECT_TRUE(game.player.creature.flags & CR_DETECTS_MONSTERS);
    run_fuses(PHASE_AFTER);
    EXPECT_FALSE(game.player.creature.flags & CR_DETECTS_MONSTERS);
    // Nothing was drawn at this place outside the room, so taking the mark away leaves a blank.
    EXPECT_EQ(char_at(3, 40), ' ');
    EXPECT_FALSE(standout_at(3, 40));
}

// A monster in plain sight is not counted as detected, so the drink teaches nothing. A second
// drink adds a fuse of its own, unlike blindness and see invisible, where the running one is kept.
TEST_F(quaff_test, monster_detection_with_every_monster_in_sight_teaches_nothing_and_a_second_starts_a_second_fuse) {
    draw_room();
    add_monster('O', {15, 7});
    give_potion(P_MONSTER_DETECTION, 2);
    quaff();
    EXPECT_FALSE(game.potion_known[P_MONSTER_DETECTION]);
    EXPECT_FALSE(standout_at(7, 15));
    quaff();
    EXPECT_EQ(timers_of(monster_detection_fuse), 2);
}

TEST_F(quaff_test, magic_detection_marks_magic_on_the_floor_and_in_monsters_packs) {
    draw_room();
    // Taken before the drink, to be compared once the overlay has been closed.
    std::string before = map_rows();
    lay_item(make_item(POTION, P_HEALING), 12, 6);
    lay_item(make_item(FOOD, F_RATION), 14, 6);
    // What a monster carries is marked at the monster's own square. The ration on the floor gets
    // no mark, since food is not magic.
    entity* nymph = add_monster('N', {30, 15});
    list_attach(nymph->creature.carried, make_item(RING, R_STEALTH));
    give_potion(P_MAGIC_DETECTION);
    quaff("a ");
    EXPECT_TRUE(game.potion_known[P_MAGIC_DETECTION]);
    EXPECT_EQ(trimmed(terminal.overlay_row(0)), "You sense the presence of magic on this level.--More--");
    EXPECT_EQ(terminal.overlay_row(6)[12], '$');
    EXPECT_EQ(terminal.overlay_row(6)[14], ' ');
    EXPECT_EQ(terminal.overlay_row(15)[30], '$');
    // Closing the window leaves the map as it was.
    refresh_window();
    EXPECT_EQ(map_rows(), before);
}

// The floor list is empty here, so a search that ended when it found no items lying about would
// miss the scroll.
TEST_F(quaff_test, magic_detection_finds_what_monsters_carry_with_nothing_on_the_floor) {
    entity* nymph = add_monster('N', {30, 15});
    list_attach(nymph->creature.carried, make_item(SCROLL, S_IDENTIFY));
    give_potion(P_MAGIC_DETECTION);
    quaff("a ");
    EXPECT_TRUE(game.potion_known[P_MAGIC_DETECTION]);
    EXPECT_EQ(terminal.overlay_row(15)[30], '$');
}

TEST_F(quaff_test, magic_detection_on_the_smallest_screen_skips_what_lies_beyond_it) {
    terminal.close();
    // With 22 lines and 70 columns, the stick at column 75 and row 25 lies beyond the screen both
    // ways. It must not be drawn, and since nothing else is magic the drink answers as if it had
    // found nothing.
    terminal.open(22, 70);
    make_one_room_level();
    lay_item(make_item(STICK, WS_LIGHT), 75, 25);
    give_potion(P_MAGIC_DETECTION);
    quaff("a ");
    EXPECT_EQ(message_line(), "You have a strange feeling for a moment, then it passes");
    EXPECT_FALSE(game.potion_known[P_MAGIC_DETECTION]);
}

TEST_F(quaff_test, haste_while_hasted_makes_the_player_faint_and_ends_the_haste) {
    give_potion(P_HASTE_SELF, 2);
    quaff();
    ASSERT_EQ(timers_of(end_haste), 1);
    // Created after the first drink, which has already made its own draws.
    draw_predictor d(game.rng_seed);
    quaff();
    EXPECT_EQ(message_line(), "You faint from exhaustion");
    EXPECT_FALSE(game.player.creature.flags & CR_HASTED);
    EXPECT_FALSE(game.player.creature.flags & CR_AWAKE);
    EXPECT_EQ(timers_of(end_haste), 0);
    // Zero to seven helpless turns, from a single draw.
    EXPECT_EQ(game.helpless_turns, d.next(8));
}

// The target is the peak plus what worn rings add, with a ceiling of 31: 16 + 2 gives 18, 16 - 1
// gives 15, and 30 + 2 + 2 stops at 31. Strength already above the target is kept, so 20 with a
// peak of 16 and no rings stays 20.
TEST_F(quaff_test, restore_strength_keeps_what_add_strength_rings_lend) {
    struct row {
        int strength;
        int peak;
        int left_bonus;   // 0: no ring on that hand
        int right_bonus;
        int expected;
    };
    for (const row& r : {row{14, 16, 2, 0, 18}, row{10, 16, 0, -1, 15}, row{30, 30, 2, 2, 31},
                         row{18, 16, 2, 0, 18}, row{20, 16, 0, 0, 20}}) {
        game.player.creature.stats.strength = r.strength;
        game.peak_stats.strength = r.peak;
        if (r.left_bonus != 0) give_ring(R_ADD_STRENGTH, r.left_bonus, true);
        if (r.right_bonus != 0) give_ring(R_ADD_STRENGTH, r.right_bonus, false);
        give_potion(P_RESTORE_STRENGTH);
        quaff();
        EXPECT_EQ(game.player.creature.stats.strength, r.expected) << r.strength << " " << r.peak;
        // The rings come off before the list is freed, so the hands do not point at freed records
        // in the next row.
        game.left_ring = game.right_ring = nullptr;
        free_list(game.player.creature.carried);
        game.pack_count = 0;
    }
}

// Drinking ends the wielding even though two potions of the stack remain in the same record.
TEST_F(quaff_test, a_wielded_potion_stops_being_wielded_and_a_stack_loses_one) {
    entity* potion = give_potion(P_THIRST_QUENCHING, 3);
    game.wielded_weapon = potion;
    quaff();
    EXPECT_EQ(game.wielded_weapon, nullptr);
    EXPECT_EQ(potion->item.quantity, 2);
    EXPECT_EQ(game.pack_count, 2);
    EXPECT_EQ(pack_size(), 1);
}

TEST_F(quaff_test, what_is_not_a_potion_is_refused_but_takes_the_turn) {
    for (bool terse : {false, true}) {
        game.terse = terse;
        add_to_pack(make_item(SCROLL, S_IDENTIFY), true);
        // Set beforehand so the check shows that the refusal leaves it true, in contrast to
        // cancelling the choice, which clears it.
        game.command_took_time = true;
        quaff();
        EXPECT_EQ(message_line(), terse ? "That's undrinkable" : "Yuk! Why would you want to drink that?");
        EXPECT_TRUE(game.command_took_time);
        EXPECT_EQ(game.pack_count, 1);
        free_list(game.player.creature.carried);
        game.pack_count = 0;
    }
}

TEST_F(quaff_test, a_kind_outside_the_table_is_refused_and_kept) {
    // The count is the first number past the table, -1 lies below it and 100 far above. The kind
    // has to be checked before it is used as an index. Writing int{...} gives the list a single
    // element type.
    for (int kind : {int{POTION_KIND_COUNT}, -1, 100}) {
        entity* odd = give_potion(kind);
        quaff();
        EXPECT_EQ(message_line(), "What an odd tasting potion!");
        // A refused potion is not used up: the same record stays in the pack and in the count.
        EXPECT_EQ(pack_item(0), odd);
        EXPECT_EQ(game.pack_count, 1);
        free_list(game.player.creature.carried);
        game.pack_count = 0;
    }
}

TEST_F(quaff_test, cancelling_the_choice_takes_no_time) {
    give_potion(P_HEALING);
    game.command_took_time = true;
    quaff("\x1b");
    EXPECT_FALSE(game.command_took_time);
    EXPECT_EQ(game.pack_count, 1);
}

// The healing potion is drunk first and asks nothing, as its own message is still on the line. The
// potion left over then has the letter a, and the text typed after it becomes its guessed name;
// the guess for healing stays empty.
TEST_F(quaff_test, askme_asks_a_name_only_for_a_kind_the_drink_leaves_unknown) {
    game.askme = true;
    give_potion(P_THIRST_QUENCHING);
    give_potion(P_HEALING);
    // Healing is known by drinking it: no question.
    quaff(std::string(1, pack_letter(pack_item(0)->item.kind == P_HEALING ? pack_item(0) : pack_item(1))));
    EXPECT_EQ(message_line(), "You begin to feel better");
    quaff("a dull\n");
    EXPECT_STREQ(game.potion_guesses[P_THIRST_QUENCHING], "dull");
    EXPECT_STREQ(game.potion_guesses[P_HEALING], "");
}

}  // namespace
