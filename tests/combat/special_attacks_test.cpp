// What the special monsters do when they hit: stings, gazes, holds, thefts,
// rust and drains, each with its draws, messages and saving throws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "combat/melee.h"
#include "combat/special_attacks.h"
#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/random.h"
#include "display/message_line.h"
#include "dungeon/level_map.h"
#include "items/item_generation.h"
#include "items/item_names.h"
#include "items/item_test_support.h"
#include "monsters/monster_helpers.h"
#include "support/game_fixture.h"

namespace {

const map_pos beside_player = at(11, 8);

class special_attacks_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        game.rng_seed = 7;
        init_item_tables();
        make_one_room_level();
        give_player_starting_stats();
    }

    // The monster next to the player, as a new one of its kind would be.
    static entity* neighbour(char letter) {
        // Clearing the square first lets a loop call this once per row without stacking monsters.
        // Treat a pointer from an earlier call as dead afterwards.
        if (entity* old = monster_on(beside_player)) remove_monster_from_level(beside_player, old, false);
        entity* monster = place_monster(letter, beside_player.x, beside_player.y);
        monster->creature.flags |= CR_AWAKE;
        return monster;
    }

    // The list and pack_count must move together, because the effects are checked against both. A
    // stack adds only one here, so a caller who wants each potion counted must add the rest, as
    // fill_pack does.
    static entity* carry(entity* item) {
        list_attach(game.player.creature.carried, item);
        ++game.pack_count;
        return item;
    }

    // The ring stays in the pack list and left_ring points at that same record. Taking it off by
    // clearing left_ring leaves the ring carried.
    static entity* ring_on_left(int kind) {
        entity* ring = carry(make_item(RING, kind));
        game.left_ring = ring;
        return ring;
    }

    // A higher class is worse armour, so rust takes 7 to 8. The class is set by hand so that a row
    // can start from any value, whatever make_item gave.
    static entity* wear(int kind, int armour_class) {
        entity* armour = carry(make_item(ARMOUR, kind));
        armour->item.ac_or_charges = static_cast<int16_t>(armour_class);
        game.worn_armour = armour;
        return armour;
    }

    // Runs the special effect with a "--More--" answered; the exit status if the game ended.
    std::optional<int> special(entity* monster, int* result = nullptr) {
        // A column other than zero makes the next message wait at "--More--". It is zeroed once so
        // that blanking the line does not wait, and again so that the effect's first message does
        // not. The blank line lets a silent row expect an empty string instead of the text of the
        // row before.
        msg_column = 0;
        show_message("");
        msg_column = 0;
        return run_with_keys("  ", [&] {
            int r = special_hit(monster);
            // If the game ends inside special_hit, this is never reached and the caller's value
            // stays. Callers therefore start their result from a value they do not expect: 0 where
            // -1 should come back, 1 where 0 should.
            if (result != nullptr) *result = r;
        });
    }

    // Only addresses are compared and the argument is never read through, so this can be asked
    // about a monster that has already left the level.
    static bool on_level(const entity* monster) {
        for (entity* m = game.level_monsters; m != nullptr; m = m->next)
            if (m == monster) return true;
        return false;
    }

    combat_stats& stats() { return game.player.creature.stats; }
};

