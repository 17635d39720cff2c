/*
 * Writes the blocks of a save file field by field and reads them back in the same order. The
 * fields carry no names, so a change on one side needs the same change on the other. Pointers go
 * into the file as positions in lists or tables, which fixes the order of reading: items before
 * the creatures that may target them, the monster list before its squares, and
 * resolve_monster_targets once the monsters are complete. After a failed read the game's lists and
 * tables hold whatever was read up to then.
 */
#include "persistence/save_blocks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/process_exit.h"
#include "display/screen.h"
#include "display/screen_cells.h"
#include "dungeon/level_map.h"

namespace {

// Target kinds of a creature block.
constexpr int32_t TARGET_PLAYER_OR_NONE = 0;
// The kind says what the index after it counts: monsters, items or rooms. With
// TARGET_PLAYER_OR_NONE an index of 1 means the player and 0 no target.
constexpr int32_t TARGET_MONSTER = 1;
constexpr int32_t TARGET_ITEM = 2;
constexpr int32_t TARGET_GOLD = 3;

constexpr int HIGHEST_ROUTINE_NUMBER = 9;
// Translates between timer routines and their numbers in the file; on_routine_numbers sets it.
routine_numbering numbering{};

void read_block_id(save_reader& in, int32_t expected, const char* name) {
    int32_t id = expected;
    in.int32(id);
    // The failure is tested first, so that a read that broke off is not reported as a wrong
    // identifier.
    if (in.failed() || id == expected) return;
    char first[96];
    std::snprintf(first, sizeof first, "Invalid id. %x != %x(%s)\n", static_cast<unsigned>(id),
                  static_cast<unsigned>(expected), name);
    in.refuse(first, "Sorry, invalid save game format");
}

// A count of rows, slots or rooms: fewer than the capacity leaves the rest.
int32_t read_count(save_reader& in, int32_t capacity, const char* what) {
    int32_t count = 0;
    in.int32(count);
    if (in.failed()) return 0;
    if (count > capacity) {
        char first[96];
        std::snprintf(first, sizeof first, "Incorrect number of %s in block. %d > %d.", what, count, capacity);
        in.refuse(first, "Sorry, invalid save game format");
        return 0;
    }
    // A negative count is taken as 0 here, while read_list_count refuses it.
    return count < 0 ? 0 : count;
}

// A list's count: it decides how many records are allocated.
int32_t read_list_count(save_reader& in, const char* what) {
    int32_t count = 0;
    in.int32(count);
    if (in.failed()) return 0;
    if (count < 0 || count > MAX_LIST_COUNT) {
        char first[96];
        std::snprintf(first, sizeof first, "Incorrect number of %s in block. %d > %d.\n", what, count,
                      MAX_LIST_COUNT);
        in.refuse(first, "Sorry, invalid save game format\n");
        return 0;
    }
    return count;
}

void require_on_map(save_reader& in, map_pos p) {
    if (in.failed() || on_map(p)) return;
    char first[96];
    std::snprintf(first, sizeof first, "Position is off the map. (%d, %d)\n", p.y, p.x);
    in.refuse(first, "Sorry, invalid save game format\n");
}

// Valid kinds run from 0 to one less than the result. 0 means an unknown class, -1 a known class
// whose kind require_known_kind does not check.
int kinds_of_class(char item_class) {
    switch (item_class) {
        case POTION: return POTION_KIND_COUNT;
        case SCROLL: return SCROLL_KIND_COUNT;
        case FOOD: return FOOD_KIND_COUNT;
        case WEAPON: return WEAPON_KIND_COUNT;
        case ARMOUR: return ARMOUR_KIND_COUNT;
        case RING: return RING_KIND_COUNT;
        case STICK: return STICK_KIND_COUNT;
        case GOLD:
        case AMULET: return -1;  // no kind table
        default: return 0;
    }
}

// The names and tables of the game are indexed by an item's class and kind.
void require_known_kind(save_reader& in, const item_view& view) {
    if (in.failed()) return;
    int kinds = kinds_of_class(view.item_class);
    if (kinds == 0)
        in.refuse_format("Item class is out of range. %ld > %ld\n", static_cast<unsigned char>(view.item_class), 0);
    else if (kinds > 0 && (view.kind < 0 || view.kind >= kinds))
        in.refuse_format("Item kind is out of range. %ld > %ld\n", view.kind, kinds - 1);
}

// Finds the target by address, not by coordinates, since two things on one square have location
// fields of their own. The third monster is written as 1 and 2, the player as 0 and 1, no target
// as 0 and 0.
void write_target(save_writer& out, const map_pos* target) {
    int32_t kind = TARGET_PLAYER_OR_NONE;
    int32_t index = 1;
    if (target == &game.player.creature.location) {
        index = 1;
    } else if (target == nullptr) {
        index = 0;
    } else {
        int32_t position = 0;
        // The test of kind ends this and the later searches at the first match; the bound on
        // position ends the walk of a list that loops.
        for (const entity* m = game.level_monsters; m != nullptr && kind == 0 && position <= MAX_LIST_COUNT;
             m = m->next, ++position) {
            if (&m->creature.location != target) continue;
            kind = TARGET_MONSTER;
            index = position;
        }
        position = 0;
        for (const entity* i = game.level_items; i != nullptr && kind == 0 && position <= MAX_LIST_COUNT;
             i = i->next, ++position) {
            if (&i->item.location != target) continue;
            kind = TARGET_ITEM;
            index = position;
        }
        for (int r = 0; r < MAX_ROOMS && kind == 0; ++r) {
            if (&game.room_table[r].gold_pos != target) continue;
            kind = TARGET_GOLD;
            index = r;
        }
        // Anything else is written as the player and comes back as the player.
        if (kind == 0) index = 1;
    }
    out.int32(kind);
    out.int32(index);
}

// Items and gold are resolved at once, so game.level_items must already be read. A monster may
// stand further on in the list being read, so its index waits in target_index for
// resolve_monster_targets.
void read_target(save_reader& in, creature_view& creature) {
    int32_t kind = 0;
    int32_t index = 0;
    in.int32(kind);
    in.int32(index);
    creature.target = nullptr;
    creature.target_index = -1;
    switch (kind) {
        case TARGET_PLAYER_OR_NONE:
            if (index == 1) creature.target = &game.player.creature.location;
            break;
        case TARGET_MONSTER: creature.target_index = index; break;
        case TARGET_ITEM:
            // A position outside the list leaves the creature without a target, while a room index
            // out of range is refused.
            if (entity* item = list_entry(game.level_items, index)) creature.target = &item->item.location;
            break;
        case TARGET_GOLD:
            if (index < 0 || index >= MAX_ROOMS)
                in.refuse_format("Room index is out of range. %ld > %ld\n", index, MAX_ROOMS - 1);
            else
                creature.target = &game.room_table[index].gold_pos;
            break;
        default: break;
    }
}

// Records join their list as they are made, so that a failed read leaves
// nothing unowned.
void append_record(entity*& list, entity*& last, entity* record) {
    // last must be null while the list is empty. It then follows the end, so a record is added
    // without walking the list.
    if (last == nullptr) {
        list = record;
    } else {
        last->next = record;
        record->prev = last;
    }
    last = record;
}

void discard_creature_lists(entity*& list) {
    // The carried items go first, while the creatures that hold their lists still exist.
    for (entity* creature = list; creature != nullptr; creature = creature->next)
        free_list(creature->creature.carried);
    free_list(list);
}

}  // namespace

