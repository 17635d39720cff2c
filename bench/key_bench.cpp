// What one key costs: a walk of 500 keys from a fixed dungeon, played in
// process on the tests' virtual terminal with real curses writing real bytes.
// Reports the time, the bytes and the writes that reach the terminal, and the
// screen updates curses makes, per key; and the same walk with curses'
// terminal update left out, which is the game's own work.
#include <benchmark/benchmark.h>
#include <curses.h>
#include <dlfcn.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <thread>

#include "core/game_state.h"
#include "core/process_exit.h"
#include "display/key_input.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "display/status_line.h"
#include "dungeon/level_builder.h"
#include "dungeon/level_map.h"
#include "game/command_loop.h"
#include "game/startup.h"
#include "items/item_generation.h"
#include "items/item_names.h"
#include "platform/signals.h"
#include "support/terminal_output.h"
#include "support/virtual_terminal.h"

namespace {

constexpr int32_t DUNGEON_NUMBER = 11;
constexpr std::size_t WALK_KEYS = 500;

bool skip_terminal_updates = false;
long terminal_updates = 0;

}  // namespace

// Every refresh ends in this one routine of curses; standing in for it here
// counts the updates, or leaves them out.
extern "C" int doupdate_sp(SCREEN* screen) {
    using update_routine = int (*)(SCREEN*);
    static auto curses_update = reinterpret_cast<update_routine>(dlsym(RTLD_NEXT, "doupdate_sp"));
    ++terminal_updates;
    return skip_terminal_updates ? OK : curses_update(screen);
}