// Every kind with a special effect attacks thirty times while cancelled. Anything an effect could
// touch is set to a known value first and must be unchanged afterwards; only hit points may fall,
// and those are not checked.
TEST_F(special_attacks_test, cancelled_monsters_do_plain_damage_only) {
    for (char letter : std::string("AEFLNRVW")) {
        SCOPED_TRACE(letter);
        make_one_room_level();
        give_player_starting_stats();
        free_list(game.player.creature.carried);
        game.pack_count = 0;
        game.gold_carried = 500;
        game.helpless_turns = 0;
        game.fungus_grip = 0;
        stats().experience = 50;
        stats().level = 3;
        stats().max_hit_points = 100;
        entity* potion = carry(make_item(POTION, P_HEALING));
        // The list was freed above, so this pointer would otherwise still name the last row's
        // armour until wear() replaces it.
        game.worn_armour = nullptr;
        wear(A_RING_MAIL, 7);
        entity* monster = neighbour(letter);
        monster->creature.flags |= CR_CANCELLED;
        // A monster of this level never misses.
        monster->creature.stats.level = 40;
        for (int32_t seed = 1; seed <= 30; ++seed) {
            game.rng_seed = seed;
            // Refilled before each attack, so that plain damage cannot add up over thirty hits and
            // end the game, which the assertion below would report as a failure.
            stats().hit_points = 100;
            msg_column = 0;
            int result = 1;
            ASSERT_EQ(run_with_keys("  ", [&] { result = monster_attacks(monster); }), std::nullopt);
            EXPECT_EQ(result, 0);
        }
        EXPECT_TRUE(on_level(monster));
        EXPECT_EQ(stats().strength, 16);
        EXPECT_EQ(stats().experience, 50);
        EXPECT_EQ(stats().level, 3);
        EXPECT_EQ(stats().max_hit_points, 100);
        EXPECT_EQ(game.helpless_turns, 0);
        EXPECT_FALSE(game.player.creature.flags & CR_HELD);
        EXPECT_EQ(game.gold_carried, 500);
        // The list itself holds the potion and the ring mail. The separate pack_count is checked
        // too, since a theft could change one without the other.
        EXPECT_EQ(pack_size(), 2);
        EXPECT_EQ(potion->item.quantity, 1);
        EXPECT_EQ(game.pack_count, 2);
        EXPECT_EQ(game.worn_armour->item.ac_or_charges, 7);
    }
}

TEST_F(special_attacks_test, the_ant_sting_weakens_unless_saved_or_sustained) {
    struct case_row {
        bool sustained, saves, terse;
        int strength_after;
        const char* message;
    };
    // A failed save takes strength from 16 to 15, unless the ring holds it at 16 with a message of
    // its own. A save gives neither loss nor message, so the last row expects an empty line.
    for (case_row c : {case_row{false, false, false, 15, "You feel a sting in your arm and now feel weaker"},
                       case_row{false, false, true, 15, "A sting has weakened you"},
                       case_row{true, false, false, 16, "A sting momentarily weakens you"},
                       case_row{true, false, true, 16, "Sting has no effect"},
                       case_row{false, true, false, 16, ""}}) {
        SCOPED_TRACE(c.message);
        give_player_starting_stats();
        game.left_ring = nullptr;
        if (c.sustained) ring_on_left(R_SUSTAIN_STRENGTH);
        game.terse = c.terse;
        entity* ant = neighbour('A');
        // The poison save at level 1 is a d20 against 14.
        seed_where([&] { return (roll(1, 20) >= 14) == c.saves; });
        // The seed chosen above makes the first draw the save, with 14 to 20 saving. This holds
        // only while special_hit rolls the save before anything else; a new draw ahead of it would
        // make the rows test the wrong case.
        special(ant);
        EXPECT_EQ(stats().strength, c.strength_after);
        // The sting lowers only the current strength. The remembered peak stays at 16.
        EXPECT_EQ(game.peak_stats.strength, 16);
        EXPECT_EQ(message_line(), c.message);
    }
}

TEST_F(special_attacks_test, the_floating_eye_transfixes_a_seeing_player) {
    struct case_row {
        bool blind, terse;
        int helpless_before;
        const char* message;
    };
    for (case_row c : {case_row{false, false, 0, "You are transfixed by the gaze of the floating eye"},
                       case_row{false, true, 0, "You are transfixed"},
                       case_row{false, false, 3, ""},
                       case_row{true, false, 0, ""}}) {
        SCOPED_TRACE(::testing::Message() << "blind " << c.blind << " helpless " << c.helpless_before);
        game.terse = c.terse;
        game.helpless_turns = c.helpless_before;
        game.player.creature.flags = CR_AWAKE | (c.blind ? CR_BLIND : 0);
        entity* eye = neighbour('E');
        // The player is not released between hits, so the helpless turns pile up. In a row
        // starting from 0 only the first gaze finds the player free and is told; the other five
        // are silent.
        for (int32_t seed = 1; seed <= 6; ++seed) {
            game.rng_seed = seed;
            // The gaze adds 2 or 3 turns. The draw is looked at in advance without being used up,
            // so that special() below meets the same number.
            int longer = c.blind ? 0 : peek_rnd(2) + 2;
            int before = game.helpless_turns;
            special(eye);
            EXPECT_EQ(game.helpless_turns, before + longer);
            EXPECT_EQ(message_line(), before == 0 ? c.message : "");
            // A blind player costs no draw at all, so the seed must stay put; a seeing one must
            // move it.
            EXPECT_EQ(game.rng_seed == seed, c.blind);
        }
        // The gaze also clears the awake flag, which is why the flags are assigned afresh for each
        // row above.
        EXPECT_EQ((game.player.creature.flags & CR_AWAKE) == 0, !c.blind);
    }
}

