/*
 * Gives each test a freshly reset game and a terminal whose rows it can read back. Setup clears
 * the shared global state and installs the hooks before opening the terminal; teardown closes the
 * terminal before resetting that state. In between, a test builds a full level or a bare single
 * room, feeds keys to the command loop, and checks the top and bottom screen rows.
 */
#include "support/game_fixture.h"

#include <cstdlib>

#include "core/entity_list.h"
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
#include "persistence/ending_record.h"
#include "persistence/save_game.h"
#include "platform/signals.h"

void game_fixture::SetUp() {
    reset_game_state();
    reset_message_line();
    reset_status_line();
    reset_key_reader();
    on_quit_key(quit_game);
    on_lost_keyboard(emergency_save);
    connect_hooks();
    reset_list_display();
    reset_ending_record();
    forget_process_ending();
    // No test writes an ending's record into the real home folder.
    setenv("GROLT_DUMP_DIR", "-", 1);
    catch_process_endings(true);
    terminal.open();
}

void game_fixture::TearDown() {
    terminal.close();
    reset_list_display();
    reset_game_state();
    catch_process_endings(false);
}

void game_fixture::start_new_game(int32_t dungeon_number) {
    game.dungeon_number = dungeon_number;
    // The seed must be set before the tables and level are built; reusing a dungeon number reuses
    // its seed.
    game.rng_seed = dungeon_number;
    init_player();
    init_item_tables();
    build_level();
    start_standing_timers();
}

void game_fixture::make_one_room_level() {
    for (auto& column : game.map_chars) column.fill(' ');
    for (auto& column : game.map_flags) column.fill(PLACE_KNOWN);
    for (room& r : game.room_table) {
        r = room{};
        r.flags = RM_ABSENT;
        r.size = map_pos{-1, -1};
    }
    for (room& passage : game.passage_table) {
        passage = room{};
        passage.flags = RM_DARK | RM_ABSENT;
    }
    room& r = game.room_table[0];
    // Walls span x 5 to 20 and y 5 to 12, so the player at (10, 8) stands on floor.
    carve_plain_room(r, at(5, 5), at(16, 8));
    game.player.creature.location = map_pos{10, 8};
    game.player.creature.room_ref = &r;
    game.player.creature.flags |= CR_AWAKE;
}

void game_fixture::carve_plain_room(room& r, map_pos corner, map_pos size) {
    // Clearing the record also drops RM_ABSENT, which make_one_room_level has just set on every
    // room.
    r = room{};
    r.location = corner;
    r.size = size;
    int right = corner.x + size.x - 1;
    int bottom = corner.y + size.y - 1;
    for (int x = corner.x; x <= right; ++x)
        for (int y = corner.y; y <= bottom; ++y)
            game.map_chars[x][y] = (y == corner.y || y == bottom) ? '-' : (x == corner.x || x == right) ? '|' : '.';
}

std::optional<int> game_fixture::play(const std::string& keys) {
    // The loop has no exit of its own, so control returns only when something breaks out of
    // run_command.
    return run_with_keys(keys, [] {
        for (;;) run_command();
    });
}

std::string game_fixture::message_line() const {
    std::string text = terminal.row(0);
    // On a blank row the search gives npos, and npos + 1 wraps to 0, erasing everything.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string game_fixture::status_line() const {
    std::string text = terminal.row(screen_lines() - 1);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}
