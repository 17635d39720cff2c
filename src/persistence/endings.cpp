/*
 * Runs the last steps of a game that ends by death, quitting or winning. The three endings follow
 * one path: begin_ending, an interrupt mode, keep_last_view, a screen of their own, then the
 * record, the score, the report on the record and the end of the process. The view must be kept
 * before a screen is cleared, since the record's map comes from it. The gold in the global game is
 * settled before the record and the score, which are both handed that same amount.
 */
#include "persistence/endings.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/game_state.h"
#include "core/process_exit.h"
#include "display/key_input.h"
#include "display/screen.h"
#include "items/item_names.h"
#include "persistence/ending_record.h"
#include "persistence/sale_worth.h"
#include "persistence/score_list.h"
#include "platform/input_points.h"
#include "platform/signals.h"

namespace {

constexpr int TOMBSTONE_TOP = 8;
constexpr const char* tombstone[] = {
    "                       __________",
    "                      /          \\",
    "                     /    REST    \\",
    "                    /      IN      \\",
    "                   /     PEACE      \\",
    "                  /                  \\",
    "                  |                  |",
    "                  |                  |",
    "                  |   killed by a    |",
    "                  |                  |",
    "                  |       1980       |",
    "                 *|     *  *  *      | *",
    "         ________)/\\\\_//(\\/(/\\)/\\//\\/|_)_______",
};
static_assert(std::size(tombstone) == 13);

// The stone's sides stand in columns 18 and 37, which leaves 19 to 36 for text.
constexpr int STONE_CENTRE = 28;
constexpr int NAME_ROW = 14;
constexpr int GOLD_ROW = 15;
constexpr int KILLED_BY_ROW = 16;
constexpr int KILLER_ROW = 17;
constexpr int YEAR_ROW = 18;
// Column of the "a" that ends "killed by a"; the blank after it has room for an "n".
constexpr int ARTICLE_COLUMN = 32;
constexpr int YEAR_COLUMN = 26;

constexpr const char* winner_banner[] = {
    "                                                               ",
    "  @   @               @   @           @          @@@  @     @  ",
    "  @   @               @@ @@           @           @   @     @  ",
    "  @   @  @@@  @   @   @ @ @  @@@   @@@@  @@@      @  @@@    @  ",
    "   @@@@ @   @ @   @   @   @     @ @   @ @   @     @   @     @  ",
    "      @ @   @ @   @   @   @  @@@@ @   @ @@@@@     @   @     @  ",
    "  @   @ @   @ @  @@   @   @ @   @ @   @ @         @   @  @     ",
    "   @@@   @@@   @@ @   @   @  @@@@  @@@@  @@@     @@@   @@   @  ",
    "                                                               ",
    "     Congratulations, you have made it to the light of day!    ",
};
static_assert(std::size(winner_banner) == 10);

// A text centred on the stone. A name too long for the screen starts at the
// left edge and is cut at the right one.
void write_centred(int row, const char* text) {
    int length = static_cast<int>(std::strlen(text));
    // "250 Au" has 6 characters: 28 - 7 / 2 gives column 25, and the text fills 25 to 30.
    int col = STONE_CENTRE - (length + 1) / 2;
    if (col < 0) col = 0;
    char shown[NAME_SIZE + 1] = {};
    // Two limits apply: the precision stops the text at the screen's right edge, and the buffer
    // stops it at NAME_SIZE characters.
    std::snprintf(shown, sizeof shown, "%.*s", screen_cols() - col, text);
    put_text(row, col, shown);
}

void draw_tombstone(char cause, const std::tm& today) {
    clear_window();
    move_cursor(TOMBSTONE_TOP, 0);
    for (const char* line : tombstone) {
        add_text(line);
        add_char('\n');
    }
    write_centred(NAME_ROW, game.player_name);
    char gold[24];
    std::snprintf(gold, sizeof gold, "%d Au", game.gold_carried);
    write_centred(GOLD_ROW, gold);
    const char* killer = kill_name(cause, false);
    write_centred(KILLER_ROW, killer);
    // Starvation takes no article, so the "a" is blanked; a killer with an article suffix turns it
    // into "an". This has to follow the drawing of the stone, which it overwrites.
    if (cause == 's')
        put_char(KILLED_BY_ROW, ARTICLE_COLUMN, ' ');
    else if (article_suffix(killer)[0] != '\0')
        put_char(KILLED_BY_ROW, ARTICLE_COLUMN + 1, 'n');
    char year[16];
    // tm_year counts from 1900, so 124 prints as 2024, over the year in the drawing.
    std::snprintf(year, sizeof year, "%2d", today.tm_year + 1900);
    put_text(YEAR_ROW, YEAR_COLUMN, year);
}

void draw_winner_banner() {
    clear_window();
    move_cursor(0, 0);
    for (const char* line : winner_banner) {
        // The row is read once, before the characters go out at explicit positions, and the cursor
        // is then moved to the next row by hand.
        int row = cursor_row();
        for (int col = 0; line[col] != '\0'; ++col) put_standout_char(row, col, line[col]);
        move_cursor(row + 1, 0);
    }
    add_text("\nYou have joined the elite ranks of those who have escaped the\n");
    add_text("Gloamhold alive.  You journey home and sell all your loot at\n");
    add_text("a great profit and are admitted to the fighters guild.\n");
}

// Rows past the bottom of the screen are not drawn; their worth still counts.
void sell_the_pack() {
    clear_window();
    put_text(0, 0, "   Worth  Item");
    // Saved first because the loop adds to game.gold_carried. With 200 gold and items worth 50 and
    // 30, the last line shows 200 while the game ends up holding 280.
    int32_t gold_brought_out = game.gold_carried;
    int row = 1;
    for (entity* item = game.player.creature.carried; item != nullptr; item = item->next, ++row) {
        int32_t worth = sale_worth(item);
        char line[NAME_SIZE * 2];
        // Rows start at 1 under the heading, so row 1 gives 'a', the first letter of the pack.
        std::snprintf(line, sizeof line, "%c) %5d  %s", 'a' + row - 1, worth, item_name(item, false));
        if (row < screen_lines()) put_text(row, 0, line);
        game.gold_carried += worth;
    }
    char gold_line[48];
    std::snprintf(gold_line, sizeof gold_line, "   %5d  Gold Pieces          ", gold_brought_out);
    if (row < screen_lines()) put_text(row, 0, gold_line);
}

void bottom_left_and_refresh() {
    move_cursor(screen_lines() - 1, 0);
    refresh_window();
}

// A hang-up or termination during the ending has let it enter the result;
// the process then ends as one cut short.
[[noreturn]] void end_after_result() { end_process(ending_cut_short() ? 1 : 0); }

}  // namespace