TEST_F(special_attacks_test, the_eye_hit_itself_is_silent_only_the_gaze_is_told) {
    entity* eye = neighbour('E');
    // Armour this bad makes the hit land, so the gaze is reached through the full attack and not
    // by calling special_hit directly.
    stats().armour_class = 40;
    msg_column = 0;
    run_with_keys("  ", [&] { monster_attacks(eye); });
    EXPECT_EQ(message_line(), "You are transfixed by the gaze of the floating eye");
    EXPECT_GE(game.helpless_turns, 2);
}

TEST_F(special_attacks_test, the_fungus_grip_grows_with_each_hit_until_it_dies) {
    entity* fungus = neighbour('F');
    // The text is copied, so the comparison below is by content and would notice dice that had
    // been rewritten in place.
    std::string own_dice = fungus->creature.stats.damage_dice;
    for (int hit = 1; hit <= 3; ++hit) special(fungus);
    EXPECT_TRUE(game.player.creature.flags & CR_HELD);
    EXPECT_EQ(game.fungus_grip, 3);
    // The grip is written into the table row for the whole kind, not into the fungus that holds
    // the player. Three hits make it "3d1", which always rolls 3. The holder keeps its own dice,
    // while a fungus placed afterwards starts from the changed row.
    EXPECT_STREQ(monster_row('F').stats.damage_dice, "3d1");
    EXPECT_EQ(fungus->creature.stats.damage_dice, own_dice);
    EXPECT_STREQ(place_monster('F', 12, 9)->creature.stats.damage_dice, "3d1");

    // Its misses cost the grip's worth of hit points.
    stats().armour_class = -30;
    // The very low armour class forces a miss. With a grip of 3, the miss takes 12 hit points to
    // 9.
    stats().hit_points = 12;
    msg_column = 0;
    run_with_keys("  ", [&] { monster_attacks(fungus); });
    EXPECT_EQ(stats().hit_points, 9);

    // Death must undo all three marks of the hold: the flag on the player, the grip count and the
    // dice in the shared table row. If the row were left alone, later fungi would begin with the
    // old grip.
    monster_killed(fungus, false);
    EXPECT_FALSE(game.player.creature.flags & CR_HELD);
    EXPECT_EQ(game.fungus_grip, 0);
    EXPECT_STREQ(monster_row('F').stats.damage_dice, "000d0");
}

