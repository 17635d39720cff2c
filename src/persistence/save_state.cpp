/*
 * Turns the global game state into the body of a save file and back. The write and read halves
 * visit the same fields in the same order, and nothing here writes a name beside a value, so a
 * change to one half needs the matching change in the other. Pointers into tables and lists travel
 * as indexes and are looked up again on reading. Reading overwrites the live state as it goes,
 * while the reader remembers a refusal until the end, so after a false result the state may
 * already be partly replaced.
 */
#include "persistence/save_state.h"

#include <cstdio>
#include <cstring>

#include "core/game_state.h"
#include "dungeon/level_map.h"
#include "persistence/save_blocks.h"

namespace {

// The version text of a restored game: the file's own.
char restored_version[SAVE_TEXT_LIMIT] = {};

// Compares addresses, not letters: `entry` must be the very pointer the table holds, and an equal
// text stored elsewhere gives -1. The writers below pass pointers that the readers took straight
// from these tables.
template <typename T, std::size_t N>
int32_t entry_index(const std::array<T, N>& table, const char* entry, const char* T::*field) {
    for (std::size_t i = 0; i < N; ++i)
        if (table[i].*field == entry) return static_cast<int32_t>(i);
    return -1;
}

// The same search by address, for tables that hold bare names instead of records.
template <std::size_t N>
int32_t entry_index(const std::array<const char*, N>& table, const char* entry) {
    for (std::size_t i = 0; i < N; ++i)
        if (table[i] == entry) return static_cast<int32_t>(i);
    return -1;
}

// A negative index is a missing reference; one past the table is refused.
int32_t read_entry_index(save_reader& in, int32_t entries) {
    int32_t index = -1;
    in.int32(index);
    if (in.failed()) return -1;
    // Negative values are returned as they came, so callers test for >= 0 before indexing. For a
    // table of 20 entries, 19 passes and 20 is refused.
    if (index >= entries) {
        char first[96];
        std::snprintf(first, sizeof first, "String index is out of range. %d > %d\n", index, entries);
        in.refuse(first, "Sorry, invalid save game format\n");
        return -1;
    }
    return index;
}

bool is_staff(const char* type) { return type != nullptr && std::strcmp(type, STAFF_TYPE) == 0; }

// Mirror pairs, one per stretch of the body.

void write_flags(save_writer& out) {
    // A flag is known only by its place in this list. read_flags holds the addresses in the same
    // order, so a flag added or moved here must be added or moved there too.
    for (bool value : {game.command_took_time, game.score_disabled, game.has_amulet, game.askme,
                       game.halt_at_doors, game.flush, game.run_first_step, game.shell_active, game.jump,
                       game.passgo, game.game_running, game.player_running, game.keep_last_message, game.step,
                       game.terse, game.wizard_mode})
        out.flag(value);
}

void read_flags(save_reader& in) {
    for (bool* value : {&game.command_took_time, &game.score_disabled, &game.has_amulet, &game.askme,
                        &game.halt_at_doors, &game.flush, &game.run_first_step, &game.shell_active, &game.jump,
                        &game.passgo, &game.game_running, &game.player_running, &game.keep_last_message,
                        &game.step, &game.terse, &game.wizard_mode})
        in.flag(*value);
}

// Scroll titles are saved as text, but colours, stones and materials are pointers to table names,
// so their table index is saved instead.
void write_identification(save_writer& out) {
    for (int k = 0; k < SCROLL_KIND_COUNT; ++k) {
        out.text(game.scroll_titles[k]);
        out.flag(game.scroll_known[k]);
        out.text(game.scroll_guesses[k], true);
    }
    for (int k = 0; k < POTION_KIND_COUNT; ++k) {
        out.int32(entry_index(colour_names, game.potion_colours[k]));
        out.flag(game.potion_known[k]);
        out.text(game.potion_guesses[k], true);
    }
    for (int k = 0; k < RING_KIND_COUNT; ++k) {
        out.int32(entry_index(stone_table, game.ring_stones[k], &stone_info::name));
        out.flag(game.ring_known[k]);
        out.text(game.ring_guesses[k], true);
    }
    for (int k = 0; k < STICK_KIND_COUNT; ++k) {
        // The type goes out before the material because it says which table the index belongs to:
        // 0 then 3 means wood_names[3], 1 then 3 means metal_names[3].
        bool staff = is_staff(game.stick_types[k]);
        out.int32(staff ? 0 : 1);
        out.int32(staff ? entry_index(wood_names, game.stick_materials[k])
                        : entry_index(metal_names, game.stick_materials[k]));
        out.flag(game.stick_known[k]);
        out.text(game.stick_guesses[k], true);
    }
}

void read_identification(save_reader& in) {
    for (int k = 0; k < SCROLL_KIND_COUNT; ++k) {
        in.text(game.scroll_titles[k], NAME_SIZE);
        in.flag(game.scroll_known[k]);
        in.text(game.scroll_guesses[k], NAME_SIZE);
    }
    for (int k = 0; k < POTION_KIND_COUNT; ++k) {
        int32_t colour = read_entry_index(in, COLOUR_COUNT);
        // A missing or refused index leaves null here, never a pointer from the game that was
        // running before the restore.
        game.potion_colours[k] = colour >= 0 ? colour_names[colour] : nullptr;
        in.flag(game.potion_known[k]);
        in.text(game.potion_guesses[k], NAME_SIZE);
    }
    for (int k = 0; k < RING_KIND_COUNT; ++k) {
        int32_t stone = read_entry_index(in, STONE_COUNT);
        game.ring_stones[k] = stone >= 0 ? stone_table[stone].name : nullptr;
        in.flag(game.ring_known[k]);
        in.text(game.ring_guesses[k], NAME_SIZE);
    }
    for (int k = 0; k < STICK_KIND_COUNT; ++k) {
        int32_t wand = 0;
        in.int32(wand);
        // Only 0 means a staff; every other number is taken as a wand. The line below picks its
        // upper limit by the same test, so a staff's index cannot run past the wood table nor a
        // wand's past the metal table.
        game.stick_types[k] = wand == 0 ? STAFF_TYPE : WAND_TYPE;
        int32_t material = read_entry_index(in, wand == 0 ? WOOD_COUNT : METAL_COUNT);
        game.stick_materials[k] = material < 0 ? nullptr : wand == 0 ? wood_names[material] : metal_names[material];
        in.flag(game.stick_known[k]);
        in.text(game.stick_guesses[k], NAME_SIZE);
    }
}

void write_counters(save_writer& out) {
    // Position alone identifies a counter too; read_counters must list the same ones in the same
    // order.
    for (int32_t value : {game.max_depth, game.trap_count, game.dungeon_number, game.depth, game.gold_carried,
                          game.stuck_turns, game.helpless_turns, game.pack_count, game.gold_at_command_start,
                          game.levels_without_food, game.repeat_count, game.fungus_grip, game.rest_turns,
                          game.stomach_turns, game.next_group, game.hunger_level, game.rng_seed})
        out.int32(value);
}

void read_counters(save_reader& in) {
    for (int32_t* value : {&game.max_depth, &game.trap_count, &game.dungeon_number, &game.depth,
                           &game.gold_carried, &game.stuck_turns, &game.helpless_turns, &game.pack_count,
                           &game.gold_at_command_start, &game.levels_without_food, &game.repeat_count,
                           &game.fungus_grip, &game.rest_turns, &game.stomach_turns, &game.next_group,
                           &game.hunger_level, &game.rng_seed})
        in.int32(*value);
    // Both 0 and MAX_PACK are accepted. After an earlier failure the check is skipped, since the
    // count may then not have come from the file.
    if (!in.failed() && (game.pack_count < 0 || game.pack_count > MAX_PACK))
        in.refuse_format("Incorrect number of items in pack. %ld > %ld\n", game.pack_count, MAX_PACK);
}

// Holds the addresses of the game's own pointers, so that one loop can save them and another can
// set them. The order of the four is the order in the file.
entity** const pack_references[] = {&game.worn_armour, &game.wielded_weapon, &game.left_ring, &game.right_ring};

// An item in use is also an item in the pack, so its position in the carried list is saved rather
// than a second copy of it.
void write_pack_references(save_writer& out) {
    for (entity** reference : pack_references) out.int32(list_position(game.player.creature.carried, *reference));
}

// Needs the carried list already rebuilt, so read_creature for the player must come first.
// Otherwise the positions would be looked up in the wrong list.
void read_pack_references(save_reader& in) {
    for (entity** reference : pack_references) {
        int32_t position = -1;
        in.int32(position);
        *reference = list_entry(game.player.creature.carried, position);
        // A negative position means that nothing is worn or held there. One of 0 or more must find
        // an item: with five items in the pack, position 5 finds none and is refused with "5 > 4".
        if (!in.failed() && position >= 0 && *reference == nullptr)
            in.refuse_format("Pack index is out of range. %ld > %ld\n", position,
                             list_length(game.player.creature.carried) - 1);
    }
}

// The game indexes the passage records by the low bits of a passage square.
void check_passage_numbers(save_reader& in) {
    // Both loop conditions stop at the first bad square, so one damaged map gives one refusal.
    for (int x = 0; x < MAP_COLS && !in.failed(); ++x) {
        for (int y = 0; y < MAP_ROWS && !in.failed(); ++y) {
            // Squares without the corridor flag pass whatever their low bits hold. For the others
            // the number must be below MAX_PASSAGES, because it is used as an index into the
            // passage records.
            uint8_t flags = game.map_flags[x][y];
            if ((flags & PLACE_CORRIDOR) && (flags & PLACE_PASSAGE_NO) >= MAX_PASSAGES)
                in.refuse_format("Passage index is out of range. %ld > %ld\n", flags & PLACE_PASSAGE_NO,
                                 MAX_PASSAGES - 1);
        }
    }
}

// A creature in a passage is saved without its room; it gets its passage
// record back from where it stands.
void find_missing_places() {
    // Only null references are filled in; a room already restored is kept. read_state calls this
    // last, when the map, the rooms and the passages all come from the file.
    if (game.player.creature.room_ref == nullptr) game.player.creature.room_ref = room_at(game.player.creature.location);
    for (entity* m = game.level_monsters; m != nullptr; m = m->next)
        if (m->creature.room_ref == nullptr) m->creature.room_ref = room_at(m->creature.location);
}

}  // namespace

