// Many games of random keys: the game must never crash and must keep its
// bookkeeping sound after every turn. A random player dies young, so in two
// games of three the player is kept alive to use up all the keys, and in one
// of those the game starts deep down among the stronger monsters.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/command_loop.h"
#include "core/game_state.h"
#include "core/process_exit.h"
#include "core/startup.h"
#include "core/text.h"
#include "display/key_input.h"
#include "dungeon/level_builder.h"
#include "dungeon/level_map.h"
#include "persistence/options.h"
#include "support/game_fixture.h"

namespace {

constexpr int BATCHES = 8;
constexpr int GAMES_PER_BATCH = 45;
constexpr int KEYS_PER_GAME = 2000;
// Prompts and "--More--" pauses eat most keys, so a game kept alive gets
// more of them: enough to go hungry, faint and gain levels.
constexpr int KEYS_PER_HARDY_GAME = 10000;
// Runs, counts and helpless spells can turn one key into many turns.
constexpr int TURNS_PER_GAME = 20000;
// Each batch stops starting new games after this long, so a slow machine
// still finishes the soak in bounded time.
constexpr auto BATCH_TIME_LIMIT = std::chrono::seconds(20);
// A kept-alive player has this many hit points back after every command:
// enough to outlast a dragon's round, and room below the 8-bit field's top
// for a few levels gained within one command.
constexpr int8_t HARDY_HIT_POINTS = 90;
constexpr int DEEPEST_START = 30;

enum class game_kind { plain, hardy, hardy_deep };

game_kind kind_of_game(int index) {
    switch (index % 3) {
        case 0: return game_kind::plain;
        case 1: return game_kind::hardy;
        default: return game_kind::hardy_deep;
    }
}

// Keys a player might press. Those that leave the game or wait on the world
// outside (quit, save, shell, suspend, interrupt, wizard password) are left
// out; Ctrl-V writes its options file into a folder of the soak's own.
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
    keys.emplace_back(1, static_cast<char>(CTRL('V')));
    keys.emplace_back("\n");
    return keys;
}

std::string random_keys(std::mt19937& generator, const std::vector<std::string>& choices, int count) {
    std::uniform_int_distribution<std::size_t> pick(0, choices.size() - 1);
    std::string keys;
    while (static_cast<int>(keys.size()) < count) keys += choices[pick(generator)];
    keys.resize(static_cast<std::size_t>(count));
    return keys;
}

bool holds_location(entity* list, const map_pos* spot) {
    for (entity* item = list; item != nullptr; item = item->next)
        if (&item->item.location == spot) return true;
    return false;
}

// A monster heads for the player, another monster, an item (on the floor or
// one the player has just taken from under it), a room's gold, or nothing.
bool target_lives(const map_pos* target) {
    if (target == nullptr || target == &game.player.creature.location) return true;
    for (const room& place : game.room_table)
        if (&place.gold_pos == target) return true;
    if (holds_location(game.level_items, target) || holds_location(game.player.creature.carried, target))
        return true;
    for (entity* monster = game.level_monsters; monster != nullptr; monster = monster->next)
        if (&monster->creature.location == target) return true;
    return false;
}

::testing::AssertionResult state_is_sound() {
    for (entity* monster = game.level_monsters; monster != nullptr; monster = monster->next) {
        const creature_view& mc = monster->creature;
        map_pos p = mc.location;
        if (p.x < 0 || p.x >= MAP_COLS || p.y < 0 || p.y >= MAP_ROWS)
            return ::testing::AssertionFailure() << "monster off the map at " << int(p.x) << "," << int(p.y);
        if (monster_on(p) != monster)
            return ::testing::AssertionFailure() << "monster " << mc.letter << " not on its square "
                                                 << int(p.x) << "," << int(p.y);
        if (mc.letter < 'A' || mc.letter > 'Z')
            return ::testing::AssertionFailure() << "monster of kind " << int(mc.letter);
        if (mc.stats.hit_points <= 0)
            return ::testing::AssertionFailure() << "monster " << mc.letter << " left standing with "
                                                 << mc.stats.hit_points << " hit points";
        if (!target_lives(mc.target))
            return ::testing::AssertionFailure() << "monster " << mc.letter << " heads for a freed position";
    }
    if (monster_on(game.player.creature.location) != nullptr)
        return ::testing::AssertionFailure() << "a monster stands on the player's square";
    for (int x = 0; x < MAP_COLS; ++x) {
        for (int y = 0; y < MAP_ROWS; ++y) {
            entity* there = game.monster_at[x][y];
            if (there != nullptr && !(there->creature.location == map_pos{static_cast<int8_t>(x), static_cast<int8_t>(y)}))
                return ::testing::AssertionFailure() << "square " << x << "," << y << " holds a monster standing elsewhere";
        }
    }
    if (game.pack_count < 0 || game.pack_count > MAX_PACK)
        return ::testing::AssertionFailure() << "pack count " << game.pack_count;
    std::error_code no_file;
    auto options_size = std::filesystem::file_size(options_file_path, no_file);
    if (!no_file && options_size != static_cast<std::uintmax_t>(OPTIONS_FILE_SIZE))
        return ::testing::AssertionFailure() << "options file of " << options_size << " bytes";
    const combat_stats& stats = game.player.creature.stats;
    if (stats.hit_points > stats.max_hit_points)
        return ::testing::AssertionFailure() << "hit points " << stats.hit_points << " above " << int(stats.max_hit_points);
    return ::testing::AssertionSuccess();
}