TEST_F(special_attacks_test, the_leprechaun_takes_gold_and_vanishes) {
    struct case_row {
        int32_t gold_before;
        bool saves;
        int depth;
    };
    // The rows cover a single theft, five thefts, a deeper level, a purse too small for the loss,
    // and an empty one. Only the empty purse expects no message, since nothing changed hands.
    for (case_row c : {case_row{1000, true, 1}, case_row{1000, false, 1}, case_row{1000, false, 9},
                       case_row{5, false, 1}, case_row{0, true, 1}}) {
        SCOPED_TRACE(::testing::Message() << "gold " << c.gold_before << " saves " << c.saves << " depth " << c.depth);
        game.depth = c.depth;
        game.gold_carried = c.gold_before;
        entity* leprechaun = neighbour('L');
        // One theft draws below this limit: 60 on level 1 and 140 on level 9.
        int limit = 50 + 10 * c.depth;
        // The first theft, then the magic save (a d20 against 17 at level 1).
        seed_where([&] {
            rnd(limit);
            return (roll(1, 20) >= 17) == c.saves;
        });
        // The prediction must follow the effect draw for draw: first theft, then the save, then
        // four more thefts if the save failed. Each theft is a draw plus 2, so on level 1 it takes
        // 2 to 61.
        draw_predictor next(game.rng_seed);
        int32_t expected = c.gold_before - (next.next(limit) + 2);
        // The save's d20 uses up one draw. Its value was already fixed by the seed search, so it
        // is skipped here to keep the later draws in step.
        next.next(20);
        if (!c.saves) {
            for (int i = 0; i < 4; ++i) expected -= next.next(limit);
            // These are the 2 extra pieces of each of the four further thefts.
            expected -= 8;
        }
        // The purse stops at zero. With 5 gold and a first draw of 40 the sum is -37, and the
        // player is left with none.
        if (expected < 0) expected = 0;
        int result = 0;
        special(leprechaun, &result);
        // The value -1 says that the monster is gone, so the caller must not use its pointer
        // again.
        EXPECT_EQ(result, -1);
        EXPECT_EQ(game.gold_carried, expected);
        EXPECT_FALSE(on_level(leprechaun));
        EXPECT_EQ(monster_on(beside_player), nullptr);
        EXPECT_EQ(message_line(), expected != c.gold_before ? "Your purse feels lighter" : "");
    }
}

TEST_F(special_attacks_test, a_leprechaun_never_takes_more_than_its_five_draws_allow) {
    game.depth = 3;
    for (int32_t seed = 1; seed <= 200; ++seed) {
        game.gold_carried = 100000;
        game.rng_seed = seed;
        special(neighbour('L'));
        // On level 3 the limit is 80, so one theft is at most 79 + 2 = 81 and five are 405, which
        // is 50 * 3 + 255. The least is 2, from a single theft whose draw is 0.
        EXPECT_LE(100000 - game.gold_carried, 50 * 3 + 255);
        EXPECT_GE(100000 - game.gold_carried, 2);
    }
}