// The first record has position 0; null, or a record that is not in the list, gives -1. The bound
// ends the search in a list that loops.
int32_t list_position(const entity* list, const entity* record) {
    int32_t position = 0;
    for (const entity* e = list; e != nullptr && position <= MAX_LIST_COUNT; e = e->next, ++position)
        if (e == record) return position;
    return -1;
}

// A list broken into a loop (a signal in the middle of a change) stops the
// count just past the largest list a file may hold.
int32_t list_length(const entity* list) {
    int32_t count = 0;
    for (const entity* e = list; e != nullptr && count <= MAX_LIST_COUNT; e = e->next) ++count;
    return count;
}

// Gives -1 for null and for a room outside game.room_table; read_creature turns -1 back into null.
int32_t room_index(const room* place) {
    for (int r = 0; r < MAX_ROOMS; ++r)
        if (place == &game.room_table[r]) return r;
    return -1;
}

// The reverse of list_position: position 2 takes two steps from the head. A position at or past
// the length runs into the null at the end and returns it.
entity* list_entry(entity* list, int32_t position) {
    if (position < 0) return nullptr;
    entity* e = list;
    for (; e != nullptr && position > 0; e = e->next) --position;
    return e;
}

// The damage text goes out as its whole array, whatever its length, and read_stats asks for a
// field of the same size; otherwise the fields after it would be read from the wrong place.
void write_stats(save_writer& out, const combat_stats& stats) {
    out.int32(RSID_STATS);
    out.int32(stats.strength);
    out.int32(stats.experience);
    out.byte(static_cast<uint8_t>(stats.level));
    out.byte(static_cast<uint8_t>(stats.armour_class));
    out.int16(stats.hit_points);
    out.bytes(stats.damage_dice, sizeof stats.damage_dice);
    out.byte(static_cast<uint8_t>(stats.max_hit_points));
}

