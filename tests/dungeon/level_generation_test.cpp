// Invariants of built levels over many dungeon numbers and depths.
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <utility>

#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/random.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "dungeon/level_builder.h"
#include "dungeon/level_map.h"
#include "dungeon/rooms.h"
#include "dungeon/view.h"
#include "support/game_fixture.h"

namespace {

// Builds levels from many random seeds at several depths and checks rules that hold whatever the
// layout: rooms keep to their cells, all real rooms connect, doors belong to passages, and traps,
// gold and monsters stay within their ranges. Most tests go through build, which seeds the
// generator, sets the depth and runs the level builder; they then read the result back from the
// global game state. The same seed repeats the same draws, so a failing level can be built again
// from its seed and depth. The remaining tests start a whole game from one set number or call
// make_rooms directly.
constexpr int SEEDS = 150;

// The level lives in the global game state, so each build replaces the one before it, and anything
// read from the old level must be read afresh.
class level_generation_test : public game_fixture {
protected:
    // A level may greet the player with messages (a gaze on arrival); the
    // spaces answer their "--More--".
    void build(int seed, int depth) {
        // An empty message wipes the line first, so text found after the build comes from this
        // build and not from the level before.
        show_message("");
        // The seed is set just before the builder runs, so the builder's first draw is the first
        // draw of this seed. The test of missing rooms depends on that.
        game.rng_seed = seed;
        game.depth = depth;
        run_with_keys(std::string(8, ' '), build_level);
    }
};

// An absent room keeps its slot in the room table, but its location is a corridor square and its
// width is negative. Loops over the table must skip it before they look for floor or walls.
bool real(const room& r) { return !(r.flags & RM_ABSENT); }

// A hidden door shows the same character as the wall around it; the missing PLACE_KNOWN flag is
// what tells them apart.
bool hidden_door(int x, int y) {
    char ch = game.map_chars[x][y];
    return (ch == '-' || ch == '|') && !(game.map_flags[x][y] & PLACE_KNOWN);
}

// The hidden door is asked about first, because its wall character would fail the second test. A
// blank square counts as solid.
bool passable(int x, int y) {
    char ch = game.map_chars[x][y];
    return hidden_door(x, y) || (ch != ' ' && ch != '-' && ch != '|');
}

// Every square reachable from the spot, doors hidden or not counting as open.
std::set<std::pair<int, int>> reachable_from(map_pos start) {
    std::set<std::pair<int, int>> seen{{start.x, start.y}};
    std::deque<std::pair<int, int>> queue{{start.x, start.y}};
    // Only straight steps are tried. The game refuses a diagonal step out of a doorway, so a path
    // that needed one would not be a real connection.
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    while (!queue.empty()) {
        auto [x, y] = queue.front();
        queue.pop_front();
        for (auto& s : steps) {
            int nx = x + s[0], ny = y + s[1];
            // The bounds come before passable, which indexes the map arrays without checking.
            if (nx < 0 || nx >= MAP_COLS || ny < 0 || ny >= MAP_ROWS || !passable(nx, ny)) continue;
            // The insert reports true only for a new square, so each square is queued once and the
            // loop ends even where corridors run in circles.
            if (seen.insert({nx, ny}).second) queue.push_back({nx, ny});
        }
    }
    return seen;
}

// Walls take the outer ring, so one step right and down from the corner is floor. This holds for
// real rooms only, whose sides are at least 4. The sums are int, hence the casts to the narrower
// coordinates.
map_pos first_floor(const room& r) {
    return map_pos{static_cast<int8_t>(r.location.x + 1), static_cast<int8_t>(r.location.y + 1)};
}

// Each table slot is checked against the grid cell of the same index. Absent rooms have their own
// set of rules and leave the loop early, since the size checks further down would fail on their
// negative width.
TEST_F(level_generation_test, rooms_lie_inside_their_cells_and_missing_rooms_are_junctions) {
    map_pos cell = cell_size();
    for (int depth : {1, 5, 13, 26}) {
        for (int seed = 1; seed <= SEEDS; ++seed) {
            build(seed, depth);
            for (int i = 0; i < MAX_ROOMS; ++i) {
                const room& r = game.room_table[i];
                map_pos origin = cell_origin(i);
                SCOPED_TRACE(testing::Message() << "seed " << seed << " depth " << depth << " room " << i);
                if (!real(r)) {
                    EXPECT_GT(r.location.x, origin.x);
                    // The junction stays off both edge columns of its cell: a cell 26 wide that
                    // starts at column 26 would allow columns 27 to 50.
                    EXPECT_LT(r.location.x, origin.x + cell.x - 1);
                    EXPECT_GE(r.location.y, 1);
                    EXPECT_LE(r.location.y, screen_lines() - 2);
                    EXPECT_TRUE(game.map_flags[r.location.x][r.location.y] & PLACE_CORRIDOR);
                    // With a negative width, a loop from location.x up to location.x + size.x runs
                    // zero times.
                    EXPECT_LT(r.size.x, 0);
                    continue;
                }
                EXPECT_GE(r.location.x, origin.x);
                // Row 0 stays free of rooms even where a cell begins there. The explicit int is
                // needed because the two arguments differ in type.
                EXPECT_GE(r.location.y, std::max<int>(origin.y, 1));
                // Location plus size is one past the last wall, so it may equal the cell's end: a
                // room at column 26 with width 8 covers 26 to 33 and gives 34.
                EXPECT_LE(r.location.x + r.size.x, origin.x + cell.x);
                EXPECT_LE(r.location.y + r.size.y, origin.y + cell.y);
                // Four is two walls and two squares of floor, which keeps the corner used by
                // first_floor inside the room.
                EXPECT_GE(r.size.x, 4);
                EXPECT_GE(r.size.y, 4);
                // At least one column and one row of every cell stay outside its room.
                EXPECT_LE(r.size.x, cell.x - 1);
                EXPECT_LE(r.size.y, cell.y - 1);
            }
        }
    }
}

// One search from the first real room is enough. Its steps can be walked backwards, so two rooms
// that both connect to the first also connect to each other.
TEST_F(level_generation_test, every_real_room_is_reachable_from_every_other) {
    for (int depth : {1, 8, 20}) {
        for (int seed = 1; seed <= SEEDS; ++seed) {
            build(seed, depth);
            const room* first = nullptr;
            for (const room& r : game.room_table)
                if (real(r)) {
                    first = &r;
                    break;
                }
            // An ASSERT is used because the pointer is dereferenced on the next line.
            ASSERT_NE(first, nullptr);
            auto seen = reachable_from(first_floor(*first));
            for (const room& r : game.room_table)
                if (real(r)) {
                    map_pos floor = first_floor(r);
                    EXPECT_TRUE(seen.count({floor.x, floor.y})) << "seed " << seed << " depth " << depth;
                }
            EXPECT_EQ(message_line().find("connectivity"), std::string::npos);
        }
    }
}

TEST_F(level_generation_test, the_first_draw_of_a_level_decides_how_many_rooms_are_missing) {
    std::set<int> counts;
    for (int seed = 1; seed <= SEEDS; ++seed) {
        game.rng_seed = seed;
        // This takes the draw the builder will make first, a number from 0 to 3. The build then
        // sets the same seed again, so the builder gets the same value and must leave out that
        // many rooms.
        int expected = rnd(4);
        build(seed, 3);
        int missing = 0;
        for (const room& r : game.room_table) missing += !real(r);
        EXPECT_EQ(missing, expected) << "seed " << seed;
        counts.insert(missing);
    }
    // Every possible count has to turn up among the seeds; otherwise a builder stuck on a few
    // values could pass unnoticed.
    EXPECT_EQ(counts, (std::set<int>{0, 1, 2, 3}));
}

// Depths 1 and 11 are the two ends of the scale, where no room and every room is dark, so both can
// be checked without allowing for chance.
TEST_F(level_generation_test, level_one_rooms_are_lit_with_open_doors_and_deep_rooms_are_dark) {
    for (int seed = 1; seed <= SEEDS; ++seed) {
        build(seed, 1);
        for (const room& r : game.room_table) {
            if (!real(r)) continue;
            EXPECT_FALSE(r.flags & RM_DARK);
            for (int i = 0; i < r.exit_count; ++i) {
                // The exits of a room are the map squares of its doors, so each can be looked up
                // directly.
                map_pos door = r.exits[i];
                EXPECT_EQ(map_char(door), '+') << "seed " << seed;
                EXPECT_TRUE(map_flag(door) & PLACE_KNOWN);
            }
        }
        build(seed, 11);
        for (const room& r : game.room_table) {
            if (real(r)) {
                EXPECT_TRUE(r.flags & RM_DARK);
            }
        }
    }
}

TEST_F(level_generation_test, deep_levels_hide_some_doors_in_their_walls) {
    int hidden = 0;
    for (int seed = 1; seed <= SEEDS; ++seed) {
        build(seed, 15);
        for (const room& r : game.room_table)
            for (int i = 0; i < r.exit_count; ++i) {
                map_pos door = r.exits[i];
                if (map_char(door) == '+') continue;
                ++hidden;
                // The wall character depends on the side the door is in. A room at row 5 with
                // height 6 has '-' along rows 5 and 10 and '|' on the rows between.
                bool top_or_bottom = door.y == r.location.y || door.y == r.location.y + r.size.y - 1;
                EXPECT_EQ(map_char(door), top_or_bottom ? '-' : '|');
                EXPECT_FALSE(map_flag(door) & PLACE_KNOWN);
            }
    }
    // Without one hidden door among all the seeds, the checks in the loop would never have run.
    EXPECT_GT(hidden, 0);
}

TEST_F(level_generation_test, every_passage_and_door_square_carries_its_passage_number) {
    for (int depth : {1, 12}) {
        for (int seed = 1; seed <= SEEDS; ++seed) {
            build(seed, depth);
            // A multiset keeps duplicates, so a door listed by two passages, or twice by one,
            // counts as 2 and fails the check further down.
            std::multiset<std::pair<int, int>> listed;
            for (int p = 1; p < MAX_PASSAGES; ++p)
                for (int i = 0; i < game.passage_table[p].exit_count; ++i)
                    listed.insert({game.passage_table[p].exits[i].x, game.passage_table[p].exits[i].y});
            // Slot 0 stays empty because a passage number of 0 in a square's flags means that no
            // passage owns it.
            EXPECT_EQ(game.passage_table[0].exit_count, 0);
            for (int x = 0; x < MAP_COLS; ++x)
                for (int y = 0; y < MAP_ROWS; ++y)
                    if (game.map_flags[x][y] & PLACE_CORRIDOR) {
                        int number = game.map_flags[x][y] & PLACE_PASSAGE_NO;
                        EXPECT_GE(number, 1);
                        EXPECT_LE(number, 12);
                    }
            for (const room& r : game.room_table) {
                if (!real(r)) continue;
                for (int i = 0; i < r.exit_count; ++i) {
                    map_pos door = r.exits[i];
                    EXPECT_NE(map_flag(door) & PLACE_PASSAGE_NO, 0);
                    EXPECT_EQ(listed.count({door.x, door.y}), 1u) << "seed " << seed;
                }
                // Walls other than doors carry no number.
                for (int x = r.location.x; x < r.location.x + r.size.x; ++x) {
                    int top = r.location.y, bottom = r.location.y + r.size.y - 1;
                    for (int y : {top, bottom})
                        if (game.map_chars[x][y] == '-' && !hidden_door(x, y)) {
                            EXPECT_EQ(game.map_flags[x][y] & PLACE_PASSAGE_NO, 0);
                        }
                }
            }
        }
    }
}

TEST_F(level_generation_test, stairs_and_player_stand_on_free_floor) {
    for (int depth : {1, 13, 26, 30}) {
        for (int seed = 1; seed <= SEEDS; ++seed) {
            build(seed, depth);
            map_pos player = game.player.creature.location;
            EXPECT_EQ(map_char(player), '.');
            EXPECT_TRUE(map_flag(player) & PLACE_KNOWN);
            EXPECT_EQ(monster_on(player), nullptr);
            int stairs = 0;
            map_pos stairs_at{};
            for (int x = 0; x < MAP_COLS; ++x)
                for (int y = 0; y < MAP_ROWS; ++y)
                    if (game.map_chars[x][y] == '%') {
                        ++stairs;
                        stairs_at = map_pos{static_cast<int8_t>(x), static_cast<int8_t>(y)};
                    }
            // The later comparison with stairs_at only makes sense when exactly one staircase was
            // found, so any other count stops the test.
            ASSERT_EQ(stairs, 1) << "seed " << seed;
            // Nothing in the item list may share a square with the stairs or the player, since
            // either would cover it.
            for (entity* item = game.level_items; item != nullptr; item = item->next) {
                EXPECT_FALSE(item->item.location == stairs_at) << "seed " << seed;
                EXPECT_FALSE(item->item.location == player) << "seed " << seed;
            }
        }
    }
}

// Calls make_rooms alone, so that only the gold and monsters placed with the rooms are counted.
// The test must therefore clear the last round's level by itself.
TEST_F(level_generation_test, room_gold_and_first_monsters_follow_their_chances) {
    int gold_rooms = 0, gold_rooms_guarded = 0, plain_rooms = 0, plain_rooms_guarded = 0;
    for (int depth : {1, 7}) {
        int most = 0;
        game.depth = depth;
        game.max_depth = depth;
        for (int seed = 1; seed <= 300; ++seed) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << " seed " << seed);
            // The carried items hang from the monsters, so they are freed while the monsters still
            // exist. Once the monster list is gone, nothing would point to them.
            for (entity* m = game.level_monsters; m != nullptr; m = m->next) free_list(m->creature.carried);
            free_list(game.level_monsters);
            free_list(game.level_items);
            for (auto& column : game.map_chars) column.fill(' ');
            // These entries still point at the monsters just freed and must be emptied before new
            // ones are placed.
            for (auto& column : game.monster_at) column.fill(nullptr);
            game.rng_seed = seed;
            make_rooms();
            for (const room& r : game.room_table) {
                if (!real(r)) continue;
                const entity* guard = nullptr;
                // The search does not stop at the first match; any monster in the room will do as
                // its guard.
                for (entity* m = game.level_monsters; m != nullptr; m = m->next)
                    if (room_at(m->creature.location) == &r) guard = m;
                if (guard != nullptr) {
                    EXPECT_EQ(map_char(guard->creature.location), '.');
                    EXPECT_FALSE(r.gold_value > 0 && guard->creature.location == r.gold_pos);
                }
                if (r.gold_value > 0) {
                    EXPECT_GE(r.gold_value, 2);
                    // The range grows with the depth: 2 to 61 at depth 1 and 2 to 121 at depth 7.
                    EXPECT_LE(r.gold_value, 10 * depth + 51);
                    EXPECT_EQ(map_char(r.gold_pos), '*');
                    most = std::max(most, int{r.gold_value});
                    ++gold_rooms;
                    gold_rooms_guarded += guard != nullptr;
                } else {
                    ++plain_rooms;
                    plain_rooms_guarded += guard != nullptr;
                }
            }
        }
        // The amounts reach up to the top of the level's range.
        EXPECT_GT(most, 10 * depth + 40) << "depth " << depth;
    }
    // 80 percent of the rooms with gold have a monster, 25 of those without.
    EXPECT_NEAR(100.0 * gold_rooms_guarded / gold_rooms, 80, 5);
    // The rooms of both depths are pooled to steady the figure, and five points either way are
    // left to chance. Starting with 100.0 keeps the division from being cut to whole numbers.
    EXPECT_NEAR(100.0 * plain_rooms_guarded / plain_rooms, 25, 5);
}

