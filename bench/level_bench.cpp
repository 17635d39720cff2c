// How long building one level takes at the top, the middle and the amulet's
// depth. Curses draws into a screen that writes to nowhere.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "core/game_state.h"
#include "display/screen.h"
#include "dungeon/level_builder.h"
#include "items/item_generation.h"

namespace {

// A new level may show messages whose "--More--" waits for a space: a
// helper thread keeps the keyboard pipe full of them.
struct null_screen {
    null_screen() {
        int fds[2];
        if (pipe(fds) != 0) std::perror("pipe");
        std::thread([fd = fds[1]] {
            char spaces[256];
            for (char& c : spaces) c = ' ';
            while (write(fd, spaces, sizeof spaces) > 0) {
            }
        }).detach();
        input = fdopen(fds[0], "r");
        output = std::fopen("/dev/null", "w");
        start_curses_on("xterm", output, input);
        set_screen_size(24, 80);
    }
    std::FILE* output;
    std::FILE* input;
};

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
