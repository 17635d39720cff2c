/*
 * Draws the bottom line of the screen from the shared game state, and only when needed. Each
 * update gathers the current numbers into a record and compares it with the record of the last
 * drawing; equal records end the update with the window untouched. Resetting that record forces a
 * drawing after the screen was cleared. The text goes into the window without a refresh.
 */
#include "display/status_line.h"

#include <cstdio>

#include "core/game_state.h"
#include "display/screen.h"

namespace {

struct shown_values {
    int hit_points = 0;
    int experience = 0;
    // Unlike the zeros, -1 is no amount of gold a player carries, so a reset record differs from
    // the current one.
    int gold = -1;
    int armour_class = 0;
    int strength = 0;
    int depth = 0;
    int hunger_level = 0;
    friend bool operator==(const shown_values&, const shown_values&) = default;
};

constexpr const char* hunger_texts[] = {"", "Hungry", "Weak", "Faint"};

shown_values last_shown;

// The maximum is an 8-bit field, so it never has more than three digits.
int decimal_digits(int8_t n) {
    // Gives 2 for 12 and 0 for 0. With a maximum of 12, 5 hit points print as " 5(12)", so the
    // later fields keep their place.
    int digits = 0;
    for (int rest = n; rest != 0 && digits < 3; rest /= 10) ++digits;
    return digits;
}

int shown_armour_class() {
    return game.worn_armour != nullptr ? game.worn_armour->item.ac_or_charges
                                       : game.player.creature.stats.armour_class;
}

}  // namespace

void update_status_line() {
    const combat_stats& stats = game.player.creature.stats;
    shown_values now{stats.hit_points, stats.experience, game.gold_carried, shown_armour_class(),
                     stats.strength, game.depth, game.hunger_level};
    if (now == last_shown) return;

    int row = cursor_row();
    int col = cursor_col();
    // Both hit point numbers take the width of the maximum.
    int field_width = decimal_digits(stats.max_hit_points);
    // A level outside 0 to 3 would index past the texts, so it shows the empty one.
    int hunger = game.hunger_level >= 0 && game.hunger_level <= 3 ? game.hunger_level : 0;
    char line[160];
    std::snprintf(line, sizeof line, "Level: %d  Gold: %-5d  Hp: %*d(%*d)  Str: %2d(%d)  Ac: %-2d  Exp: %d/%ld  %s",
                  game.depth, game.gold_carried, field_width, stats.hit_points, field_width,
                  stats.max_hit_points, stats.strength, game.peak_stats.strength, now.armour_class,
                  stats.level, static_cast<long>(stats.experience), hunger_texts[hunger]);
    // The status line never spills past the screen's last column.
    line[screen_cols() < static_cast<int>(sizeof line) ? screen_cols() : sizeof line - 1] = '\0';
    put_text(screen_lines() - 1, 0, line);
    clear_to_line_end();
    last_shown = now;
    move_cursor(row, col);
}

void reset_status_line() {
    last_shown = shown_values{};
}