TEST_F(special_attacks_test, a_leprechaun_that_left_is_reported_by_the_attack) {
    entity* leprechaun = neighbour('L');
    game.gold_carried = 300;
    stats().armour_class = 40;
    int result = 0;
    msg_column = 0;
    // The -1 of the special effect has to come through the whole attack, so that whoever runs the
    // monsters learns that this one no longer exists.
    run_with_keys("    ", [&] { result = monster_attacks(leprechaun); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(game.level_monsters, nullptr);
    EXPECT_LT(game.gold_carried, 300);
}

// The nymph's pack: what she may take and what she may never touch.
class nymph_test : public special_attacks_test {
protected:
    void SetUp() override {
        special_attacks_test::SetUp();
        fill_pack();
    }

    // Can be called again before each trial. Freeing the list leaves the weapon, armour and ring
    // pointers stale, and each is set to a new record further down before anything reads it.
    void fill_pack() {
        free_list(game.player.creature.carried);
        game.pack_count = 0;
        carry(make_item(FOOD, F_RATION));
        entity* sword = carry(make_item(WEAPON, W_LONG_SWORD));
        // The bonus makes the sword magic, so being wielded is all that protects it. The worn
        // chain mail and the ring on the hand are protected in the same way.
        sword->item.hit_bonus = 2;
        game.wielded_weapon = sword;
        carry(make_item(WEAPON, W_MACE));  // plain: no magic
        wear(A_CHAIN_MAIL, 2);             // enchanted, but worn
        carry(make_item(ARMOUR, A_RING_MAIL))->item.ac_or_charges = 7;
        ring_on_left(R_PROTECTION);
        potions = carry(make_item(POTION, P_HEALING, 3));
        game.pack_count += 2;  // every potion of a stack counts
        scroll = carry(make_item(SCROLL, S_IDENTIFY));
        // The damage bonus of 1, set below, is what makes the arrows magic and so a candidate;
        // without it they would be passed over like the mace.
        arrows = carry(make_item(WEAPON, W_ARROW, 10, IT_MISSILE | IT_GROUPED));
        arrows->item.missile_group = 5;
        arrows->item.damage_bonus = 1;
        spare_ring = carry(make_item(RING, R_STEALTH));
        takeable = {potions, scroll, arrows, spare_ring};
    }

    static std::vector<entity*> pack_list() {
        std::vector<entity*> items;
        for (entity* e = game.player.creature.carried; e != nullptr; e = e->next) items.push_back(e);
        return items;
    }

    // The draws the choice makes, in pack order: the k-th candidate wins on R(k) = 0.
    entity* predicted_choice(int32_t seed) const {
        // Only candidates use a draw, because the test for membership comes first. The first draws
        // R(1), which is always 0, so some item is chosen whenever there is a candidate. Each
        // later one replaces the choice with chance 1 in k, which leaves all four equally likely.
        // Draws of 0, 1, 0, 2 choose the third.
        draw_predictor next(seed);
        entity* choice = nullptr;
        int k = 0;
        for (entity* item : pack_list())
            if (std::find(takeable.begin(), takeable.end(), item) != takeable.end() && next.next(++k) == 0)
                choice = item;
        return choice;
    }

    // Counts pack entries, not arrows: the group of ten is one record and counts as 1.
    static int arrows_in_pack() {
        int n = 0;
        for (entity* item : pack_list())
            if (item->item.item_class == WEAPON && item->item.kind == W_ARROW) ++n;
        return n;
    }

    entity* potions = nullptr;
    entity* scroll = nullptr;
    entity* arrows = nullptr;
    entity* spare_ring = nullptr;
    std::vector<entity*> takeable;
};

TEST_F(nymph_test, she_takes_only_loose_magic_and_leaves_references_sound) {
    std::set<char> chosen;
    for (int32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        fill_pack();
        entity* expected = predicted_choice(seed);
        ASSERT_NE(expected, nullptr);
        // The arrows get a letter of their own, so the set ends with one mark for each of the four
        // candidates.
        chosen.insert(expected->item.item_class == WEAPON ? 'a' : expected->item.item_class);
        entity* nymph = neighbour('N');
        std::vector<entity*> before = pack_list();
        int32_t count_before = game.pack_count;
        // Set only after the nymph is placed, since placing her may use draws. The effect must
        // start from the very seed the prediction used.
        game.rng_seed = seed;
        int result = 0;
        special(nymph, &result);
        EXPECT_EQ(result, -1);
        // One is the right loss in both cases: a single potion leaves its stack, or a whole record
        // goes.
        EXPECT_EQ(game.pack_count, count_before - 1);
        EXPECT_FALSE(on_level(nymph));
        EXPECT_EQ(message_line().rfind("She stole ", 0), 0u) << message_line();
        std::vector<entity*> after = pack_list();
        // A stack keeps its record and its place and only its quantity drops. Any other loot
        // disappears from the list, and the order of the rest must not change. The stolen pointer
        // is only compared after the theft, never read through.
        if (expected == potions) {
            EXPECT_EQ(potions->item.quantity, 2);
            EXPECT_EQ(after, before);
        } else {
            std::erase(before, expected);
            EXPECT_EQ(after, before);
        }
        // What is in use is never taken, and still points into the pack.
        for (entity* in_use : {game.wielded_weapon, game.worn_armour, game.left_ring}) {
            ASSERT_NE(in_use, nullptr);
            EXPECT_NE(std::find(after.begin(), after.end(), in_use), after.end());
        }
    }
    // Over these draws every candidate was chosen at least once.
    EXPECT_EQ(chosen.size(), 4u);
}

TEST_F(nymph_test, one_potion_of_a_stack_goes_but_a_missile_group_goes_whole) {
    entity* nymph = neighbour('N');
    seed_where([&] { return predicted_choice(game.rng_seed) == potions; });
    // A copy outside the pack, used only to ask for the name of one potion. The stack would be
    // named with its full quantity.
    entity single = *potions;
    single.item.quantity = 1;
    std::string single_name = item_name(&single, true);
    special(nymph);
    EXPECT_EQ(message_line(), "She stole " + single_name + "!");
    EXPECT_EQ(potions->item.quantity, 2);

    // The first nymph vanished with her loot, so a second is needed.
    nymph = neighbour('N');
    seed_where([&] { return predicted_choice(game.rng_seed) == arrows; });
    // The name is taken before the theft, because the arrows' record does not survive it.
    std::string group_name = item_name(arrows, true);
    int32_t count = game.pack_count;
    special(nymph);
    EXPECT_EQ(message_line(), "She stole " + group_name + "!");
    EXPECT_EQ(arrows_in_pack(), 0);
    EXPECT_EQ(game.pack_count, count - 1);
}

// "She stole" may wait at "--More--", where a playback can end or a
// hang-up save the game: by then the theft must be complete.
TEST_F(nymph_test, the_theft_is_complete_while_its_message_waits) {
    struct theft_case {
        const char* what;
        bool whole;         // the scroll, else one of the three potions
        int records_freed;  // besides the nymph and what she carried
        int potions_left;
    };
    const theft_case cases[] = {
        {"one of a stack", false, 0, 2},
        {"a whole item", true, 1, 3},
    };
    for (const theft_case& c : cases) {
        SCOPED_TRACE(c.what);
        fill_pack();
        entity* nymph = neighbour('N');
        entity* loot = c.whole ? scroll : potions;
        seed_where([&] { return predicted_choice(game.rng_seed) == loot; });
        // She may carry things of her own, and these go when she does. They are counted now, while
        // she can still be read.
        int her_items = 0;
        for (entity* item = nymph->creature.carried; item != nullptr; item = item->next) ++her_items;
        msg_column = 0;
        // This leaves text on the line, so "She stole" cannot be shown until a key is pressed.
        // With no keys given, the run stops right there.
        show_message("the nymph hits");
        int records = entity_count;
        // No key comes for the "--More--" before her message.
        run_with_keys("", [&] { special_hit(nymph); });
        EXPECT_NE(message_line().find("--More--"), std::string::npos) << message_line();
        // One record goes for the nymph, then her own items, then the scroll if that was taken. A
        // potion from the stack frees nothing: the stack stays with 2, and no record for the
        // single potion may be left over.
        EXPECT_EQ(entity_count, records - 1 - her_items - c.records_freed);
        EXPECT_EQ(potions->item.quantity, c.potions_left);
    }
}

TEST_F(nymph_test, with_nothing_to_take_she_stays) {
    // Each item is unlinked before it is discarded, so the pack list never runs through a freed
    // record. The loop walks a copy of the vector. pack_count is not lowered here, so the test
    // compares it with the value read afterwards.
    for (entity* item : std::vector<entity*>(takeable)) {
        list_detach(game.player.creature.carried, item);
        discard_entity(item);
    }
    entity* nymph = neighbour('N');
    int32_t seed = game.rng_seed;
    int32_t count = game.pack_count;
    int result = 1;
    special(nymph, &result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(on_level(nymph));
    // With no candidate, not even one draw is made.
    EXPECT_EQ(game.rng_seed, seed);
    EXPECT_EQ(game.pack_count, count);
}

TEST_F(nymph_test, a_stolen_amulet_is_no_longer_carried) {
    for (entity* item : std::vector<entity*>(takeable)) {
        list_detach(game.player.creature.carried, item);
        discard_entity(item);
    }
    // The amulet is now the only candidate, so it is chosen whatever the seed.
    carry(make_item(AMULET, 0));
    // carry() does not set this flag. The theft has to clear it, or the player would still count
    // as holding the amulet.
    game.has_amulet = true;
    special(neighbour('N'));
    EXPECT_FALSE(game.has_amulet);
    for (entity* item : pack_list()) EXPECT_NE(item->item.item_class, AMULET);
}

TEST_F(special_attacks_test, the_rust_monster_weakens_metal_armour_only) {
    struct case_row {
        int kind, armour_before;
        bool maintained, terse;
        int armour_after;
        const char* message;
    };
    // Metal worse than class 9 cannot get: 7 goes to 8 and 8 to 9, but 9 and 12 stay. Leather is
    // spared for its kind, not its class, as the row with class 3 shows. The ring stops the rust
    // but still gives a message.
    for (case_row c : {case_row{A_RING_MAIL, 7, false, false, 8, "Your armor appears to be weaker now. Oh my!"},
                       case_row{A_PLATE_MAIL, 8, false, true, 9, "Your armor weakens"},
                       case_row{A_CHAIN_MAIL, 9, false, false, 9, ""},
                       case_row{A_SPLINT_MAIL, 12, false, false, 12, ""},
                       case_row{A_LEATHER, 8, false, false, 8, ""},
                       case_row{A_LEATHER, 3, false, false, 3, ""},
                       case_row{A_BANDED_MAIL, 4, true, false, 4, "The rust vanishes instantly"}}) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " class " << c.armour_before);
        game.terse = c.terse;
        game.left_ring = nullptr;
        if (c.maintained) ring_on_left(R_MAINTAIN_ARMOUR);
        entity* armour = wear(c.kind, c.armour_before);
        special(neighbour('R'));
        EXPECT_EQ(armour->item.ac_or_charges, c.armour_after);
        EXPECT_EQ(message_line(), c.message);
    }
    // Wearing nothing is a case of its own: there is no armour record to look at, and the hit
    // stays silent.
    game.worn_armour = nullptr;
    special(neighbour('R'));
    EXPECT_EQ(message_line(), "");
}

TEST_F(special_attacks_test, vampires_and_wraiths_drain_some_of_the_time) {
    struct case_row {
        char letter;
        bool drains;
        int level_before, experience_before, max_before, hit_points_before;
        int level_after, experience_after;
    };
    // A wraith also takes a level and sets experience just past the threshold of the new one, 10
    // doubled for each level above the first, plus 1: level 4 gives 10 * 8 + 1 = 81, and level 1
    // gives 11. At level 1 there is no lower level, so experience drops to 0. The vampire leaves
    // both alone.
    for (case_row c : {case_row{'V', false, 3, 30, 20, 20, 3, 30}, case_row{'V', true, 3, 30, 20, 20, 3, 30},
                       case_row{'V', true, 3, 30, 20, 2, 3, 30}, case_row{'W', false, 5, 100, 30, 30, 5, 100},
                       case_row{'W', true, 5, 100, 30, 30, 4, 81}, case_row{'W', true, 1, 5, 30, 30, 1, 0},
                       case_row{'W', true, 2, 15, 30, 30, 1, 11}, case_row{'W', true, 20, 3000000, 100, 90, 19, 2621441}}) {
        SCOPED_TRACE(::testing::Message() << c.letter << " drains " << c.drains << " level " << c.level_before);
        stats().level = static_cast<int8_t>(c.level_before);
        stats().experience = c.experience_before;
        stats().max_hit_points = static_cast<int8_t>(c.max_before);
        stats().hit_points = static_cast<int16_t>(c.hit_points_before);
        entity* drainer = neighbour(c.letter);
        int chance = c.letter == 'V' ? 30 : 15;
        seed_where([&] { return (rnd(100) < chance) == c.drains; });
        draw_predictor next(game.rng_seed);
        // Skips the percent draw that decided whether to drain, so the next one is the size of the
        // loss: 1 to 5 for a vampire, 1 to 10 for a wraith.
        next.next(100);
        int loss = c.drains ? next.next(c.letter == 'V' ? 5 : 10) + 1 : 0;
        ASSERT_EQ(special(drainer), std::nullopt);
        EXPECT_EQ(stats().level, c.level_after);
        EXPECT_EQ(stats().experience, c.experience_after);
        EXPECT_EQ(stats().max_hit_points, c.max_before - loss);
        // Current hit points stop at 1, so a drain does not kill through them. The player dies
        // only when the maximum or the experience runs out.
        EXPECT_EQ(stats().hit_points, std::max(1, c.hit_points_before - loss));
        EXPECT_EQ(message_line(), c.drains ? "You suddenly feel weaker" : "");
    }
}

TEST_F(special_attacks_test, a_drain_past_the_last_hit_point_or_experience_kills) {
    struct case_row {
        char letter;
        int experience, max_hit_points;
    };
    // The first row dies for having no experience left to lose. The others die because even the
    // smallest loss, 1, takes a maximum of 1 to 0, or starts from one already below it.
    for (case_row c : {case_row{'W', 0, 50}, case_row{'V', 10, 1}, case_row{'W', 10, 1}, case_row{'V', 10, -120}}) {
        SCOPED_TRACE(::testing::Message() << c.letter << " experience " << c.experience << " max " << c.max_hit_points);
        stats().experience = c.experience;
        stats().level = 2;
        stats().max_hit_points = static_cast<int8_t>(c.max_hit_points);
        stats().hit_points = 1;
        entity* drainer = neighbour(c.letter);
        int chance = c.letter == 'V' ? 30 : 15;
        seed_where([&] { return rnd(100) < chance; });
        EXPECT_EQ(special(drainer), 0);
        const char* killer = c.letter == 'V' ? "vampire" : "wraith";
        // The killer's name must stand alone between two bars, with only spaces around it, so the
        // same word elsewhere on the screen does not count.
        EXPECT_TRUE(std::regex_search(terminal.screen(), std::regex(std::string("\\|\\s+") + killer + "\\s+\\|")))
            << terminal.screen();
        // The numbers are brought back into range even though the game is over.
        EXPECT_GE(stats().max_hit_points, 1);
        EXPECT_GE(stats().experience, 0);
        EXPECT_GE(stats().level, 1);
    }
}

TEST_F(special_attacks_test, other_kinds_do_nothing_more) {
    // These eighteen letters and the eight in the cancelled test make up the alphabet. A kind that
    // gains an effect must move from this list to the other.
    for (char letter : std::string("BCDGHIJKMOPQSTUXYZ")) {
        entity* monster = neighbour(letter);
        game.rng_seed = 11;
        int result = 1;
        special(monster, &result);
        EXPECT_EQ(result, 0) << letter;
        EXPECT_EQ(game.rng_seed, 11) << letter;
        EXPECT_EQ(message_line(), "") << letter;
    }
}

TEST_F(special_attacks_test, magic_items_are_what_a_nymph_wants) {
    struct case_row {
        char item_class;
        int kind, hit_bonus, damage_bonus, armour_class;
        bool magic;
    };
    // Potions, scrolls, sticks, rings and amulets count whatever their numbers. A weapon needs a
    // bonus other than zero, and a negative one will do. Armour is compared with the usual class
    // of its kind: 8 is plain for leather but magic for studded leather.
    for (case_row c : {case_row{POTION, 0, 0, 0, 11, true}, case_row{SCROLL, 0, 0, 0, 11, true},
                       case_row{STICK, 0, 0, 0, 3, true}, case_row{RING, 0, 0, 0, 1, true},
                       case_row{AMULET, 0, 0, 0, 11, true}, case_row{FOOD, 0, 0, 0, 11, false},
                       case_row{GOLD, 0, 0, 0, 50, false}, case_row{WEAPON, W_MACE, 0, 0, 11, false},
                       case_row{WEAPON, W_MACE, 1, 0, 11, true}, case_row{WEAPON, W_DAGGER, 0, -1, 11, true},
                       case_row{ARMOUR, A_LEATHER, 0, 0, 8, false}, case_row{ARMOUR, A_PLATE_MAIL, 0, 0, 3, false},
                       case_row{ARMOUR, A_SPLINT_MAIL, 0, 0, 4, false}, case_row{ARMOUR, A_SCALE_MAIL, 0, 0, 5, true},
                       case_row{ARMOUR, A_STUDDED_LEATHER, 0, 0, 8, true}}) {
        entity* item = make_item(c.item_class, c.kind);
        item->item.hit_bonus = static_cast<int8_t>(c.hit_bonus);
        item->item.damage_bonus = static_cast<int8_t>(c.damage_bonus);
        item->item.ac_or_charges = static_cast<int16_t>(c.armour_class);
        EXPECT_EQ(is_magic_item(item), c.magic) << c.item_class << " kind " << c.kind;
        discard_entity(item);
    }
}

}  // namespace
