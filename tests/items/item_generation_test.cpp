/*
 * Checks how a new game deals out its disguises, kind tables and starting pack, and how single
 * items are made afterwards. Most tests set a seed and repeat the expected draws with a
 * draw_predictor; where the final states are compared, one draw too many or too few fails even if
 * the item looks right. Other tests bend the probability tables so that one row must come up, then
 * make many items and check their ranges. Items made through the fixture are discarded when the
 * test ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "display/message_line.h"
#include "items/item_generation.h"
#include "items/pack.h"
#include "items/item_test_support.h"
#include "support/game_fixture.h"

namespace {

class item_generation_test : public game_fixture {
protected:
    // The order is part of what is tested: the player's draws for stomach and arrows come first,
    // then those for the titles and the other tables. The seed therefore has to be set before both
    // calls.
    void start_tables(int32_t seed) {
        game.rng_seed = seed;
        init_player();
        init_item_tables();
    }

    // Tables that can only give one row: every total before it is 0.
    template <std::size_t N>
    static void allow_only(std::array<kind_info, N>& table, int row) {
        // A pick takes the first total above a draw of 0 to 99. Rows before the wanted one hold 0,
        // which no draw is below; the wanted row and those after it hold 100, so the wanted one is
        // met first. For row 2 of four the totals are 0, 0, 100, 100.
        for (std::size_t i = 0; i < N; ++i) table[i].probability = static_cast<int8_t>(static_cast<int>(i) < row ? 0 : 100);
    }

    // Items from make() are in no pack or level list, so they are kept here to be discarded at the
    // end.
    std::vector<entity*> made;
    entity* make() {
        made.push_back(new_item());
        return made.back();
    }
    void TearDown() override {
        // The items go back before the base fixture is torn down.
        for (entity* e : made) discard_entity(e);
        game_fixture::TearDown();
    }
};

// What the seed decides at the start of a game, held as copies: it has to survive the reset
// between two games, and the comparison is by text instead of by address.
struct disguises {
    std::vector<std::string> titles;
    std::vector<std::string> colours, stones, materials, types;
    int32_t stomach;
    int arrows;
    bool operator==(const disguises&) const = default;
};

disguises current_disguises() {
    disguises d;
    for (auto& t : game.scroll_titles) d.titles.push_back(t);
    for (auto* c : game.potion_colours) d.colours.push_back(c);
    for (auto* s : game.ring_stones) d.stones.push_back(s);
    for (auto* m : game.stick_materials) d.materials.push_back(m);
    for (auto* t : game.stick_types) d.types.push_back(t);
    d.stomach = game.stomach_turns;
    // Index 4 is the arrows, so start_tables must have filled the pack before this is called.
    d.arrows = pack_item(4)->item.quantity;
    return d;
}

TEST_F(item_generation_test, first_draws_follow_the_start_up_order) {
    const int32_t seed = 4242;
    draw_predictor draws(seed);
    int stomach = 1170 + draws.next(260);
    // The value is thrown away but the draw has to be made, or the later ones would all be off by
    // one.
    draws.next(8);  // the arrows' group quantity, replaced at once
    int arrows = draws.next(15) + 25;
    int words = draws.next(4) + 2;
    // Only the first syllable is looked at, so the count does not matter, but its draw comes
    // before the syllable's.
    draws.next(3);  // syllables of the first word
    const char* first_syllable = title_syllables[draws.next(TITLE_SYLLABLE_COUNT)];

    start_tables(seed);

    EXPECT_EQ(game.stomach_turns, stomach);
    EXPECT_EQ(pack_item(4)->item.quantity, arrows);
    std::string title = game.scroll_titles[0];
    // A search that may start only at position 0 finds the text there or not at all, so this asks
    // whether the title begins with the syllable.
    EXPECT_EQ(title.rfind(first_syllable, 0), 0u) << title;
    // A space follows each word and the last one is removed, so three words leave two spaces.
    EXPECT_EQ(std::count(title.begin(), title.end(), ' '), words - 1) << title;
}

// Titles rebuilt by hand from the draws: a syllable that would pass 40
// characters is dropped with the rest of its word, but the word's space stays.
std::vector<std::string> predicted_titles(draw_predictor& draws) {
    std::vector<std::string> titles;
    for (int kind = 0; kind < SCROLL_KIND_COUNT; ++kind) {
        std::string title;
        // Two to five words of one to three syllables each.
        for (int words = draws.next(4) + 2; words > 0; --words) {
            for (int syllables = draws.next(3) + 1; syllables > 0; --syllables) {
                std::string syllable = title_syllables[draws.next(TITLE_SYLLABLE_COUNT)];
                // The syllable has been drawn by now, so a dropped one still costs a draw. At 38
                // characters a syllable of three is dropped, as it would make 41, while a later
                // word may still fit one of two.
                if (title.size() + syllable.size() > 40) break;
                title += syllable;
            }
            // The space is added without a look at the length, so a word that lost its first
            // syllable still leaves one.
            title += ' ';
        }
        // Takes off one space only; a second one, left by an empty last word, stays.
        title.pop_back();
        titles.push_back(title);
    }
    return titles;
}

TEST_F(item_generation_test, scroll_titles_stop_words_that_would_pass_forty_characters) {
    // These two show that the seeds really reached the edge cases; without them the loop could
    // pass on short titles alone.
    bool saw_full_title = false;
    bool saw_empty_word = false;
    for (int32_t seed = 1; seed <= 400; ++seed) {
        draw_predictor draws(seed);
        // The three draws made for the player before the titles: the stomach, the arrows' group
        // quantity and their final number.
        draws.next(260);
        draws.next(8);
        draws.next(15);
        std::vector<std::string> expected = predicted_titles(draws);
        // The fixture resets once for the whole test, so what the previous seed left has to be
        // cleared here.
        reset_game_state();
        start_tables(seed);
        for (int kind = 0; kind < SCROLL_KIND_COUNT; ++kind) {
            ASSERT_EQ(game.scroll_titles[kind], expected[kind]) << "seed " << seed << " kind " << kind;
            saw_full_title |= expected[kind].size() >= 38;
            // An empty last word leaves its space behind the title.
            saw_empty_word |= expected[kind].back() == ' ';
        }
    }
    EXPECT_TRUE(saw_full_title);
    EXPECT_TRUE(saw_empty_word);
}

TEST_F(item_generation_test, same_dungeon_number_gives_the_same_disguises) {
    start_tables(977);
    disguises first = current_disguises();
    reset_game_state();
    start_tables(977);
    EXPECT_EQ(current_disguises(), first);
    reset_game_state();
    start_tables(978);
    EXPECT_NE(current_disguises().titles, first.titles);
}

TEST_F(item_generation_test, disguises_never_repeat_within_a_game) {
    for (int32_t seed = 1; seed <= 40; ++seed) {
        reset_game_state();
        start_tables(seed * 7919);
        // The sets hold addresses, and a disguise is a pointer into its name table. A set is
        // therefore as large as the number of kinds only if no two kinds share an entry.
        std::set<const char*> colours(game.potion_colours.begin(), game.potion_colours.end());
        std::set<const char*> stones(game.ring_stones.begin(), game.ring_stones.end());
        std::set<const char*> materials(game.stick_materials.begin(), game.stick_materials.end());
        EXPECT_EQ(colours.size(), std::size_t{POTION_KIND_COUNT});
        EXPECT_EQ(stones.size(), std::size_t{RING_KIND_COUNT});
        EXPECT_EQ(materials.size(), std::size_t{STICK_KIND_COUNT});
        for (int kind = 0; kind < STICK_KIND_COUNT; ++kind) {
            const char* m = game.stick_materials[kind];
            bool wood = std::find(wood_names.begin(), wood_names.end(), m) != wood_names.end();
            bool metal = std::find(metal_names.begin(), metal_names.end(), m) != metal_names.end();
            // The material must come from exactly one of the two lists, and that list settles the
            // type: wood makes a staff, metal a wand.
            EXPECT_TRUE(wood != metal);
            EXPECT_STREQ(game.stick_types[kind], wood ? "staff" : "wand");
        }
        for (auto& title : game.scroll_titles) {
            std::size_t length = std::strlen(title);
            EXPECT_GE(length, 1u);
            EXPECT_LE(length, std::size_t{MAX_TITLE_LENGTH});
        }
    }
}

TEST_F(item_generation_test, kind_tables_hold_running_totals_and_stone_worths) {
    start_tables(31);
    // Running totals: 27 and then 57 give the second class a share of 30. Each table has to end at
    // 100, or a high draw would find no row.
    EXPECT_EQ(game.thing_kinds[0].probability, 27);
    EXPECT_EQ(game.thing_kinds[1].probability, 57);
    EXPECT_EQ(game.thing_kinds[6].probability, 100);
    EXPECT_EQ(game.scroll_kinds[1].probability, 13);
    EXPECT_EQ(game.scroll_kinds.back().probability, 100);
    EXPECT_EQ(game.potion_kinds.back().probability, 100);
    EXPECT_EQ(game.ring_kinds.back().probability, 100);
    EXPECT_EQ(game.stick_kinds.back().probability, 100);
    for (int kind = 0; kind < RING_KIND_COUNT; ++kind) {
        auto stone = std::find_if(stone_table.begin(), stone_table.end(),
                                  [&](const stone_info& s) { return s.name == game.ring_stones[kind]; });
        ASSERT_NE(stone, stone_table.end());
        // The price of a ring depends on its stone too, so it changes from game to game while the
        // default table stays as it is.
        EXPECT_EQ(game.ring_kinds[kind].worth, ring_kind_defaults[kind].worth + stone->worth);
    }
}

TEST_F(item_generation_test, starting_pack_is_lettered_in_its_fixed_order) {
    start_tables(5);
    ASSERT_EQ(pack_size(), 5);
    EXPECT_EQ(game.pack_count, 5);
    EXPECT_EQ(pack_item(0)->item.item_class, FOOD);
    // The same record, not a copy: what is worn or wielded also stays in the pack.
    EXPECT_EQ(pack_item(1), game.worn_armour);
    EXPECT_EQ(pack_item(1)->item.ac_or_charges, 6);
    // The food and the armour are bare records: no damage text at all.
    for (int index : {0, 1}) {
        EXPECT_STREQ(pack_item(index)->item.wield_damage, "") << index;
        EXPECT_STREQ(pack_item(index)->item.thrown_damage, "") << index;
    }
    EXPECT_EQ(pack_item(2), game.wielded_weapon);
    EXPECT_EQ(pack_item(2)->item.kind, W_MACE);
    EXPECT_EQ(pack_item(3)->item.kind, W_SHORT_BOW);
    entity* arrows = pack_item(4);
    EXPECT_EQ(arrows->item.kind, W_ARROW);
    // The arrows take group 2 and leave the counter at 3 for the next group; 0 is kept for items
    // without one.
    EXPECT_EQ(arrows->item.missile_group, 2);
    EXPECT_EQ(arrows->item.flags, IT_MISSILE | IT_GROUPED | IT_KNOWN);
    EXPECT_EQ(arrows->item.fired_by, W_SHORT_BOW);
    EXPECT_EQ(game.next_group, 3);
    EXPECT_EQ(game.player.creature.stats.strength, 16);
    EXPECT_EQ(game.player.creature.stats.max_hit_points, 12);
}

TEST_F(item_generation_test, pick_one_takes_the_first_total_above_the_draw) {
    // A draw equal to a total belongs to the next row: 29 gives row 0, 30 gives row 1 and 60 gives
    // row 2.
    const kind_info table[3] = {{"low", 30, 0}, {"mid", 60, 0}, {"high", 100, 0}};
    for (int32_t seed = 0; seed < 50; ++seed) {
        draw_predictor draws(seed);
        int r = draws.next(100);
        game.rng_seed = seed;
        EXPECT_EQ(pick_one(table, 3), r < 30 ? 0 : r < 60 ? 1 : 2);
    }
}

TEST_F(item_generation_test, pick_one_on_a_short_table_answers_row_zero_and_tells_a_wizard) {
    // With totals of 0 no draw finds a row, so the answer falls back to row 0. An ordinary player
    // is told nothing.
    const kind_info table[2] = {{"first", 0, 0}, {"second", 0, 0}};
    game.rng_seed = 1;
    EXPECT_EQ(pick_one(table, 2), 0);
    EXPECT_EQ(message_line(), "");

    game.wizard_mode = true;
    // Starts at a value that is no row, so the 0 below must have come from the call.
    int answer = -1;
    // The two spaces pass the earlier messages, which leaves the report on the last row on the
    // line.
    run_with_keys("  ", [&] { answer = pick_one(table, 2); });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(message_line(), "Second: 0%");
}

TEST_F(item_generation_test, four_levels_without_food_make_food_without_a_class_draw) {
    game.levels_without_food = 4;
    game.rng_seed = 99;
    draw_predictor draws(99);
    // The first draw already picks the kind of food, and one in ten is fruit. A class draw before
    // it would break this forecast and the state check.
    bool fruit = draws.next(10) == 0;
    entity* item = make();
    EXPECT_EQ(item->item.item_class, FOOD);
    EXPECT_EQ(item->item.kind, fruit ? F_FRUIT : F_RATION);
    EXPECT_EQ(static_cast<uint32_t>(game.rng_seed), draws.state);
    EXPECT_EQ(game.levels_without_food, 0);
    // 11 and "0d0" are what new_item gives an item whose kind sets nothing else; the food of the
    // starting pack has no damage text.
    EXPECT_EQ(item->item.ac_or_charges, 11);
    EXPECT_STREQ(item->item.wield_damage, "0d0");
}

TEST_F(item_generation_test, only_one_genocide_scroll_is_made) {
    allow_only(game.thing_kinds, THING_SCROLL);
    allow_only(game.scroll_kinds, S_GENOCIDE);
    EXPECT_EQ(make()->item.kind, S_GENOCIDE);
    EXPECT_TRUE(game.genocide_scroll_made);
    // The tables still allow nothing but genocide, so the change to identify comes from the flag
    // set by the first scroll.
    EXPECT_EQ(make()->item.kind, S_IDENTIFY);
    EXPECT_EQ(make()->item.kind, S_IDENTIFY);
}

TEST_F(item_generation_test, bonus_rings_are_never_plus_zero) {
    allow_only(game.thing_kinds, THING_RING);
    for (int kind : {int{R_PROTECTION}, int{R_ADD_STRENGTH}, int{R_DEXTERITY}, int{R_INCREASE_DAMAGE}}) {
        allow_only(game.ring_kinds, kind);
        std::set<int> seen;
        // Sixty rings of one kind give all three bonuses a chance to turn up, as the set below
        // requires.
        for (int i = 0; i < 60; ++i) {
            entity* ring = make();
            ASSERT_EQ(ring->item.kind, kind);
            int bonus = ring->item.ac_or_charges;
            seen.insert(bonus);
            // Compares two yes-or-no answers: a ring is cursed exactly when its bonus is -1.
            EXPECT_EQ(bonus == -1, (ring->item.flags & IT_CURSED) != 0) << kind;
        }
        EXPECT_EQ(seen, (std::set<int>{-1, 1, 2})) << kind;
    }
}

TEST_F(item_generation_test, aggravation_and_teleport_rings_are_cursed_and_others_keep_eleven) {
    allow_only(game.thing_kinds, THING_RING);
    allow_only(game.ring_kinds, R_AGGRAVATE_MONSTER);
    EXPECT_TRUE(make()->item.flags & IT_CURSED);
    allow_only(game.ring_kinds, R_TELEPORTATION);
    EXPECT_TRUE(make()->item.flags & IT_CURSED);
    allow_only(game.ring_kinds, R_SEARCHING);
    // A kind with neither a bonus nor a curse keeps the 11 it was made with.
    entity* ring = make();
    EXPECT_EQ(ring->item.flags, 0);
    EXPECT_EQ(ring->item.ac_or_charges, 11);
}

TEST_F(item_generation_test, new_weapons_carry_their_enchantments_and_groups) {
    allow_only(game.thing_kinds, THING_WEAPON);
    // Counts the uncursed weapons without a bonus. About 85 in 100 are expected, some 255 of 300,
    // so the limit of 200 at the end leaves room for chance.
    int plain = 0;
    for (int i = 0; i < 300; ++i) {
        entity* weapon = make();
        const item_view& v = weapon->item;
        ASSERT_GE(v.kind, 0);
        ASSERT_LT(v.kind, WEAPON_KIND_COUNT);
        const weapon_info& row = weapon_kinds[v.kind];
        EXPECT_STREQ(v.wield_damage, row.wield_damage);
        EXPECT_STREQ(v.thrown_damage, row.thrown_damage);
        EXPECT_EQ(v.fired_by, row.fired_by);
        EXPECT_EQ(v.damage_bonus, 0);
        if (v.flags & IT_CURSED) {
            EXPECT_GE(v.hit_bonus, -3);
            EXPECT_LE(v.hit_bonus, -1);
        } else {
            EXPECT_GE(v.hit_bonus, 0);
            EXPECT_LE(v.hit_bonus, 3);
            plain += v.hit_bonus == 0;
        }
        if (row.flags & IT_GROUPED) {
            EXPECT_GE(v.quantity, 8);
            EXPECT_LE(v.quantity, 15);
            // Weapons that come in numbers get a group of their own, counted from 2; the others
            // stay at 0.
            EXPECT_GT(v.missile_group, 1);
        } else {
            EXPECT_EQ(v.quantity, 1);
            EXPECT_EQ(v.missile_group, 0);
        }
    }
    EXPECT_GT(plain, 200);
}

// The draws of one new weapon, armour or stick, stepped by hand in the order
// they are made; the generator must end where the hand-stepped one does.
TEST_F(item_generation_test, new_items_draw_their_parts_in_order) {
    // Only the class table is bent below, so the stick kinds need their real running totals from
    // here.
    start_tables(3);
    for (int32_t seed = 1; seed <= 300; ++seed) {
        for (int row : {int{THING_WEAPON}, int{THING_ARMOUR}, int{THING_STICK}}) {
            allow_only(game.thing_kinds, row);
            int32_t groups_before = game.next_group;
            draw_predictor draws(seed);
            // The table leaves one possible class, but the draw is still made.
            draws.next(100);  // the class
            int kind = 0, quantity = 1, bonus = 0, ac = 11;
            bool cursed = false;
            if (row == THING_WEAPON) {
                // Weapon kinds are equally likely and need no table. The quantity is drawn before
                // the enchantment, and only for grouped kinds.
                kind = draws.next(10);
                if (weapon_kinds[kind].flags & IT_GROUPED) quantity = draws.next(8) + 8;
                int r = draws.next(100);
                // A draw of 0 to 9 gives a cursed -1 to -3, 10 to 14 gives +1 to +3, and from 15
                // up there is no further draw.
                if (r < 10) {
                    cursed = true;
                    bonus = -(draws.next(3) + 1);
                } else if (r < 15) {
                    bonus = draws.next(3) + 1;
                }
            } else if (row == THING_ARMOUR) {
                int r = draws.next(100);
                while (armour_kinds[kind].chance_total <= r) ++kind;
                ac = armour_kinds[kind].armour_class;
                r = draws.next(100);
                // For armour a curse raises the number and a good enchantment lowers it: with a
                // base of 5, a cursed suit has 6 to 8 and a better one 4 to 2.
                if (r < 20) {
                    cursed = true;
                    ac += draws.next(3) + 1;
                } else if (r < 28) {
                    ac -= draws.next(3) + 1;
                }
            } else {
                int r = draws.next(100);
                while (game.stick_kinds[kind].probability <= r) ++kind;
                ac = draws.next(5) + 3;
                // Light draws twice: the 3 to 7 charges drawn for all sticks are replaced by 10 to
                // 19, but the first draw still counts.
                if (kind == WS_LIGHT) ac = draws.next(10) + 10;
            }
            game.rng_seed = seed;
            entity* item = make();
            const item_view& v = item->item;
            ASSERT_EQ(v.kind, kind) << "seed " << seed << " row " << row;
            EXPECT_EQ(v.quantity, quantity) << "seed " << seed;
            // Striking has a fixed hit bonus of 100; other sticks keep 0.
            EXPECT_EQ(v.hit_bonus, row == THING_STICK && kind == WS_STRIKING ? 100 : bonus) << "seed " << seed;
            EXPECT_EQ(v.ac_or_charges, ac) << "seed " << seed;
            EXPECT_EQ((v.flags & IT_CURSED) != 0, cursed) << "seed " << seed;
            // A grouped weapon has at least 8 pieces, so a quantity above 1 is enough to tell that
            // a group number was used.
            EXPECT_EQ(game.next_group, groups_before + (quantity > 1 ? 1 : 0));
            // Equal states show that the item used exactly the draws stepped above.
            EXPECT_EQ(static_cast<uint32_t>(game.rng_seed), draws.state) << "seed " << seed << " row " << row;
        }
    }
}

TEST_F(item_generation_test, new_armour_stays_within_three_of_its_base_class) {
    allow_only(game.thing_kinds, THING_ARMOUR);
    for (int i = 0; i < 200; ++i) {
        entity* armour = make();
        int base = armour_kinds[armour->item.kind].armour_class;
        int ac = armour->item.ac_or_charges;
        if (armour->item.flags & IT_CURSED) {
            // Strictly above: a curse adds at least 1, so a cursed suit cannot equal its base.
            EXPECT_GT(ac, base);
            EXPECT_LE(ac, base + 3);
        } else {
            EXPECT_LE(ac, base);
            EXPECT_GE(ac, base - 3);
        }
    }
}

TEST_F(item_generation_test, sticks_get_damage_and_charges_by_kind_and_type) {
    start_tables(12);
    struct stick_case {
        int kind;
        int low, high;
    };
    for (stick_case c : {stick_case{WS_LIGHT, 10, 19}, stick_case{WS_FIRE, 3, 7}, stick_case{WS_STRIKING, 3, 7}}) {
        for (int i = 0; i < 40; ++i) {
            // A local record that init_stick fills in directly, so it is not among the items to
            // discard.
            entity stick{};
            stick.item.item_class = STICK;
            stick.item.kind = static_cast<int8_t>(c.kind);
            init_stick(&stick);
            EXPECT_GE(stick.item.ac_or_charges, c.low);
            EXPECT_LE(stick.item.ac_or_charges, c.high);
            // Whether a kind is a staff or a wand depends on the seed, so the expected damage
            // follows the dealt type. Striking has its own damage either way.
            bool staff = std::strcmp(game.stick_types[c.kind], "staff") == 0;
            if (c.kind == WS_STRIKING) {
                EXPECT_STREQ(stick.item.wield_damage, "1d8");
                EXPECT_EQ(stick.item.hit_bonus, 100);
                EXPECT_EQ(stick.item.damage_bonus, 3);
            } else {
                EXPECT_STREQ(stick.item.wield_damage, staff ? "2d3" : "1d1");
            }
            EXPECT_STREQ(stick.item.thrown_damage, "1d1");
        }
    }
}

TEST_F(item_generation_test, odd_kinds_never_index_past_the_tables) {
    entity weapon{};
    weapon.item.item_class = WEAPON;
    // A kind past the end of the weapon table must leave usable defaults: no damage, a single
    // piece and no launcher.
    init_weapon(&weapon, 57);
    EXPECT_STREQ(weapon.item.wield_damage, "0d0");
    EXPECT_EQ(weapon.item.quantity, 1);
    EXPECT_EQ(weapon.item.fired_by, NOT_FIRED);
    entity stick{};
    stick.item.item_class = STICK;
    // A negative kind would read before the start of the tables; the stick has to get a wand's
    // damage instead.
    stick.item.kind = -3;
    init_stick(&stick);
    EXPECT_STREQ(stick.item.wield_damage, "1d1");
}

}  // namespace