// A hidden trap looks like floor, but real floor carries PLACE_KNOWN. Hidden doors show a wall
// character and are not counted.
int hidden_traps() {
    int traps = 0;
    for (int x = 0; x < MAP_COLS; ++x)
        for (int y = 0; y < MAP_ROWS; ++y)
            traps += game.map_chars[x][y] == '.' && !(game.map_flags[x][y] & PLACE_KNOWN);
    return traps;
}

TEST_F(level_generation_test, trap_counts_follow_the_depth) {
    struct depth_case {
        int depth, fewest, most;
    };
    // Each case gives a depth, then the fewest and the most traps. From depth 10 on there is at
    // least one, and depth 60 allows no more than 10.
    for (depth_case c : {depth_case{1, 0, 1}, {7, 0, 1}, {10, 1, 2}, {26, 1, 6}, {60, 1, 10}}) {
        std::set<int> seen;
        for (int seed = 1; seed <= SEEDS; ++seed) {
            // The build leaves trap_count alone when it lays no traps, so the -1 set in advance
            // must still be there for such a level, while three traps must give 3.
            game.trap_count = -1;
            build(seed, c.depth);
            int traps = hidden_traps();
            EXPECT_GE(traps, c.fewest) << "depth " << c.depth << " seed " << seed;
            EXPECT_LE(traps, c.most) << "depth " << c.depth << " seed " << seed;
            EXPECT_EQ(game.trap_count, traps == 0 ? -1 : traps);
            seen.insert(traps);
        }
        // The upper bound must be reached by some seed, which shows that it is not merely too
        // generous.
        EXPECT_TRUE(seen.count(c.most)) << "depth " << c.depth;
    }
}