void death(char cause) {
    begin_ending();
    set_interrupt_mode(interrupt_mode::ignored);
    // Whole-number division rounds the loss down: 257 gold loses 25 and leaves 232, and fewer than
    // 10 pieces lose nothing. Interrupts are ignored just for this change.
    game.gold_carried -= game.gold_carried / 10;
    set_interrupt_mode(interrupt_mode::quiet_exit);
    std::time_t now = game_clock_now();
    std::tm today{};
    localtime_r(&now, &today);
    keep_last_view();
    draw_tombstone(cause, today);
    bottom_left_and_refresh();
    write_ending_record(ENDING_KILLED, cause, game.gold_carried);
    score(game.gold_carried, ENDING_KILLED, cause);
    report_ending_record();
    end_after_result();
}

void quit_ending() {
    begin_ending();
    set_interrupt_mode(interrupt_mode::quiet_exit);
    keep_last_view();
    clear_window();
    char farewell[48];
    std::snprintf(farewell, sizeof farewell, "You quit with %d gold pieces", game.gold_carried);
    put_text(screen_lines() - 2, 0, farewell);
    bottom_left_and_refresh();
    // Quitting costs no tenth of the gold, unlike death.
    write_ending_record(ENDING_QUIT, 0, game.gold_carried);
    score(game.gold_carried, ENDING_QUIT, 0);
    report_ending_record();
    end_after_result();
}

void winner() {
    // No hang-up may save a game already won, nor an interrupt throw the
    // win away: the interrupt waits until the score is posted.
    begin_ending();
    set_interrupt_mode(interrupt_mode::ignored);
    keep_last_view();
    draw_winner_banner();
    put_text(screen_lines() - 1, 0, "--Press space to continue--");
    refresh_window();
    // The banner stays up until the space key, because sell_the_pack clears the window at once.
    wait_for_key(window_id::main, ' ');
    sell_the_pack();
    refresh_window();
    // Must come after sell_the_pack, which adds the worth of the pack to the gold; any earlier,
    // the record and the score would miss it.
    write_ending_record(ENDING_WINNER, 0, game.gold_carried);
    score(game.gold_carried, ENDING_WINNER, 0);
    report_ending_record();
    end_after_result();
}
