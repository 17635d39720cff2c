#include "display/help.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <span>

#include "core/game_state.h"
#include "display/key_input.h"
#include "display/message_line.h"

namespace {

// The text starts with the argument column: blanks, or "<dir>" for commands
// that ask for a direction. The row with key 0 ends the table.
constexpr auto help_table = std::to_array<help_entry>({
    {'?', "       prints help"},
    {'/', "       identify object"},
    {'h', "       left"},
    {'j', "       down"},
    {'k', "       up"},
    {'l', "       right"},
    {'y', "       up & left"},
    {'u', "       up & right"},
    {'b', "       down & left"},
    {'n', "       down & right"},
    {'H', "       run left"},
    {'J', "       run down"},
    {'K', "       run up"},
    {'L', "       run right"},
    {'Y', "       run up & left"},
    {'U', "       run up & right"},
    {'B', "       run down & left"},
    {'N', "       run down & right"},
    {'t', "<dir>  throw something"},
    {'f', "<dir>  forward until find something"},
    {'z', "<dir>  zap a wand in a direction"},
    {'^', "<dir>  identify trap type"},
    {'s', "       search for trap/secret door"},
    {'>', "       go down a staircase"},
    {'<', "       go up a staircase"},
    {'.', "       rest for a while"},
    {'i', "       inventory"},
    {'I', "       inventory single item"},
    {'q', "       quaff potion"},
    {'r', "       read paper"},
    {'e', "       eat food"},
    {'w', "       wield a weapon"},
    {'W', "       wear armor"},
    {'T', "       take armor off"},
    {'P', "       put on ring"},
    {'R', "       remove ring"},
    {'d', "       drop object"},
    {'c', "       call object"},
    {'D', "       recall what's been discovered"},
    {'o', "       examine/set options"},
    {CTRL('L'), "       redraw screen"},
    {CTRL('R'), "       repeat last message"},
    {ESCAPE, "       cancel command"},
    {'!', "       shell escape"},
    {'S', "       save game"},
    {'Q', "       quit"},
    // After the classic rows, so that they keep their places in the list.
    {'M', "       show earlier messages"},
    {0, nullptr},
});
static_assert(help_table.size() == 48);

// Lines of one column of the full help; the rest goes in the second column.
constexpr int HELP_COLUMN_LINES = 23;
// Must stay above HELP_LINE_WIDTH, or a long line on the left would run into the right column. The
// widest row is 'D', with 1 for the key and 36 for the text, 37 in all.
constexpr int SECOND_COLUMN = 40;

// The widest line of the table: the key's printable form (a control key
// shows as two characters) and its text.
constexpr int widest_help_line() {
    int widest = 0;
    for (const help_entry& entry : help_table) {
        if (entry.key == 0) break;
        int width = entry.key < ' ' ? 2 : 1;
        for (const char* c = entry.text; *c != '\0'; ++c) ++width;
        widest = std::max(widest, width);
    }
    return widest;
}
constexpr int HELP_LINE_WIDTH = widest_help_line();

struct screen_name {
    int key;
    const char* name;
};

constexpr auto screen_names = std::to_array<screen_name>({
    {'-', "wall of a room"},
    {'|', "wall of a room"},
    {GOLD, "gold"},
    {'%', "a staircase"},
    {'+', "door"},
    {'.', "room floor"},
    {'@', "you"},
    {'#', "passage"},
    {'^', "trap"},
    {POTION, "potion"},
    {SCROLL, "scroll"},
    {FOOD, "food"},
    {WEAPON, "weapon"},
    {' ', "solid rock"},
    {ARMOUR, "armor"},
    {AMULET, "the Amulet of Durade"},
    {RING, "ring"},
    {STICK, "wand or staff"},
});
static_assert(screen_names.size() == 18);

// The end row is passed over explicitly, so key 0 gives null here and not a row whose text is
// null.
const help_entry* find_help(int key) {
    for (const help_entry& entry : help_table)
        if (entry.key != 0 && entry.key == key) return &entry;
    return nullptr;
}

const char* screen_name_of(int key) {
    // Capitals are taken first, so a table row keyed by a capital letter would never be reached.
    if (key >= 'A' && key <= 'Z') return monster_row(static_cast<char>(key)).name;
    for (const screen_name& entry : screen_names)
        if (entry.key == key) return entry.name;
    return "unknown character";
}

void wait_for_space_on_help() {
    // The last line belongs to the prompt; show_all_help keeps its rows above it.
    put_text(screen_lines() - 1, 0, "--Press space to continue--", window_id::overlay);
    refresh_window(window_id::overlay);
    wait_for_key(window_id::overlay, ' ');
}

// Two columns of 23 lines fill one page of a full-size screen, and the rows
// after them a second page. A shorter or narrower screen would lose lines
// under the prompt or wrap the second column into the first, so there the
// help runs over several pages of as many lines and columns as fit.
void show_all_help() {
    int column_lines = std::min(HELP_COLUMN_LINES, screen_lines() - 1);
    // Two columns need 40 + 37 = 77 screen columns.
    int columns = screen_cols() >= SECOND_COLUMN + HELP_LINE_WIDTH ? 2 : 1;
    int page_lines = column_lines * columns;
    clear_window(window_id::overlay);
    int index = 0;
    for (const help_entry& entry : help_table) {
        if (entry.key == 0) break;
        // Tested only when another row is waiting, so a table that exactly fills its page does not
        // bring up an empty one.
        if (index == page_lines) {
            wait_for_space_on_help();
            clear_window(window_id::overlay);
            index = 0;
        }
        char line[NAME_SIZE];
        std::snprintf(line, sizeof line, "%s%s", printable_form(entry.key), entry.text);
        int column = index < column_lines ? 0 : SECOND_COLUMN;
        put_text(index % column_lines, column, line, window_id::overlay);
        ++index;
    }
    wait_for_space_on_help();
    move_cursor(0, 0);
    clear_to_line_end();
    touch_window();
    clear_on_next_refresh();
    refresh_window();
}

}  // namespace

// Drops the end row, whose null text a caller could not print.
std::span<const help_entry> help_rows() { return std::span(help_table).first(help_table.size() - 1); }

void help_command() {
    show_message("character you want help for (* for all): ");
    int key = read_char();
    // The question has been answered; a column left above 0 would make the next message stop at
    // "--More--" first.
    msg_column = 0;
    if (key == '*') {
        show_all_help();
        return;
    }
    move_cursor(0, 0);
    if (const help_entry* entry = find_help(key)) {
        char line[NAME_SIZE];
        std::snprintf(line, sizeof line, "%s%s", printable_form(key), entry->text);
        // show_message would capitalise the first letter and so show the help for 'h' under 'H', a
        // different command.
        show_message_as_typed(line);
    }
    else
        show_message("unknown character '%s'", printable_form(key));
}

void identify_command() {
    show_message("what do you want identified? ");
    int key = read_char();
    msg_column = 0;
    if (key == ESCAPE) {
        show_message("");
        return;
    }
    show_message("'%s': %s", printable_form(key), screen_name_of(key));
}

void redraw_command() { redraw_whole_screen(); }

void show_window(window_id w, const char* text) {
    put_text(0, 0, text, w);
    touch_window(w);
    map_pos p = game.player.creature.location;
    move_cursor(p.y, p.x, w);
    refresh_window(w);
    wait_for_key(w, ' ');
    // These calls only mark the main screen; the repaint itself comes with its next refresh, which
    // is not done here.
    clear_on_next_refresh();
    touch_window();
}