void keep_alive() {
    combat_stats& stats = game.player.creature.stats;
    stats.max_hit_points = HARDY_HIT_POINTS;
    stats.hit_points = HARDY_HIT_POINTS;
}

class soak_test : public game_fixture, public ::testing::WithParamInterface<int> {
protected:
    // Plays until the keys run out, the game ends or the turn limit is met;
    // true when the game was still going at the end.
    bool play_one_game(int32_t dungeon_number, game_kind kind, int start_depth, const std::string& keys) {
        start_new_game(dungeon_number);
        game.score_disabled = true;  // as for any game started from a given seed
        if (kind == game_kind::hardy_deep) {
            game.depth = start_depth;
            build_level();
        }
        terminal.type(keys);
        try {
            for (int turn = 0; turn < TURNS_PER_GAME; ++turn) {
                if (kind != game_kind::plain) keep_alive();
                run_command();
                if (HasFatalFailure()) return false;
                EXPECT_TRUE(state_is_sound()) << "dungeon " << dungeon_number << " turn " << turn;
                if (HasFailure()) return false;
            }
        } catch (const keys_exhausted&) {
        } catch (const process_ending&) {
            return false;
        }
        return true;
    }
};

TEST_P(soak_test, random_players_never_break_the_game) {
    const int batch = GetParam();
    std::filesystem::path options_file =
        std::filesystem::temp_directory_path() / ("grolt-soak-" + std::to_string(getpid()) + "-" + std::to_string(batch) + ".cfg");
    copy_text(options_file_path, options_file.c_str(), OPTIONS_PATH_SIZE);
    std::mt19937 generator(static_cast<std::mt19937::result_type>(20240 + batch));
    const std::vector<std::string> choices = key_choices();
    std::uniform_int_distribution<int> deep_start(2, DEEPEST_START);
    auto started = std::chrono::steady_clock::now();
    int hardy_games = 0;
    int hardy_games_lasting = 0;
    for (int i = 0; i < GAMES_PER_BATCH; ++i) {
        if (std::chrono::steady_clock::now() - started > BATCH_TIME_LIMIT) {
            std::printf("batch %d: time limit reached after %d games\n", batch, i);
            break;
        }
        if (i > 0) {
            TearDown();
            SetUp();
        }
        game_kind kind = kind_of_game(i);
        int start_depth = deep_start(generator);
        int key_count = kind == game_kind::plain ? KEYS_PER_GAME : KEYS_PER_HARDY_GAME;
        bool lasted = play_one_game(batch * GAMES_PER_BATCH + i + 1, kind, start_depth,
                                    random_keys(generator, choices, key_count));
        if (HasFailure()) return;
        if (kind != game_kind::plain) {
            ++hardy_games;
            if (lasted) ++hardy_games_lasting;
        }
    }
    std::filesystem::remove(options_file);
    // The kept-alive games are the long ones; if most of them end early the
    // soak no longer plays what it means to.
    EXPECT_GE(2 * hardy_games_lasting, hardy_games) << hardy_games_lasting << " of " << hardy_games << " lasted";
}

INSTANTIATE_TEST_SUITE_P(batches, soak_test, ::testing::Range(0, BATCHES));

}  // namespace
