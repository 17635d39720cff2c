#include "game/command_loop.h"

#include <cctype>
#include <cstdint>

#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/random.h"
#include "core/scheduler.h"
#include "display/key_input.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "display/status_line.h"
#include "dungeon/movement.h"
#include "dungeon/traps.h"
#include "dungeon/view.h"
#include "game/command_table.h"
#include "items/pack.h"
#include "persistence/save_game.h"
#include "platform/signals.h"

namespace {

// Repetitions run without reading a key, and those of a command that takes no
// time (a step into a wall, the wizard's level change) do not even let the
// world move: a count larger than this would hold the game for ages.
constexpr int32_t MAX_REPEAT_COUNT = 9999;

bool is_direction_letter(int key) {
    switch (key) {
        case 'h': case 'j': case 'k': case 'l': case 'y': case 'u': case 'b': case 'n': return true;
        default: return false;
    }
}

// The player's state must be one the game itself could have made; anything
// else means it was changed from outside, and the game is saved and ended.
bool player_state_plausible() {
    map_pos p = game.player.creature.location;
    return p.x >= 0 && p.x < MAP_COLS && p.y >= 0 && p.y < MAP_ROWS && game.pack_count >= 0 &&
           game.pack_count <= MAX_PACK;
}

void show_turn_start() {
    refresh_view(true);
    if (!game.player_running) game.halt_at_doors = false;
    update_status_line();
    game.gold_at_command_start = game.gold_carried;
    map_pos p = game.player.creature.location;
    move_cursor(p.y, p.x);
    if (!(game.jump && (game.player_running || game.repeat_count != 0))) refresh_window();
}

// A command that runs outside the turn is done as its key is read, so that
// the game goes on exactly as if the key had never been typed.
int read_command_key() {
    for (;;) {
        int key = read_char();
        const command_entry* command = find_command(key);
        if (command == nullptr || !command->outside_turn) return key;
        command->handler(key);
    }
}

int choose_key() {
    if (game.player_running) return game.run_direction;
    if (game.repeat_count != 0) return game.repeated_command;
    int key = read_command_key();
    if (msg_column != 0) show_message("");
    return key;
}

}  // namespace

int32_t add_count_digit(int32_t count, int digit) {
    return count <= (MAX_REPEAT_COUNT - digit) / 10 ? count * 10 + digit : MAX_REPEAT_COUNT;
}

namespace {

int read_count(int key) {
    game.repeat_count = 0;
    game.count_just_typed = true;
    while (std::isdigit(key)) {
        // Digits beyond the largest count are read and dropped.
        game.repeat_count = add_count_digit(game.repeat_count, key - '0');
        key = read_command_key();
    }
    game.repeated_command = static_cast<char>(key);
    if (key != 'f' && !is_repeatable_key(key)) game.repeat_count = 0;
    return key;
}

int read_fight_direction() {
    if (!(game.player.creature.flags & CR_BLIND)) {
        game.halt_at_doors = true;
        game.run_first_step = true;
    }
    int key;
    if (game.repeat_count != 0 && !game.count_just_typed) {
        key = game.repeated_fight_dir;
    } else {
        key = read_command_key();
        if (is_direction_letter(key)) key = std::toupper(key);
    }
    game.repeated_fight_dir = static_cast<char>(key);
    return key;
}

void dispatch(int key) {
    const command_entry* command = find_command(key);
    if (command == nullptr) {
        // Ctrl-R keeps repeating the message before this one.
        game.keep_last_message = false;
        show_message("illegal command '%s'", printable_form(key));
        game.keep_last_message = true;
        game.repeat_count = 0;
        game.command_took_time = false;
        return;
    }
    if (!command->takes_time) game.command_took_time = false;
    command->handler(key);
}

// The action after the turn's start is shown: where a restored game resumes.
void take_action() {
    game.pending_pickup = 0;
    game.command_took_time = true;
    if (game.wizard_mode) game.score_disabled = true;

    if (game.helpless_turns != 0) {
        if (--game.helpless_turns == 0) {
            game.player.creature.flags |= CR_AWAKE;
            show_message("you can move again");
        }
    } else {
        int key = choose_key();
        if (std::isdigit(key)) key = read_count(key);
        if (key == 'f') key = read_fight_direction();
        game.count_just_typed = false;
        if (game.repeat_count != 0 && !game.player_running) --game.repeat_count;
        dispatch(key);
        if (!game.player_running) game.halt_at_doors = false;
    }

    if (game.pending_pickup != 0) pick_up(game.pending_pickup);
    if (!game.player_running) game.halt_at_doors = false;
}

void apply_ring_effects(entity* ring) {
    if (ring == nullptr) return;
    if (ring->item.kind == R_SEARCHING)
        search_around();
    else if (ring->item.kind == R_TELEPORTATION && rnd(50) == 0)
        teleport();
}

// The player's own turn_toggle has no other use: it marks a hasted turn's
// second move as still to come, so that a save made during the first one
// resumes with both.
void finish_turn(int moves, bool action_under_way) {
    while (moves > 0 || action_under_way) {
        if (!action_under_way) {
            --moves;
            game.player.creature.turn_toggle = moves > 0;
            if (!player_state_plausible()) emergency_save(0);
            // An interrupt during a run or a count waits for this point.
            act_on_pending_interrupt();
            show_turn_start();
        }
        action_under_way = false;
        take_action();
        if (!game.command_took_time) ++moves;
    }
    run_daemons(PHASE_AFTER);
    run_fuses(PHASE_AFTER);
    apply_ring_effects(game.left_ring);
    apply_ring_effects(game.right_ring);
}

}  // namespace

void run_command() {
    int moves = (game.player.creature.flags & CR_HASTED) ? 2 : 1;
    run_daemons(PHASE_BEFORE);
    run_fuses(PHASE_BEFORE);
    finish_turn(moves, false);
}

void resume_turn() {
    map_pos p = game.player.creature.location;
    move_cursor(p.y, p.x);
    refresh_window();
    finish_turn(game.player.creature.turn_toggle ? 1 : 0, true);
}
