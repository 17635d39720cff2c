// The determinism guard: what the first levels of a few dungeons hold is
// compared with a checked-in catalogue, so that a change to any random draw
// is seen. After a deliberate change, regenerate the catalogue with
// GROLT_UPDATE_CATALOGUE=1 and review the difference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/game_state.h"
#include "dungeon/level_map.h"
#include "items/item_names.h"
#include "support/game_fixture.h"

namespace {

// The two literals are joined at compile time, so GROLT_TEST_DATA_DIR has to expand to a string
// literal.
const char* catalogue_path = GROLT_TEST_DATA_DIR "/core/level_catalogue.txt";

class determinism_test : public game_fixture {
protected:
    // Builds one dungeon's first level and writes it down as text, one fact to a line. The result
    // is compared as a whole string, so the wording, the order of the sections and the order of
    // the entity lists are all part of what the catalogue fixes. The int() casts make coordinates
    // and kinds print as numbers even where the stored type is as small as a char.
    std::string describe_first_level(int32_t dungeon_number) {
        // Called several times within one test, so the state left by the previous dungeon has to
        // go first.
        reset_game_state();
        start_new_game(dungeon_number);
        std::ostringstream out;
        out << "dungeon " << dungeon_number << "\n";
        for (int kind = 0; kind < SCROLL_KIND_COUNT; ++kind) out << "  title " << game.scroll_titles[kind] << "\n";
        for (int kind = 0; kind < POTION_KIND_COUNT; ++kind) out << "  colour " << game.potion_colours[kind] << "\n";
        for (int kind = 0; kind < RING_KIND_COUNT; ++kind) out << "  stone " << game.ring_stones[kind] << "\n";
        for (int kind = 0; kind < STICK_KIND_COUNT; ++kind)
            out << "  stick " << game.stick_types[kind] << " " << game.stick_materials[kind] << "\n";
        out << "  stomach " << game.stomach_turns << "\n";
        for (entity* item = game.player.creature.carried; item != nullptr; item = item->next)
            out << "  pack " << item_name(item, false) << "\n";
        for (int i = 0; i < MAX_ROOMS; ++i) {
            const room& r = game.room_table[i];
            out << "  room " << i << " at " << int(r.location.x) << "," << int(r.location.y) << " size "
                << int(r.size.x) << "x" << int(r.size.y) << " flags " << r.flags << " gold " << r.gold_value
                << " exits " << int(r.exit_count) << "\n";
        }
        for (entity* item = game.level_items; item != nullptr; item = item->next)
            out << "  item " << item->item.item_class << int(item->item.kind) << " at " << int(item->item.location.x)
                << "," << int(item->item.location.y) << "\n";
        for (entity* monster = game.level_monsters; monster != nullptr; monster = monster->next)
            out << "  monster " << monster->creature.letter << " at " << int(monster->creature.location.x) << ","
                << int(monster->creature.location.y) << " hp " << monster->creature.stats.hit_points << "\n";
        // Columns are the outer loop, so stairs and traps are listed by x and then by y; swapping
        // the loops would change the catalogue without any change in the level.
        for (int x = 0; x < MAP_COLS; ++x)
            for (int y = 0; y < MAP_ROWS; ++y) {
                char ch = game.map_chars[x][y];
                uint8_t flags = game.map_flags[x][y];
                if (ch == '%') out << "  stairs at " << x << "," << y << "\n";
                // A trap is either drawn as '^' or still hidden under an ordinary floor character,
                // in which case a cleared PLACE_KNOWN flag gives it away. The mask takes the
                // trap's kind out of the same flags byte.
                if (ch == '^' || (ch == '.' && !(flags & PLACE_KNOWN)))
                    out << "  trap " << int(flags & PLACE_TRAP_KIND) << " at " << x << "," << y << "\n";
            }
        out << "  player at " << int(game.player.creature.location.x) << "," << int(game.player.creature.location.y)
            << "\n";
        // The generator's final state reveals an added or missing draw even when nothing listed
        // above has changed.
        out << "  generator " << game.rng_seed << "\n";
        return out.str();
    }
};

TEST_F(determinism_test, first_levels_match_the_catalogue) {
    std::string catalogue;
    for (int32_t dungeon : {1, 42, 12345, 20261222}) catalogue += describe_first_level(dungeon);
    // Only the presence of the variable counts, so setting it to 0 rewrites the catalogue as well.
    // The skip leaves the test here, so a rewriting run is reported as skipped and not as a match.
    if (std::getenv("GROLT_UPDATE_CATALOGUE") != nullptr) {
        std::ofstream(catalogue_path) << catalogue;
        GTEST_SKIP() << "catalogue rewritten";
    }
    std::ifstream in(catalogue_path);
    ASSERT_TRUE(in.good()) << "no catalogue at " << catalogue_path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(catalogue, expected.str());
}

// Needs no catalogue: equal texts for 777 show that nothing carries over from one build to the
// next, and the different text for 778 shows that the dungeon number is really used.
TEST_F(determinism_test, the_same_dungeon_number_builds_the_same_level_twice) {
    EXPECT_EQ(describe_first_level(777), describe_first_level(777));
    EXPECT_NE(describe_first_level(777), describe_first_level(778));
}

}  // namespace
