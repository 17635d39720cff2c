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
#include "items/item_generation.h"

void game_fixture::SetUp() {
    reset_game_state();
    reset_message_line();
    reset_status_line();
    reset_key_reader();
    catch_process_endings(true);
    terminal.open();
}

void game_fixture::TearDown() {
    terminal.close();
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