TEST_F(level_generation_test, new_level_forgets_the_old_one_and_the_fungus_hold) {
    build(5, 4);
    game.player.creature.flags |= CR_HELD;
    // The marks go on one square, but the whole map is searched after the next build, so stray
    // ones elsewhere are caught too.
    game.map_flags[40][10] |= PLACE_DROPPED | PLACE_MAPPED;
    build(6, 4);
    EXPECT_FALSE(game.player.creature.flags & CR_HELD);
    for (int x = 0; x < MAP_COLS; ++x)
        for (int y = 0; y < MAP_ROWS; ++y) {
            uint8_t flags = game.map_flags[x][y];
            EXPECT_EQ(flags & (PLACE_DROPPED | PLACE_MAPPED), 0);
        }
    EXPECT_EQ(game.max_depth, 4);
}

TEST_F(level_generation_test, the_levels_items_lie_in_the_order_they_were_made) {
    // The rooms' gold comes first, room by room, then the items scattered
    // after them, in the order they were made; monsters walk the list in
    // this order when they choose an item to go for.
    start_new_game(12111);
    struct placed { char item_class; int x, y; };
    // These places belong to this one dungeon number. A change in the number or order of random
    // draws during level building can move them.
    const placed expected[] = {{GOLD, 62, 3}, {WEAPON, 4, 10}, {WEAPON, 70, 3}};
    std::size_t index = 0;
    for (entity* item = game.level_items; item != nullptr; item = item->next, ++index) {
        // The bound is checked before the table is indexed, in case the list is longer than
        // expected. The count after the loop catches a shorter one.
        ASSERT_LT(index, std::size(expected));
        EXPECT_EQ(item->item.item_class, expected[index].item_class) << index;
        EXPECT_EQ(item->item.location, at(expected[index].x, expected[index].y)) << index;
    }
    EXPECT_EQ(index, std::size(expected));
}