void write_state(save_writer& out, int screen_lines, int screen_cols) {
    write_flags(out);
    out.byte(static_cast<uint8_t>(game.pending_pickup));
    // The whole array is written, not just the text up to its terminator, so the field takes the
    // same number of bytes in every save.
    out.bytes(game.scratch_text, sizeof game.scratch_text);
    out.byte(static_cast<uint8_t>(game.run_direction));
    write_identification(out);
    out.text(game.version_text);
    out.bytes(game.player_name, sizeof game.player_name);
    out.bytes(game.fruit_name, sizeof game.fruit_name);
    out.bytes(game.map_chars.data(), sizeof game.map_chars);
    out.bytes(game.map_flags.data(), sizeof game.map_flags);
    write_counters(out);
    out.pair(game.previous_pos);
    out.pair(game.dir_delta);
    write_creature(out, game.player);
    // These are positions in the player's pack, so they follow the player, whose pack the reader
    // must have before it can look them up.
    write_pack_references(out);
    write_item_list(out, game.level_items);
    write_creature_list(out, game.level_monsters);
    write_monster_squares(out);
    write_screen(out, screen_lines, screen_cols);
    write_stats(out, game.peak_stats);
    write_rooms(out, game.room_table.data(), MAX_ROOMS);
    // An address would mean nothing in another process, so the room is saved as its index in
    // room_table.
    out.int32(room_index(game.previous_room));
    write_rooms(out, game.passage_table.data(), MAX_PASSAGES);
    write_monster_stats(out);
    write_kind_table(out, game.thing_kinds.data(), THING_KIND_COUNT);
    write_kind_table(out, game.scroll_kinds.data(), SCROLL_KIND_COUNT);
    write_kind_table(out, game.potion_kinds.data(), POTION_KIND_COUNT);
    write_kind_table(out, game.ring_kinds.data(), RING_KIND_COUNT);
    write_kind_table(out, game.stick_kinds.data(), STICK_KIND_COUNT);
    out.pair(game.chase_step);
    out.byte(static_cast<uint8_t>(game.repeated_command));
    out.byte(static_cast<uint8_t>(game.repeated_fight_dir));
    out.byte(static_cast<uint8_t>(game.count_just_typed));
    write_timers(out);
    out.int32(game.wander_counter);
    out.bytes(game.monster_letters, sizeof game.monster_letters);
    out.bytes(game.wanderer_letters, sizeof game.wanderer_letters);
    out.pair(game.move_target);
    out.flag(game.genocide_scroll_made);
}

