// How long building one level takes at the top, the middle and the amulet's
// depth. Curses draws into a screen that writes to nowhere.
#include <benchmark/benchmark.h>

#include "core/game_state.h"
#include "null_screen.h"
#include "dungeon/level_builder.h"
#include "items/item_generation.h"

namespace {

void build_level_at_depth(benchmark::State& state) {
    static null_screen screen;
    reset_game_state();
    game.rng_seed = 1234;
    init_player();
    init_item_tables();
    int depth = static_cast<int>(state.range(0));
    for (auto _ : state) {
        game.depth = depth;
        build_level();
        benchmark::DoNotOptimize(game.map_chars);
    }
    reset_game_state();
}

}  // namespace

BENCHMARK(build_level_at_depth)->Arg(1)->Arg(13)->Arg(26)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
