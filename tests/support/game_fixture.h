// The one fixture of game tests: a fresh game state and a virtual terminal
// for every test, torn down afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/process_exit.h"
#include "core/records.h"
#include "support/virtual_terminal.h"

// A square given as column and row.
inline map_pos at(int x, int y) { return map_pos{static_cast<int8_t>(x), static_cast<int8_t>(y)}; }

class game_fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new game from a dungeon number, as start-up makes it once curses runs.
    void start_new_game(int32_t dungeon_number);
    // A level of one lit room (walls at columns 5..20, rows 5..12, the other
    // eight rooms missing) with the player at column 10, row 8.
    void make_one_room_level();
    // Makes a lit room of walls and floor in `r` and draws it into the map.
    static void carve_plain_room(room& r, map_pos corner, map_pos size);
    // Types the keys and runs turns until the game waits for a key that is not
    // there. Returns the exit status if the game ended on the way.
    std::optional<int> play(const std::string& keys);
    // Runs one routine that reads keys until they run out or it returns.
    template <typename F>
    std::optional<int> run_with_keys(const std::string& keys, F&& routine);

    std::string row(int line) const { return terminal.row(line); }
    std::string message_line() const;
    std::string status_line() const;

    virtual_terminal terminal;
};

template <typename F>
std::optional<int> game_fixture::run_with_keys(const std::string& keys, F&& routine) {
    terminal.type(keys);
    try {
        routine();
    } catch (const keys_exhausted&) {
    } catch (const process_ending& ending) {
        return ending.status;
    }
    return std::nullopt;
}
