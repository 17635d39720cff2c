/*
 * Builds the text of an ending's record in memory and returns it as one string. ending_record_text
 * joins a heading and five sections in a fixed order; the section helpers return their own
 * strings, taken from the global game, the message history or the map rows passed in. Names and
 * messages lose their line breaks as they are added, and make_printable runs once over the joined
 * text, so a new section needs no byte filter of its own.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "core/item_tables.h"
#include "display/message_history.h"
#include "items/item_names.h"
#include "persistence/ending_record.h"
#include "persistence/score_list.h"
#include "persistence/score_notes.h"

namespace {

constexpr int RECORDED_MESSAGES = 30;

// The result is cut at 159 characters, so this suits numbers and short wording; names and other
// text of unknown length are joined as strings instead.
std::string formatted(const char* format, auto... values) {
    char line[160];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

// Each name and message keeps to its line, so that a program reading the
// record's "Key: value" lines finds every key where it belongs.
std::string one_line(std::string text) {
    // The line break has to go here because make_printable lets it through: a name "A\nGold: 9"
    // becomes "A?Gold: 9" and cannot pose as a second key.
    std::replace(text.begin(), text.end(), '\n', '?');
    return text;
}

// The cause is read only for a killing; the other endings pass 0.
std::string how_it_ended(int ending, char cause) {
    if (ending == ENDING_KILLED) return std::string("killed by ") + kill_name(cause, true);
    return ending == ENDING_WINNER ? "won" : "quit";
}

int32_t armour_class_shown() {
    // The armour's own figure replaces the player's; the two are not added.
    return game.worn_armour != nullptr ? game.worn_armour->item.ac_or_charges
                                       : game.player.creature.stats.armour_class;
}

std::string player_section(int ending, char cause, int32_t score) {
    const combat_stats& stats = game.player.creature.stats;
    std::string text = "Name: " + one_line(game.player_name) + "\n";
    text += formatted("Dungeon: %d\n", game.dungeon_number);
    text += "Ended: " + how_it_ended(ending, cause) + "\n";
    text += formatted("Depth: %d (deepest %d)\n", game.depth, game.max_depth);
    text += formatted("Gold: %d\n", game.gold_carried);
    text += formatted("Score: %d", score);
    if (const char* reason = unentered_reason(score)) text += std::string(" (not entered in the list: ") + reason + ")";
    text += "\n";
    text += formatted("Level: %d (experience %d)\n", stats.level, stats.experience);
    text += formatted("Hit points: %d (of %d)\n", stats.hit_points, stats.max_hit_points);
    text += formatted("Strength: %d (of %d)\n", stats.strength, game.peak_stats.strength);
    text += formatted("Armour class: %d\n", armour_class_shown());
    return text;
}

std::string pack_section() {
    std::string text = "\nPack\n";
    char letter = 'a';
    for (entity* item = game.player.creature.carried; item != nullptr; item = item->next, ++letter)
        text += std::string(1, letter) + ") " + one_line(true_item_name(item)) + "\n";
    // The letter moves on once per item, so it is still 'a' only when the pack was empty.
    if (letter == 'a') text += "Nothing\n";
    return text;
}

std::string discoveries_section() {
    std::string text = "\nDiscovered\n";
    bool any = false;
    for (char item_class : {POTION, SCROLL, RING, STICK}) {
        for (int kind = 0; kind < kind_count(item_class); ++kind) {
            if (!kind_discovered(item_class, kind)) continue;
            // item_name wants an item, not a kind, so a zeroed one is filled in for the call and
            // never joins the game.
            entity scratch{};
            scratch.item.item_class = item_class;
            scratch.item.kind = static_cast<int8_t>(kind);
            scratch.item.quantity = 1;
            text += one_line(item_name(&scratch, false)) + "\n";
            any = true;
        }
    }
    if (!any) text += "Nothing\n";
    return text;
}

std::string messages_section() {
    std::string text = "\nLast messages\n";
    // With 45 messages kept this starts at 15 and shows 15 to 44; with 30 or fewer it starts at 0.
    int first = history_size() > RECORDED_MESSAGES ? history_size() - RECORDED_MESSAGES : 0;
    for (int i = first; i < history_size(); ++i) {
        history_entry entry = history_at(i);
        text += one_line(entry.text);
        if (entry.count > 1) text += formatted(" (x%d)", entry.count);
        text += "\n";
    }
    return text;
}

std::string map_section(const std::vector<std::string>& view) {
    std::string text = "\nMap\n";
    for (const std::string& row : view) text += row + "\n";
    return text;
}

// Names and messages may hold any byte a player typed or a file carried:
// none reaches a terminal that shows the record.
void make_printable(std::string& text) {
    for (char& ch : text) {
        unsigned char byte = static_cast<unsigned char>(ch);
        if (ch != '\n' && (byte < 32 || byte > 126)) ch = '?';
    }
}

}  // namespace

std::string ending_record_text(int ending, char cause, int32_t score, const std::vector<std::string>& view) {
    // The cause's name is built in the game's scratch text, which a save
    // holds: a record, written or not, must leave the game as it was.
    char kept_scratch[sizeof game.scratch_text];
    std::memcpy(kept_scratch, game.scratch_text, sizeof kept_scratch);
    std::string text = "Grolt: the record of a game\n\n";
    text += player_section(ending, cause, score);
    text += pack_section();
    text += discoveries_section();
    text += messages_section();
    text += map_section(view);
    make_printable(text);
    std::memcpy(game.scratch_text, kept_scratch, sizeof kept_scratch);
    return text;
}