// The identifier is read but not compared.
void read_stats(save_reader& in, combat_stats& stats) {
    int32_t id = 0;
    in.int32(id);
    in.int32(stats.strength);
    in.int32(stats.experience);
    in.byte(stats.level);
    in.byte(stats.armour_class);
    in.int16(stats.hit_points);
    in.text_field(stats.damage_dice, sizeof stats.damage_dice);
    in.byte(stats.max_hit_points);
}

void write_item(save_writer& out, const entity& item) {
    const item_view& v = item.item;
    out.int32(RSID_OBJECT);
    out.byte(static_cast<uint8_t>(v.item_class));
    out.pair(v.location);
    out.byte(static_cast<uint8_t>(v.fired_by));
    out.bytes(v.wield_damage, sizeof v.wield_damage);
    out.bytes(v.thrown_damage, sizeof v.thrown_damage);
    out.byte(static_cast<uint8_t>(v.quantity));
    out.byte(static_cast<uint8_t>(v.kind));
    out.byte(static_cast<uint8_t>(v.hit_bonus));
    out.byte(static_cast<uint8_t>(v.damage_bonus));
    out.int16(v.ac_or_charges);
    out.int16(static_cast<int16_t>(v.flags));
    out.byte(static_cast<uint8_t>(v.missile_group));
}

void read_item(save_reader& in, entity& item) {
    item_view& v = item.item;
    read_block_id(in, RSID_OBJECT, "RSID_OBJECT");
    in.byte(v.item_class);
    in.pair(v.location);
    in.byte(v.fired_by);
    in.text_field(v.wield_damage, sizeof v.wield_damage);
    in.text_field(v.thrown_damage, sizeof v.thrown_damage);
    in.byte(v.quantity);
    in.byte(v.kind);
    in.byte(v.hit_bonus);
    in.byte(v.damage_bonus);
    in.int16(v.ac_or_charges);
    in.int16(v.flags);
    in.byte(v.missile_group);
    // Needs both class and kind, so it waits until they are read. A refused item is already in its
    // list with the bad kind, so the list must not be used after a failure.
    require_known_kind(in, v);
}

void write_item_list(save_writer& out, const entity* list) {
    int32_t count = list_length(list);
    out.int32(RSID_OBJECTLIST);
    out.int32(count);
    // read_list_count would refuse such a count. list_length returns at most one more than the
    // limit, so counting down in the loop below ends even when the list loops.
    if (count > MAX_LIST_COUNT) out.give_up();
    for (const entity* e = list; e != nullptr && count-- > 0; e = e->next) write_item(out, *e);
}

