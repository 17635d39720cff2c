#include "display/colours.h"

#include <curses.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "display/screen.h"

namespace {

// What a map character stands for, for its colour.
enum class scheme_role : short {
    player, monster, gold, potion, scroll, food, weapon, armour, ring, stick, amulet,
    wall, door, passage, trap, stairs, count
};

struct scheme_entry {
    // A curses colour, or -1 for the terminal's own text colour.
    short colour;
    bool bold;
};

// Colours that read on dark and on light backgrounds: no white, no black,
// and the terminal's own background under every one. The player and the
// monsters are bold, the scenery plain.
constexpr auto scheme = std::to_array<scheme_entry>({
    {-1, true},            // player
    {COLOR_RED, true},     // monster
    {COLOR_YELLOW, true},  // gold
    {COLOR_MAGENTA, false},  // potion
    {COLOR_CYAN, false},   // scroll
    {COLOR_GREEN, false},  // food
    {COLOR_CYAN, false},   // weapon
    {COLOR_CYAN, false},   // armour
    {COLOR_MAGENTA, false},  // ring
    {COLOR_MAGENTA, false},  // stick
    {COLOR_MAGENTA, true},   // amulet
    {COLOR_BLUE, false},   // wall
    {COLOR_YELLOW, false},  // door
    {COLOR_BLUE, false},   // passage
    {COLOR_RED, false},    // trap
    {COLOR_GREEN, true},   // stairs
});
static_assert(scheme.size() == static_cast<std::size_t>(scheme_role::count));

bool enabled = false;

bool role_of(char ch, scheme_role& role) {
    if (ch >= 'A' && ch <= 'Z') {
        role = scheme_role::monster;
        return true;
    }
    switch (ch) {
        case '@': role = scheme_role::player; return true;
        case '*': role = scheme_role::gold; return true;
        case '!': role = scheme_role::potion; return true;
        case '?': role = scheme_role::scroll; return true;
        case ':': role = scheme_role::food; return true;
        case ')': role = scheme_role::weapon; return true;
        case ']': role = scheme_role::armour; return true;
        case '=': role = scheme_role::ring; return true;
        case '/': role = scheme_role::stick; return true;
        case ',': role = scheme_role::amulet; return true;
        case '-': case '|': role = scheme_role::wall; return true;
        case '+': role = scheme_role::door; return true;
        case '#': role = scheme_role::passage; return true;
        case '^': role = scheme_role::trap; return true;
        case '%': role = scheme_role::stairs; return true;
        default: return false;
    }
}

bool wanted_by_environment() {
    if (std::getenv("NO_COLOR") != nullptr) return false;
    const char* setting = std::getenv("GROLT_COLOR");
    return setting == nullptr || std::strcmp(setting, "0") != 0;
}

}  // namespace

void start_colours() {
    enabled = false;
    if (!wanted_by_environment() || !has_colors() || start_color() != OK) return;
    // The terminal's own background stays under the map where it can.
    short background = use_default_colors() == OK ? -1 : COLOR_BLACK;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (scheme[i].colour >= 0) init_pair(static_cast<short>(i + 1), scheme[i].colour, background);
    enabled = true;
}

void stop_colours() { enabled = false; }
bool colours_on() { return enabled; }

unsigned long map_colour(int row, char ch) {
    scheme_role role;
    if (!enabled || row < 1 || row >= screen_lines() - 1 || !role_of(ch, role)) return 0;
    const scheme_entry& entry = scheme[static_cast<std::size_t>(role)];
    chtype bits = entry.bold ? A_BOLD : 0;
    if (entry.colour >= 0) bits |= COLOR_PAIR(static_cast<int>(role) + 1);
    return bits;
}

unsigned long scheme_bits() { return A_COLOR | A_BOLD; }
