/*
 * Ties each command key to the function that carries it out and to the rules the command loop
 * applies to it. The loop looks a key up with find_command, marks the turn as free when the entry
 * takes no time, and calls the handler with the key. Small adapters give functions of different
 * shapes the one handler signature. A handler whose entry takes time can still give the move back
 * by clearing game.command_took_time, for which finish_turn grants another move.
 */
#include "game/command_table.h"

#include <array>
#include <cstdio>

#include "core/file_paths.h"
#include "core/game_state.h"
#include "core/process_exit.h"
#include "display/help.h"
#include "display/key_input.h"
#include "display/message_history.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "dungeon/level_builder.h"
#include "dungeon/level_map.h"
#include "dungeon/movement.h"
#include "dungeon/traps.h"
#include "dungeon/view.h"
#include "game/startup.h"
#include "items/food.h"
#include "items/item_names.h"
#include "items/pack.h"
#include "items/potions.h"
#include "items/rings.h"
#include "items/scrolls.h"
#include "items/sticks.h"
#include "items/weapons.h"
#include "persistence/options.h"
#include "persistence/save_game.h"
#include "persistence/saved_notice.h"
#include "platform/playback_switch.h"
#include "platform/shell_escape.h"
#include "wizard/wizard_commands.h"

namespace {

// The row change comes first, so step<0, -1> is one column left. As template arguments the deltas
// become part of the function, which lets the table hold a plain function pointer for each
// direction.
template <int DY, int DX>
void step(int) { step_player(DY, DX); }

// The capital key is dropped and the small letter passed on. While the run lasts, choose_key
// returns game.run_direction instead of reading a key.
template <char LETTER>
void run(int) { start_run(LETTER); }

// The table says a throw takes time, so leaving the prompt with Escape must clear the flag here,
// or the cancelled command would use up the move.
void throw_something() {
    if (ask_direction())
        throw_command(game.dir_delta.y, game.dir_delta.x);
    else
        game.command_took_time = false;
}

void zap_something() {
    if (ask_direction())
        zap_command();
    else
        game.command_took_time = false;
}

void identify_trap() {
    if (!ask_direction()) return;
    map_pos p = game.player.creature.location;
    int col = p.x + game.dir_delta.x;
    int row = p.y + game.dir_delta.y;
    // The limits are tested before the map is read, since a direction from the edge can point
    // outside it. Only a trap already shown as '^' is named; a hidden one still looks like floor
    // and gets the same answer as an empty square, so nothing is given away.
    if (col < 0 || col >= MAP_COLS || row < 0 || row >= MAP_ROWS || game.map_chars[col][row] != '^') {
        show_message("no trap there");
        return;
    }
    const char* name = trap_description(game.map_flags[col][row] & PLACE_TRAP_KIND);
    if (name != nullptr) show_plain_message(name);
}

// Resting and the space key do nothing; the table says whether time passes.
void do_nothing() {}

void cancel() {
    game.halt_at_doors = false;
    game.repeat_count = 0;
}

void save_and_leave() {
    // When save_command reports false the game goes on with the screen untouched.
    if (!save_command()) return;
    move_cursor(screen_lines() - 1, 0);
    clear_to_line_end();
    refresh_window();
    // Curses must end before the printf below, which writes straight to the terminal.
    end_curses();
    // The shell's prompt then starts below the greeting the terminal shows
    // again. A playback saved nothing, so it tells of no save.
    std::size_t length = 0;
    std::printf("\n%s", playback_running() ? "" : saved_notice(save_file_path, length));
    end_process(0);
}

void quit() { quit_game(-1); }
void show_version() { show_message("grolt version %s. (pelwyn was here)", game.version_text); }

// Wraps a function without parameters as a handler and drops the key.
template <void (*COMMAND)()>
void plain(int) { COMMAND(); }

// One handler serves all the wizard keys, so the key must be passed on to tell them apart.
void wizard_command(int key) { run_wizard_command(key); }

// After key and handler come takes_time, repeatable, wizard_only and outside_turn; only 'M' sets
// the last. Typing 5s searches five times, while 5i loses its count in read_count and lists the
// pack once. An entry that is repeatable but takes no time, such as 'I', runs its whole count
// without the world moving. Keys must be unique, because a lookup stops at the first match.
constexpr auto commands = std::to_array<command_entry>({
    {'h', step<0, -1>, true, true, false},
    {'j', step<1, 0>, true, true, false},
    {'k', step<-1, 0>, true, true, false},
    {'l', step<0, 1>, true, true, false},
    {'y', step<-1, -1>, true, true, false},
    {'u', step<-1, 1>, true, true, false},
    {'b', step<1, -1>, true, true, false},
    {'n', step<1, 1>, true, true, false},
    {'H', run<'h'>, true, true, false},
    {'J', run<'j'>, true, true, false},
    {'K', run<'k'>, true, true, false},
    {'L', run<'l'>, true, true, false},
    {'Y', run<'y'>, true, true, false},
    {'U', run<'u'>, true, true, false},
    {'B', run<'b'>, true, true, false},
    {'N', run<'n'>, true, true, false},
    {'t', plain<throw_something>, true, true, false},
    {'z', plain<zap_something>, true, true, false},
    {'^', plain<identify_trap>, false, false, false},
    {'s', plain<search_around>, true, true, false},
    {'>', plain<go_down>, false, false, false},
    {'<', plain<go_up>, false, false, false},
    {'.', plain<do_nothing>, true, true, false},
    {' ', plain<do_nothing>, false, false, false},
    {'i', plain<inventory_command>, false, false, false},
    {'I', plain<item_inventory_command>, false, true, false},
    {'q', plain<quaff_command>, true, true, false},
    {'r', plain<read_command>, true, true, false},
    {'e', plain<eat_command>, true, false, false},
    {'w', plain<wield_command>, true, false, false},
    {'W', plain<wear_command>, true, false, false},
    {'T', plain<take_off_command>, true, false, false},
    {'P', plain<put_on_command>, true, false, false},
    {'R', plain<remove_command>, true, false, false},
    {'d', plain<drop_command>, true, false, false},
    {'c', plain<call_command>, false, false, false},
    {'D', plain<discoveries_command>, false, false, false},
    {'o', plain<options_screen>, false, false, false},
    {'?', plain<help_command>, false, false, false},
    {'/', plain<identify_command>, false, false, false},
    {CTRL('L'), plain<redraw_command>, false, false, false},
    {CTRL('R'), plain<repeat_last_message>, false, false, false},
    {'M', plain<show_message_history>, false, false, false, true},
    {ESCAPE, plain<cancel>, false, false, false},
    {'!', plain<shell_escape>, false, false, false},
    {'S', plain<save_and_leave>, false, false, false},
    {'Q', plain<quit>, false, false, false},
    {'v', plain<show_version>, false, false, false},
    {CTRL('V'), plain<save_options_file>, false, false, false},
    {CTRL('P'), plain<toggle_wizard_mode>, false, false, false},
    {CTRL('A'), wizard_command, false, false, true},
    {CTRL('D'), wizard_command, false, true, true},
    {CTRL('E'), wizard_command, false, false, true},
    {CTRL('F'), wizard_command, false, false, true},
    {CTRL('H'), wizard_command, false, false, true},
    {CTRL('I'), wizard_command, false, false, true},
    {CTRL('K'), wizard_command, false, false, true},
    {CTRL('N'), wizard_command, false, false, true},
    {CTRL('T'), wizard_command, false, false, true},
    {CTRL('U'), wizard_command, false, true, true},
    {CTRL('W'), wizard_command, false, false, true},
    {CTRL('X'), wizard_command, false, false, true},
    {'@', wizard_command, false, false, true},
    {'C', wizard_command, false, true, true},
});
// Adding or removing a command means changing this number too, so an entry lost by accident stops
// the build.
static_assert(commands.size() == 64);

}  // namespace

const command_entry* find_command(int key) {
    for (const command_entry& entry : commands) {
        if (entry.key != key) continue;
        // Outside wizard mode these keys look the same as unknown ones, and dispatch reports an
        // illegal command. The caller must therefore expect null even for a key in the table.
        if (entry.wizard_only && !game.wizard_mode) return nullptr;
        return &entry;
    }
    return nullptr;
}

// Wizard mode is not asked about here: a count before a wizard key is kept, and dispatch clears it
// when find_command refuses the key. 'f' has no entry and gives false, so read_count makes its own
// exception for it.
bool is_repeatable_key(int key) {
    for (const command_entry& entry : commands)
        if (entry.key == key) return entry.repeatable;
    return false;
}