// The identifier is read but not compared.
void read_item_list(save_reader& in, entity*& list) {
    // The old items are freed before the first byte is read, so pointers into the old list are
    // void even when the read fails.
    free_list(list);
    int32_t id = 0;
    in.int32(id);
    int32_t count = read_list_count(in, "items");
    entity* last = nullptr;
    // Stops at the first failure; the records made up to then, the last one perhaps partly filled,
    // remain in the list.
    for (int32_t i = 0; i < count && !in.failed(); ++i) {
        entity* item = new_entity();
        append_record(list, last, item);
        read_item(in, *item);
    }
}

void write_creature(save_writer& out, const entity& creature) {
    const creature_view& c = creature.creature;
    out.int32(RSID_THING);
    out.pair(c.location);
    out.flag(c.turn_toggle);
    out.byte(static_cast<uint8_t>(c.letter));
    out.byte(static_cast<uint8_t>(c.shown_as));
    out.byte(static_cast<uint8_t>(c.under_char));
    write_target(out, c.target);
    out.int16(static_cast<int16_t>(c.flags));
    write_stats(out, c.stats);
    // A room's address means nothing in another run, so its index is stored, with -1 for a
    // creature in no room.
    out.int32(room_index(c.room_ref));
    // The carried items are nested whole inside the creature's block, so the next creature starts
    // after the last of them.
    write_item_list(out, c.carried);
}

// A wrong identifier stops the restore without a message of its own.
void read_creature(save_reader& in, entity& creature) {
    creature_view& c = creature.creature;
    int32_t id = RSID_THING;
    in.int32(id);
    if (!in.failed() && id != RSID_THING) in.refuse("", "");
    in.pair(c.location);
    require_on_map(in, c.location);
    in.flag(c.turn_toggle);
    in.byte(c.letter);
    in.byte(c.shown_as);
    in.byte(c.under_char);
    read_target(in, c);
    in.int16(c.flags);
    read_stats(in, c.stats);
    int32_t place = -1;
    in.int32(place);
    if (!in.failed() && (place < -1 || place >= MAX_ROOMS))
        in.refuse_format("Room index is out of range. %ld > %ld\n", place, MAX_ROOMS - 1);
    // The range is tested again because the code goes on after a refusal: a wrong place gives null
    // and not an address outside the table.
    c.room_ref = place >= 0 && place < MAX_ROOMS ? &game.room_table[place] : nullptr;
    read_item_list(in, c.carried);
}

void write_creature_list(save_writer& out, const entity* list) {
    int32_t count = list_length(list);
    out.int32(RSID_MONSTERLIST);
    out.int32(count);
    // The same limit and the same countdown as in write_item_list.
    if (count > MAX_LIST_COUNT) out.give_up();
    for (const entity* e = list; e != nullptr && count-- > 0; e = e->next) write_creature(out, *e);
}

void read_creature_list(save_reader& in, entity*& list) {
    discard_creature_lists(list);
    read_block_id(in, RSID_MONSTERLIST, "RSID_MONSTERLIST");
    int32_t count = read_list_count(in, "monsters");
    entity* last = nullptr;
    for (int32_t i = 0; i < count && !in.failed(); ++i) {
        entity* creature = new_entity();
        append_record(list, last, creature);
        read_creature(in, *creature);
    }
}

// Turns the positions left by read_target into addresses. It must run after read_creature_list has
// filled game.level_monsters, as a monster may target one further down the list.
void resolve_monster_targets() {
    creature_view& player = game.player.creature;
    // The player's target is replaced only when the position exists; otherwise it stays the null
    // that read_target gave it.
    if (player.target_index >= 0)
        if (entity* monster = list_entry(game.level_monsters, player.target_index))
            player.target = &monster->creature.location;
    for (entity* m = game.level_monsters; m != nullptr; m = m->next) {
        creature_view& c = m->creature;
        // Below 0 there is no monster to look up: read_target has already settled the player, an
        // item, gold or no target.
        if (c.target_index < 0) continue;
        entity* monster = list_entry(game.level_monsters, c.target_index);
        c.target = monster != nullptr ? &monster->creature.location : nullptr;
    }
}

