// The 26 monster kinds, row i for letter 'A' + i. The game state keeps a
// working copy, since the violet fungus's damage text changes while it holds
// the player and the whole table is saved with the game.
#pragma once

#include <array>

#include "core/records.h"

// Sizes both the defaults below and the working copy in game_state, so the two can be assigned
// whole.
constexpr int MONSTER_KIND_COUNT = 26;

namespace monster_rows {
// Builds one row at compile time. The name is kept as a pointer, so it must outlive the table, as
// a string literal does; the damage text is copied into the row.
constexpr monster_kind row(const char* name, int8_t carry, uint16_t flags, int32_t exp,
                           int8_t level, int8_t armour, const char* damage) {
    // The empty braces give the stats their defaults, so damage_dice is all NULs before the loop
    // fills its front.
    monster_kind kind{name, carry, flags, {}};
    kind.stats.strength = 10;
    kind.stats.experience = exp;
    kind.stats.level = level;
    kind.stats.armour_class = armour;
    kind.stats.hit_points = 1;
    // Stopping at 15 characters leaves the last of the 16 bytes as the closing NUL; longer text
    // would be cut without an error. The xorn's "1d3/1d3/1d3/4d6" is exactly 15 and just fits.
    for (int i = 0; damage[i] != '\0' && i < 15; ++i) kind.stats.damage_dice[i] = damage[i];
    kind.stats.max_hit_points = 0;
    return kind;
}
}  // namespace monster_rows

// Position alone ties a row to its letter: the dragon is row 3, so 'D'. No row stores its letter,
// so swapping two rows would swap their monsters' letters.
constexpr std::array<monster_kind, MONSTER_KIND_COUNT> monster_table_defaults = {{
    monster_rows::row("giant ant", 0, CR_HOSTILE, 9, 2, 3, "1d6"),
    monster_rows::row("bat", 0, 0, 1, 1, 3, "1d2"),
    monster_rows::row("centaur", 15, 0, 15, 4, 4, "1d6/1d6"),
    monster_rows::row("dragon", 100, CR_HOSTILE, 6800, 10, -1, "1d8/1d8/3d10"),
    monster_rows::row("floating eye", 0, 0, 5, 1, 9, "0d0"),
    monster_rows::row("violet fungi", 0, CR_HOSTILE, 80, 8, 3, "%%%d0"),
    monster_rows::row("gnome", 10, 0, 7, 1, 5, "1d6"),
    monster_rows::row("hobgoblin", 0, CR_HOSTILE, 3, 1, 5, "1d8"),
    monster_rows::row("invisible stalker", 0, CR_INVISIBLE, 120, 8, 3, "4d4"),
    monster_rows::row("jackal", 0, CR_HOSTILE, 2, 1, 7, "1d2"),
    monster_rows::row("kobold", 0, CR_HOSTILE, 1, 1, 7, "1d4"),
    monster_rows::row("leprechaun", 0, 0, 10, 3, 8, "1d1"),
    monster_rows::row("mimic", 30, 0, 100, 7, 7, "3d4"),
    monster_rows::row("nymph", 100, 0, 37, 3, 9, "0d0"),
    monster_rows::row("orc", 15, CR_GOLD_SEEKER, 5, 1, 6, "1d8"),
    monster_rows::row("purple worm", 70, 0, 4000, 15, 6, "2d12/2d4"),
    monster_rows::row("quasit", 30, CR_HOSTILE, 32, 3, 2, "1d2/1d2/1d4"),
    monster_rows::row("rust monster", 0, CR_HOSTILE, 20, 5, 2, "0d0/0d0"),
    monster_rows::row("snake", 0, CR_HOSTILE, 2, 1, 5, "1d3"),
    monster_rows::row("troll", 50, CR_HOSTILE | CR_SELF_HEALING, 120, 6, 4, "1d8/1d8/2d6"),
    monster_rows::row("umber hulk", 40, CR_HOSTILE, 200, 8, 2, "3d4/3d4/2d5"),
    monster_rows::row("vampire", 20, CR_HOSTILE | CR_SELF_HEALING, 350, 8, 1, "1d10"),
    monster_rows::row("wraith", 0, 0, 55, 5, 4, "1d6"),
    monster_rows::row("xorn", 0, CR_HOSTILE, 190, 7, -2, "1d3/1d3/1d3/4d6"),
    monster_rows::row("yeti", 30, 0, 50, 4, 6, "1d6/1d6"),
    monster_rows::row("zombie", 0, CR_HOSTILE, 6, 2, 8, "1d8"),
}};
// Stops the build if MONSTER_KIND_COUNT moves away from the 26 letters.
static_assert(monster_table_defaults.size() == 26);
