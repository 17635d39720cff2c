// How fast a recording plays back without a terminal: the whole game's code
// runs for every key, on a curses screen that draws to nowhere.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "core/game_state.h"
#include "core/process_exit.h"
#include "game/playback.h"
#include "game/startup.h"
#include "null_screen.h"
#include "persistence/recording_format.h"

namespace {

constexpr int KEYS = 4000;

// A walk about the first levels: steps, runs, searches and the answers that
// messages and prompts wait for.
std::string recording_of_a_walk() {
    recording_header header;
    header.version = VERSION_TEXT;
    header.dungeon_number = 77;
    header.player_name = "Ede";
    header.fruit_name = "kiwi";
    std::string text = header_text(header);
    const std::string keys = "hjklyubnHJKLs  \x1b.";
    std::mt19937 generator(7);
    std::uniform_int_distribution<std::size_t> pick(0, keys.size() - 1);
    for (int i = 0; i < KEYS; ++i) text += record_line({record_kind::key, 0, keys[pick(generator)], 0});
    return text;
}

int play_back(const std::string& text) {
    reset_game_state();
    recording_reader reader;
    reader.add_bytes(text.data(), text.size());
    recording_header header;
    reader.read_header(header);
    begin_playback(reader, header, playback_hooks{});
    try {
        play_recorded_game(header);
    } catch (const playback_stop&) {
    } catch (const process_ending&) {
    }
    int keys = playback_keys_played();
    end_playback();
    return keys;
}

void headless_playback(benchmark::State& state) {
    static null_screen screen;
    catch_process_endings(true);
    connect_hooks();
    const std::string text = recording_of_a_walk();
    int64_t keys = 0;
    for (auto _ : state) keys += play_back(text);
    state.counters["keys_per_second"] = benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsRate);
    state.counters["keys_per_game"] = static_cast<double>(keys) / static_cast<double>(state.iterations());
}
BENCHMARK(headless_playback)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
