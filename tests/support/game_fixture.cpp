#include "support/game_fixture.h"

#include "core/command_loop.h"
#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/process_exit.h"
#include "core/startup.h"
#include "display/key_input.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "display/status_line.h"
#include "dungeon/level_builder.h"
#include "dungeon/level_map.h"
#include "items/item_generation.h"
#include "items/item_names.h"

void game_fixture::SetUp() {
    reset_game_state();
    reset_message_line();
    reset_status_line();
    reset_key_reader();
    reset_list_display();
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
    r = room{};
    r.location = map_pos{5, 5};
    r.size = map_pos{16, 8};
    for (int x = 5; x < 21; ++x)
        for (int y = 5; y < 13; ++y)
            game.map_chars[x][y] = (y == 5 || y == 12) ? '-' : (x == 5 || x == 20) ? '|' : '.';
    game.player.creature.location = map_pos{10, 8};
    game.player.creature.room_ref = &r;
    game.player.creature.flags |= CR_AWAKE;
}

std::optional<int> game_fixture::play(const std::string& keys) {
    return run_with_keys(keys, [] {
        for (;;) run_command();
    });
}

std::string game_fixture::message_line() const {
    std::string text = terminal.row(0);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string game_fixture::status_line() const {
    std::string text = terminal.row(screen_lines() - 1);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}