void write_room(save_writer& out, const room& place) {
    out.pair(place.location);
    out.pair(place.size);
    out.pair(place.gold_pos);
    out.int32(place.gold_value);
    out.int16(static_cast<int16_t>(place.flags));
    out.byte(static_cast<uint8_t>(place.exit_count));
    // The whole array goes out, not just the first exit_count entries, so that a room takes the
    // same number of fields whatever its exits.
    for (const map_pos& exit : place.exits) out.pair(exit);
}

void read_room(save_reader& in, room& place) {
    in.pair(place.location);
    in.pair(place.size);
    in.pair(place.gold_pos);
    in.int32(place.gold_value);
    in.int16(place.flags);
    in.byte(place.exit_count);
    for (map_pos& exit : place.exits) in.pair(exit);
    // Reading the exits does not depend on the count, so it can be checked after them. MAX_EXITS
    // itself is allowed.
    if (!in.failed() && (place.exit_count < 0 || place.exit_count > MAX_EXITS))
        in.refuse_format("Incorrect number of exits in block. %ld > %ld\n", place.exit_count, MAX_EXITS);
}

void write_rooms(save_writer& out, const room* places, int count) {
    // There is no identifier in front of the rooms, so read_rooms begins with the count as well.
    out.int32(count);
    for (int r = 0; r < count; ++r) write_room(out, places[r]);
}

void read_rooms(save_reader& in, room* places, int capacity) {
    int32_t count = read_count(in, capacity, "rooms");
    for (int32_t r = 0; r < count && !in.failed(); ++r) read_room(in, places[r]);
}

void write_kind_table(save_writer& out, const kind_info* rows, int count) {
    out.int32(RSID_MAGICITEMS);
    out.int32(count);
    for (int r = 0; r < count; ++r) {
        // Probability and worth are what goes into the file; read_kind_table leaves the rest of a
        // row as the running game has it.
        out.byte(static_cast<uint8_t>(rows[r].probability));
        out.int16(rows[r].worth);
    }
}

void read_kind_table(save_reader& in, kind_info* rows, int capacity) {
    read_block_id(in, RSID_MAGICITEMS, "RSID_MAGICITEMS");
    int32_t count = read_count(in, capacity, "magic items");
    for (int32_t r = 0; r < count && !in.failed(); ++r) {
        in.byte(rows[r].probability);
        in.int16(rows[r].worth);
    }
}

void write_monster_stats(save_writer& out) {
    out.int32(RSID_MONSTERS);
    out.int32(MONSTER_KIND_COUNT);
    // The rows carry no monster letter or number; their order in game.monster_table tells which
    // kind the stats belong to.
    for (const monster_kind& kind : game.monster_table) write_stats(out, kind.stats);
}

void read_monster_stats(save_reader& in) {
    read_block_id(in, RSID_MONSTERS, "RSID_MONSTERS");
    int32_t count = read_count(in, MONSTER_KIND_COUNT, "monsters");
    for (int32_t r = 0; r < count && !in.failed(); ++r) read_stats(in, game.monster_table[r].stats);
}

void write_timers(save_writer& out) {
    out.int32(RSID_DAEMONS);
    out.int32(TIMER_SLOT_COUNT);
    for (const timer_slot& slot : game.timer_slots) {
        out.int32(slot.phase);
        // A routine's address may differ in another run, so its number is stored instead.
        out.int32(numbering.number_of(slot.routine));
        out.int32(slot.argument);
        out.int32(slot.turns_left);
    }
}