namespace {

struct step_key {
    char key;
    int row;
    int col;
};

constexpr step_key STEPS[] = {
    {'h', 0, -1}, {'j', 1, 0}, {'k', -1, 0}, {'l', 0, 1}, {'y', -1, -1}, {'u', -1, 1}, {'b', 1, -1}, {'n', 1, 1},
};
constexpr int DIRECTION_COUNT = 8;
static_assert(std::size(STEPS) == DIRECTION_COUNT);
// A step seen to fail weighs more than any number of visits.
constexpr int BLOCKED_WEIGHT = 1000;

void start_walk_game() {
    reset_game_state();
    reset_message_line();
    reset_status_line();
    reset_key_reader();
    on_quit_key(quit_game);
    connect_hooks();
    reset_list_display();
    game.dungeon_number = DUNGEON_NUMBER;
    game.rng_seed = DUNGEON_NUMBER;
    init_player();
    init_item_tables();
    build_level();
    start_standing_timers();
}

// The walk is chosen once, by a player who looks each time the game waits
// for a key: a "--More--" is answered with a space, and each step goes, by
// the level's map (hidden doors and passages left alone), where the player
// has stood least often, keeping its direction on a tie. So the walk explores
// rooms and passages and fights what it meets instead of pushing against
// walls. Played again, the same keys make the same game.
struct walk_recorder {
    virtual_terminal terminal;
    std::string keys;
    int visits[MAP_COLS][MAP_ROWS] = {};
    int blocked[MAP_COLS][MAP_ROWS][DIRECTION_COUNT] = {};
    int direction = 0;
    map_pos last_spot{-1, -1};
};
walk_recorder* recorder = nullptr;

bool can_step_onto(int row, int col) {
    if (row < 1 || row >= screen_lines() - 1 || col < 0 || col >= screen_cols()) return false;
    char ground = game.map_chars[col][row];
    bool hidden = (game.map_flags[col][row] & PLACE_KNOWN) == 0;
    return !hidden && ground != ' ' && ground != '-' && ground != '|';
}

// How many times the player stood where the step leads; -1 where no step goes.
int step_weight(map_pos spot, int direction) {
    int row = spot.y + STEPS[direction].row;
    int col = spot.x + STEPS[direction].col;
    if (!can_step_onto(row, col)) return -1;
    return recorder->visits[col][row] + BLOCKED_WEIGHT * recorder->blocked[spot.x][spot.y][direction];
}

char choose_step() {
    walk_recorder& r = *recorder;
    map_pos spot = game.player.creature.location;
    if (spot == r.last_spot) ++r.blocked[spot.x][spot.y][r.direction];
    ++r.visits[spot.x][spot.y];
    r.last_spot = spot;
    int best = r.direction;
    int best_weight = step_weight(spot, best);
    for (int turn = 1; turn < DIRECTION_COUNT; ++turn) {
        int candidate = (r.direction + turn) % DIRECTION_COUNT;
        int weight = step_weight(spot, candidate);
        if (weight >= 0 && (best_weight < 0 || weight < best_weight)) {
            best = candidate;
            best_weight = weight;
        }
    }
    r.direction = best;
    return STEPS[best].key;
}

void type_next_walk_key() {
    walk_recorder& r = *recorder;
    // Curses may fail a read once more after a key has come.
    if (r.terminal.keys_waiting()) return;
    if (r.keys.size() == WALK_KEYS) throw keys_exhausted{};
    char key = r.terminal.row(0).find("--More--") != std::string::npos ? ' ' : choose_step();
    r.keys += key;
    r.terminal.type(std::string(1, key));
}

std::string record_walk() {
    walk_recorder chosen;
    recorder = &chosen;
    chosen.terminal.open();
    start_walk_game();
    on_input_exhausted(type_next_walk_key);
    // A walk that kills the player is cut there, and its replay reports it.
    try {
        for (;;) run_command();
    } catch (const keys_exhausted&) {
    } catch (const process_ending&) {
    }
    chosen.terminal.close();
    recorder = nullptr;
    reset_game_state();
    return chosen.keys;
}

void walk(benchmark::State& state, bool updates_skipped) {
    // As at the game's start: with the suspend key and size changes taken
    // from curses before it starts, a refresh leaves the signals alone.
    record_window_size_changes();
    record_suspend_requests();
    catch_process_endings(true);
    static const std::string keys = record_walk();
    long writes = 0;
    long bytes = 0;
    long updates = 0;
    for (auto _ : state) {
        state.PauseTiming();
        terminal_output output;
        std::thread collector(&terminal_output::collect_until_closed, &output);
        virtual_terminal terminal;
        terminal.open(24, 80, output.stream());
        start_walk_game();
        terminal.type(keys);
        // Setting the terminal up writes a little; only the walk's own
        // output counts.
        output.collect();
        long writes_before = output.writes();
        long bytes_before = output.bytes();
        terminal_updates = 0;
        skip_terminal_updates = updates_skipped;
        bool game_ended = false;
        state.ResumeTiming();
        try {
            for (;;) run_command();
        } catch (const keys_exhausted&) {
        } catch (const process_ending&) {
            game_ended = true;
        }
        state.PauseTiming();
        skip_terminal_updates = false;
        output.collect();
        writes += output.writes() - writes_before;
        bytes += output.bytes() - bytes_before;
        updates += terminal_updates;
        terminal.close();
        output.close_stream();
        collector.join();
        reset_game_state();
        if (game_ended) {
            state.SkipWithError("the walk ended the game");
            break;
        }
        state.ResumeTiming();
    }
    catch_process_endings(false);
    double played = static_cast<double>(state.iterations()) * WALK_KEYS;
    state.counters["time_per_key"] = benchmark::Counter(played, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_key"] = static_cast<double>(bytes) / played;
    state.counters["writes_per_key"] = static_cast<double>(writes) / played;
    state.counters["refreshes_per_key"] = static_cast<double>(updates) / played;
}

void key_on_the_screen(benchmark::State& state) { walk(state, false); }
void key_without_the_screen(benchmark::State& state) { walk(state, true); }

}  // namespace

BENCHMARK(key_on_the_screen)->Unit(benchmark::kMillisecond);
BENCHMARK(key_without_the_screen)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