TEST_F(level_generation_test, lit_starting_room_is_drawn_with_the_player) {
    start_new_game(12345);
    play("");
    map_pos p = game.player.creature.location;
    const room* r = game.player.creature.room_ref;
    ASSERT_EQ(r, room_at(p));
    for (int y = r->location.y; y < r->location.y + r->size.y; ++y)
        for (int x = r->location.x; x < r->location.x + r->size.x; ++x) {
            // The map square under the player still holds floor, so only his own square is
            // expected to differ from what shown_at gives.
            char expected = x == p.x && y == p.y ? '@' : shown_at(x, y);
            EXPECT_EQ(row(y)[x], expected) << x << "," << y;
        }
}

}  // namespace

namespace {

// A player who senses monsters sees those of a new level at once, in
// standout where they cannot be seen, without any turn passing.
TEST_F(level_generation_test, sensing_player_sees_the_monsters_of_a_new_level) {
    int sensed = 0;
    start_new_game(1);
    game.player.creature.flags |= CR_DETECTS_MONSTERS;
    for (int seed = 1; seed <= 20; ++seed) {
        build(seed, 8);
        for (entity* monster = game.level_monsters; monster != nullptr; monster = monster->next) {
            map_pos p = monster->creature.location;
            // Monsters in plain sight are drawn anyway and say nothing about sensing, so only the
            // unseen ones count.
            if (can_see_monster(monster)) continue;
            ++sensed;
            // The screen helpers take the row first, the reverse of at(x, y).
            EXPECT_EQ(char_at(p.y, p.x), monster->creature.letter) << "dungeon " << seed;
            EXPECT_TRUE(standout_at(p.y, p.x)) << "dungeon " << seed;
        }
    }
    EXPECT_GT(sensed, 10) << "too few monsters out of sight to show anything";
}

}  // namespace
