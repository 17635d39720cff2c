// The last steps of a level build replayed draw by draw: the stairs, the
// traps and the player follow the items; and the treasure room of the
// smallest interior.
#include <gtest/gtest.h>

#include <vector>

#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/random.h"
#include "dungeon/hand_map.h"
#include "dungeon/level_builder.h"
#include "dungeon/level_map.h"
#include "dungeon/passages.h"
#include "dungeon/rooms.h"
#include "support/game_fixture.h"

namespace {

// Predicts the end of a level build from its seed and checks `build_level` against the prediction.
// The first test runs the earlier generators itself, lets `replay_tail` draw the stairs, traps and
// player on that map, then restores the item counters and the seed and builds the level for real.
// Both runs must start from the same state, or their draws part ways. The second test calls
// `make_treasure_room` alone and checks the range of its results over 60 seeds.
struct trap_spot {
    map_pos at;
    int kind;
    bool operator==(const trap_spot&) const = default;
};

struct level_tail {
    map_pos stairs;
    std::vector<trap_spot> traps;
    map_pos player;
};

// The counters that item generation moves, so that two builds start alike.
struct item_counters {
    int32_t levels_without_food;
    bool genocide_scroll_made;
    int32_t next_group;
};

item_counters save_counters() { return {game.levels_without_food, game.genocide_scroll_made, game.next_group}; }

// Has to run between the replay and the real build: `place_items` has moved these counters by
// then, and other starting values could change what the second run draws.
void restore_counters(const item_counters& c) {
    game.levels_without_food = c.levels_without_food;
    game.genocide_scroll_made = c.genocide_scroll_made;
    game.next_group = c.next_group;
}

map_pos replay_spot() {
    int index;
    do {
        index = rnd(MAX_ROOMS);
    } while (game.room_table[index].flags & RM_ABSENT);
    const room& r = game.room_table[index];
    map_pos spot;
    // The column is drawn before the row, and walls are left out: a room at column 10 with width 4
    // gives 11 or 12.
    spot.x = static_cast<int8_t>(r.location.x + 1 + rnd(r.size.x - 2));
    spot.y = static_cast<int8_t>(r.location.y + 1 + rnd(r.size.y - 2));
    return spot;
}

bool known(map_pos p) { return game.map_flags[p.x][p.y] & PLACE_KNOWN; }

level_tail replay_tail(int depth) {
    level_tail tail;
    do {
        tail.stairs = replay_spot();
    } while (map_char(tail.stairs) != '.');
    // The mark matters to the later loops, which accept only '.' and so cannot choose the stairs
    // again.
    map_char(tail.stairs) = '%';
    if (rnd(10) < depth) {
        // Depth 9 gives 1 or 2 traps, depth 14 gives 1 to 3 and depth 40 gives 1 to 10. The limit
        // of 10 first cuts in at depth 44, where the draw can reach 11.
        int count = rnd(depth / 4) + 1;
        if (count > 10) count = 10;
        for (int i = 0; i < count; ++i) {
            map_pos spot;
            do {
                spot = replay_spot();
            } while (map_char(spot) != '.' || !known(spot));
            int kind = rnd(6);
            map_flag(spot) = static_cast<uint8_t>((map_flag(spot) & 0xe8) | kind);
            tail.traps.push_back({spot, kind});
        }
    }
    do {
        tail.player = replay_spot();
    } while (map_char(tail.player) != '.' || !known(tail.player) || monster_on(tail.player) != nullptr);
    return tail;
}

// Walks the expected list and not the map, so the result keeps the order of the draws. A square
// without a hidden trap drops out and makes the two lists differ.
std::vector<trap_spot> traps_on_level(const std::vector<trap_spot>& order) {
    std::vector<trap_spot> found;
    for (const trap_spot& t : order)
        if (map_char(t.at) == '.' && !known(t.at)) found.push_back({t.at, map_flag(t.at) & PLACE_TRAP_KIND});
    return found;
}

class level_draws_test : public game_fixture {};

TEST_F(level_draws_test, stairs_traps_and_player_follow_the_items_draw_by_draw) {
    start_new_game(3);
    int levels_with_traps = 0;
    for (int depth : {2, 9, 14, 40}) {
        for (int seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << " seed " << seed);
            game.depth = depth;
            game.max_depth = depth;
            item_counters counters = save_counters();

            // By hand: the generators of the earlier steps, then the tail.
            free_level_lists();
            lay_out_map({}, {});
            game.rng_seed = seed;
            make_rooms();
            make_passages();
            ++game.levels_without_food;
            place_items();
            level_tail expected = replay_tail(depth);

            restore_counters(counters);
            game.rng_seed = seed;
            run_with_keys(std::string(8, ' '), build_level);
            EXPECT_EQ(map_char(expected.stairs), '%');
            EXPECT_EQ(traps_on_level(expected.traps), expected.traps);
            EXPECT_EQ(game.player.creature.location, expected.player);
            levels_with_traps += !expected.traps.empty();
        }
    }
    // Depths 14 and 40 pass `rnd(10) < depth` on any draw, so they alone give 80 levels with
    // traps; the check keeps the comparison from passing on empty lists.
    EXPECT_GT(levels_with_traps, 40);
}

TEST_F(level_draws_test, smallest_treasure_room_holds_two_or_three_items_and_at_most_four_guards) {
    start_new_game(3);
    bool saw_two = false, saw_three = false, saw_four_guards = false;
    for (int seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        free_level_lists();
        // The interior is 2 by 2, columns 11 and 12 and rows 4 and 5. Four guards fill it
        // completely, so some of them stand on items.
        lay_out_map({"", "", "", "          ----", "          |..|", "          |..|", "          ----"},
                    {{10, 3, 4, 4}});
        game.depth = 6;
        game.rng_seed = seed;
        make_treasure_room();
        EXPECT_EQ(game.depth, 6);
        int items = 0;
        for (entity* item = game.level_items; item != nullptr; item = item->next) {
            ++items;
            EXPECT_EQ(map_char(item->item.location), item->item.item_class);
        }
        EXPECT_GE(items, 2);
        EXPECT_LE(items, 3);
        saw_two |= items == 2;
        saw_three |= items == 3;
        int guards = 0;
        for (entity* monster = game.level_monsters; monster != nullptr; monster = monster->next) {
            ++guards;
            EXPECT_TRUE(monster->creature.flags & CR_HOSTILE);
            // `monster_at` holds one pointer for each square, so two guards on the same square
            // would fail here for one of them.
            EXPECT_EQ(monster_on(monster->creature.location), monster);
        }
        EXPECT_GE(guards, 1);
        EXPECT_LE(guards, 4);
        saw_four_guards |= guards == 4;
    }
    EXPECT_TRUE(saw_two);
    EXPECT_TRUE(saw_three);
    EXPECT_TRUE(saw_four_guards);
}

}  // namespace