// The steps follow one another without a test between them; only the one near the end looks at the
// reader's failure state. Each step must therefore bear running after an earlier one has failed.
bool read_state(save_reader& in) {
    read_flags(in);
    in.byte(game.pending_pickup);
    in.text_field(game.scratch_text, sizeof game.scratch_text);
    in.byte(game.run_direction);
    read_identification(in);
    in.text(restored_version, sizeof restored_version);
    // version_text is a pointer, so it is aimed at a static buffer that outlives this call. A
    // later save of the restored game writes this text again, and another restore overwrites it.
    game.version_text = restored_version;
    in.text_field(game.player_name, sizeof game.player_name);
    in.text_field(game.fruit_name, sizeof game.fruit_name);
    in.bytes(game.map_chars.data(), sizeof game.map_chars);
    in.bytes(game.map_flags.data(), sizeof game.map_flags);
    // Can run only once map_flags is loaded, as it looks at the squares in the game state and
    // reads nothing from the file.
    check_passage_numbers(in);
    read_counters(in);
    in.pair(game.previous_pos);
    in.pair(game.dir_delta);
    // Targets are resolved against the lists as the file rebuilds them, so the
    // old level goes first.
    free_level_lists();
    // Brings in the player's pack, on which the next call depends.
    read_creature(in, game.player);
    read_pack_references(in);
    read_item_list(in, game.level_items);
    read_creature_list(in, game.level_monsters);
    // Waits until the player, the items and the monsters are all read, so that a target can be
    // found whichever list holds it.
    resolve_monster_targets();
    read_monster_squares(in);
    read_screen(in);
    read_stats(in, game.peak_stats);
    read_rooms(in, game.room_table.data(), MAX_ROOMS);
    int32_t previous = -1;
    in.int32(previous);
    // Stricter than read_entry_index: -1 stands for no room, but -2 is refused just like
    // MAX_ROOMS.
    if (!in.failed() && (previous < -1 || previous >= MAX_ROOMS))
        in.refuse_format("Room index is out of range. %ld > %ld\n", previous, MAX_ROOMS - 1);
    // The range is tested again because a refusal does not leave the function, and a refused
    // number must not index the table.
    game.previous_room = previous >= 0 && previous < MAX_ROOMS ? &game.room_table[previous] : nullptr;
    read_rooms(in, game.passage_table.data(), MAX_PASSAGES);
    read_monster_stats(in);
    read_kind_table(in, game.thing_kinds.data(), THING_KIND_COUNT);
    read_kind_table(in, game.scroll_kinds.data(), SCROLL_KIND_COUNT);
    read_kind_table(in, game.potion_kinds.data(), POTION_KIND_COUNT);
    read_kind_table(in, game.ring_kinds.data(), RING_KIND_COUNT);
    read_kind_table(in, game.stick_kinds.data(), STICK_KIND_COUNT);
    in.pair(game.chase_step);
    in.byte(game.repeated_command);
    in.byte(game.repeated_fight_dir);
    in.flag(game.count_just_typed);
    read_timers(in);
    in.int32(game.wander_counter);
    in.text_field(game.monster_letters, sizeof game.monster_letters);
    in.text_field(game.wanderer_letters, sizeof game.wanderer_letters);
    in.pair(game.move_target);
    in.flag(game.genocide_scroll_made);
    // Finding places relies on locations and map data from a complete read, so a failed one
    // returns before it.
    if (in.failed()) return false;
    find_missing_places();
    return true;
}
