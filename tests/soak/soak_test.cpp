// Many short games of random keys: the game must never crash and must keep
// its bookkeeping sound after every turn.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/command_loop.h"
#include "core/game_state.h"
#include "core/process_exit.h"
#include "display/key_input.h"
#include "dungeon/level_map.h"
#include "support/game_fixture.h"

namespace {

constexpr int BATCHES = 8;
constexpr int GAMES_PER_BATCH = 25;
constexpr int KEYS_PER_GAME = 2000;
// Runs, counts and helpless spells can turn one key into many turns.
constexpr int TURNS_PER_GAME = 20000;
// Each batch stops starting new games after this long, so a slow machine
// still finishes the soak in bounded time.
constexpr auto BATCH_TIME_LIMIT = std::chrono::seconds(40);

// Keys a player might press. Those that leave the game or wait on the world
// outside (quit, save, shell, suspend, interrupt, options file, wizard
// password) are left out.
std::vector<std::string> key_choices() {
    std::vector<std::string> keys;
    for (char step : std::string("hjklyubn")) {
        for (int weight = 0; weight < 6; ++weight) keys.emplace_back(1, step);
        keys.emplace_back(1, static_cast<char>(step - 'a' + 'A'));
        keys.push_back(std::string("f") + step);
    }
    // Spaces and escapes answer the "--More--" pauses and the prompts, which
    // would otherwise swallow most of the keys.
    for (int weight = 0; weight < 16; ++weight) keys.emplace_back(" ");
    for (int weight = 0; weight < 6; ++weight) keys.emplace_back(1, static_cast<char>(ESCAPE));
    for (const char* key : {"s", ".", "i", "I", "q", "r", "e", "w", "W", "T", "P", "R", "d", "c", "D",
                            "t", "z", "^", ">", "<", "/", "?", "v", "o", "a", "b", "c", "d", "e", "f", "3", "12"})
        keys.emplace_back(key);
    keys.emplace_back(1, static_cast<char>(CTRL('R')));
    keys.emplace_back(1, static_cast<char>(CTRL('L')));
    keys.emplace_back("\n");
    return keys;
}

std::string random_keys(std::mt19937& generator, const std::vector<std::string>& choices) {
    std::uniform_int_distribution<std::size_t> pick(0, choices.size() - 1);
    std::string keys;
    while (static_cast<int>(keys.size()) < KEYS_PER_GAME) keys += choices[pick(generator)];
    keys.resize(KEYS_PER_GAME);
    return keys;
}

::testing::AssertionResult state_is_sound() {
    for (entity* monster = game.level_monsters; monster != nullptr; monster = monster->next) {
        map_pos p = monster->creature.location;
        if (p.x < 0 || p.x >= MAP_COLS || p.y < 0 || p.y >= MAP_ROWS)
            return ::testing::AssertionFailure() << "monster off the map at " << int(p.x) << "," << int(p.y);
        if (monster_on(p) != monster)
            return ::testing::AssertionFailure() << "monster " << monster->creature.letter << " not on its square "
                                                 << int(p.x) << "," << int(p.y);
    }
    for (int x = 0; x < MAP_COLS; ++x) {
        for (int y = 0; y < MAP_ROWS; ++y) {
            entity* there = game.monster_at[x][y];
            if (there != nullptr && !(there->creature.location == map_pos{static_cast<int8_t>(x), static_cast<int8_t>(y)}))
                return ::testing::AssertionFailure() << "square " << x << "," << y << " holds a monster standing elsewhere";
        }
    }
    if (game.pack_count < 0 || game.pack_count > MAX_PACK)
        return ::testing::AssertionFailure() << "pack count " << game.pack_count;
    const combat_stats& stats = game.player.creature.stats;
    if (stats.hit_points > stats.max_hit_points)
        return ::testing::AssertionFailure() << "hit points " << stats.hit_points << " above " << int(stats.max_hit_points);
    return ::testing::AssertionSuccess();
}

class soak_test : public game_fixture, public ::testing::WithParamInterface<int> {
protected:
    // Plays until the keys run out, the game ends or the turn limit is met.
    void play_one_game(int32_t dungeon_number, const std::string& keys) {
        start_new_game(dungeon_number);
        game.score_disabled = true;  // as for any game started from a given seed
        terminal.type(keys);
        try {
            for (int turn = 0; turn < TURNS_PER_GAME; ++turn) {
                run_command();
                ASSERT_TRUE(state_is_sound()) << "dungeon " << dungeon_number << " turn " << turn;
            }
        } catch (const keys_exhausted&) {
        } catch (const process_ending&) {
        }
    }
};

TEST_P(soak_test, random_players_never_break_the_game) {
    const int batch = GetParam();
    std::mt19937 generator(static_cast<std::mt19937::result_type>(20240 + batch));
    const std::vector<std::string> choices = key_choices();
    auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < GAMES_PER_BATCH; ++i) {
        if (std::chrono::steady_clock::now() - started > BATCH_TIME_LIMIT) {
            std::printf("batch %d: time limit reached after %d games\n", batch, i);
            break;
        }
        if (i > 0) {
            TearDown();
            SetUp();
        }
        play_one_game(batch * GAMES_PER_BATCH + i + 1, random_keys(generator, choices));
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(batches, soak_test, ::testing::Range(0, BATCHES));

}  // namespace
