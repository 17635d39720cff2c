// How long saving and restoring a deep, crowded level takes, in memory and
// through a file, and how large its save file is.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/entity_list.h"
#include "core/game_state.h"
#include "dungeon/level_builder.h"
#include "dungeon/level_map.h"
#include "game/startup.h"
#include "items/item_generation.h"
#include "monsters/monster_creation.h"
#include "null_screen.h"
#include "persistence/save_game.h"

namespace {

constexpr int EXTRA_MONSTERS = 60;
constexpr int EXTRA_ITEMS = 60;

// Level 26 with as many monsters and items again as it was made with, and a
// pack of twenty items.
void make_crowded_deep_level() {
    // Static, so that the three benchmarks share one curses screen and one helper thread.
    static null_screen screen;
    reset_game_state();
    connect_hooks();
    // Set again on each call, before the player, the item tables and the level are made.
    game.rng_seed = 2026;
    init_player();
    init_item_tables();
    game.depth = 26;
    build_level();
    for (int i = 0; i < EXTRA_MONSTERS; ++i) {
        map_pos spot = random_floor_spot();
        // A taken spot is skipped and not tried again, so EXTRA_MONSTERS is an upper limit: 4
        // taken spots out of 60 add 56 monsters. The items below have no such test and may share a
        // spot.
        if (monster_on(spot) != nullptr || spot == game.player.creature.location) continue;
        entity* monster = new_entity();
        make_monster(monster, random_monster_kind(false), spot);
        give_monster_item(monster);
    }
    for (int i = 0; i < EXTRA_ITEMS; ++i) {
        entity* item = new_item();
        item->item.location = random_floor_spot();
        list_attach(game.level_items, item);
    }
    for (int i = 0; i < 20; ++i) list_attach(game.player.creature.carried, new_item());
}

void save_in_memory(benchmark::State& state) {
    make_crowded_deep_level();
    std::size_t size = 0;
    for (auto _ : state) benchmark::DoNotOptimize(save_image(-1, size));
    // save_image sets size on each pass; the counter shows the last one.
    state.counters["file_bytes"] = static_cast<double>(size);
    reset_game_state();
}

void restore_in_memory(benchmark::State& state) {
    make_crowded_deep_level();
    std::size_t size = 0;
    const uint8_t* image = save_image(-1, size);
    // The image is made once, outside the timed loop, and copied, so the restores read from a
    // string this function owns and not from the buffer save_image returned.
    std::string copy(reinterpret_cast<const char*>(image), size);
    for (auto _ : state)
        benchmark::DoNotOptimize(restore_from_image(reinterpret_cast<const uint8_t*>(copy.data()), size, false));
    reset_game_state();
}

void save_and_restore_a_file(benchmark::State& state) {
    make_crowded_deep_level();
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR is treated like an unset one. The process id in the name keeps two runs at
    // the same time from writing one file.
    if (folder == nullptr || folder[0] == '\0') folder = "/tmp";
    std::string path = std::string(folder) + "/grolt-save-bench-" + std::to_string(getpid()) + ".sav";
    for (auto _ : state) {
        // When the write fails, the restore is not tried. Each later pass saves the game that the
        // pass before it restored, over the same file.
        if (!write_save_file(path.c_str()) || !restore_game(path.c_str())) state.SkipWithError("save failed");
    }
    std::remove(path.c_str());
    reset_game_state();
}

}  // namespace

// Each benchmark builds its own level and resets the game afterwards, so they can run alone or in
// another order.
BENCHMARK(save_in_memory)->Unit(benchmark::kMicrosecond);
BENCHMARK(restore_in_memory)->Unit(benchmark::kMicrosecond);
BENCHMARK(save_and_restore_a_file)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