// Routine number 0 is an empty slot, or one in use by the only routine
// without a number.
void read_timers(save_reader& in) {
    read_block_id(in, RSID_DAEMONS, "RSID_DAEMONS");
    int32_t count = read_count(in, TIMER_SLOT_COUNT, "daemons");
    for (int32_t s = 0; s < count && !in.failed(); ++s) {
        timer_slot& slot = game.timer_slots[s];
        int32_t number = 0;
        in.int32(slot.phase);
        in.int32(number);
        in.int32(slot.argument);
        in.int32(slot.turns_left);
        // Numbers 0 to 9 are accepted, both ends included.
        if (!in.failed() && (number < 0 || number > HIGHEST_ROUTINE_NUMBER))
            in.refuse_format("Daemon index is out of range. %ld > %ld\n", number, HIGHEST_ROUTINE_NUMBER);
        // The phase tells the two meanings of 0 apart: with phase 0 the slot is empty, with
        // another phase it belongs to the routine without a number.
        slot.routine = number == 0 && slot.phase != 0 ? numbering.unnumbered() : numbering.routine_of(number);
    }
}

// Must be called before write_timers or read_timers, which go through these functions for the
// slots they handle.
void on_routine_numbers(routine_numbering given) { numbering = given; }

void write_screen(save_writer& out, int lines, int cols) {
    out.int32(RSID_WINDOW);
    out.int32(lines);
    out.int32(cols);
    // Row 0 is written as blanks whatever it shows, so its text does not come back with the game.
    for (int row = 0; row < lines; ++row)
        for (int col = 0; col < cols; ++col) out.int32(row == 0 ? ' ' : screen_cell(row, col));
}

void read_screen(save_reader& in) {
    int32_t id = RSID_WINDOW;
    in.int32(id);
    if (!in.failed() && id != RSID_WINDOW) {
        char first[96];
        std::snprintf(first, sizeof first, "Invalid head id. %x != %x(RSID_WINDOW)\n", static_cast<unsigned>(id),
                      static_cast<unsigned>(RSID_WINDOW));
        in.refuse(first, "Sorry, invalid save game format");
    }
    int32_t lines = 0;
    int32_t cols = 0;
    in.int32(lines);
    in.int32(cols);
    if (in.failed()) return;
    // A saved screen that does not fit ends the process with status 1 instead of failing the
    // reader, so the caller gets no error to handle. Curses is ended first to give the terminal
    // back.
    if (lines > main_window_lines() || cols > main_window_cols()) {
        end_curses();
        end_process(1);
    }
    for (int row = 0; row < lines; ++row) {
        for (int col = 0; col < cols; ++col) {
            int32_t cell = ' ';
            in.int32(cell);
            // Leaves before a cell that was not read is drawn; those already drawn stay on the
            // screen.
            if (in.failed()) return;
            put_screen_cell(row, col, cell);
        }
    }
    // On a taller screen the status line moves down; its old line is blanked.
    if (lines > 0 && lines < std::min(main_window_lines(), MAP_ROWS))
        for (int col = 0; col < cols; ++col) put_screen_cell(lines - 1, col, ' ');
}

// Squares go column by column, x outside and y inside, without an identifier or a count, so the
// reader must loop the same way. An empty square is -1, which list_position gives for null.
void write_monster_squares(save_writer& out) {
    for (int x = 0; x < MAP_COLS; ++x)
        for (int y = 0; y < MAP_ROWS; ++y) out.int32(list_position(game.level_monsters, game.monster_at[x][y]));
}

void read_monster_squares(save_reader& in) {
    // The monster list must be read before the squares. With no monsters the count is 0, and -1 is
    // the one index accepted.
    int32_t count = list_length(game.level_monsters);
    for (int x = 0; x < MAP_COLS; ++x) {
        for (int y = 0; y < MAP_ROWS; ++y) {
            int32_t index = -1;
            in.int32(index);
            if (!in.failed() && (index < -1 || index >= count))
                in.refuse_format("Monster index is out of range. %ld > %ld\n", index, count - 1);
            // After a failure the remaining squares become null, so that none keeps a pointer to a
            // monster of the list that was replaced.
            game.monster_at[x][y] = in.failed() ? nullptr : list_entry(game.level_monsters, index);
        }
    }
}
