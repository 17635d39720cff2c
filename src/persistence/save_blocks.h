// The blocks of the save file, each as a writer and its mirror reader side
// by side, so that one can be checked against the other line by line.
#pragma once

#include <cstdint>

#include "core/records.h"
#include "persistence/save_bytes.h"

// Block identifiers.
constexpr int32_t RSID_STATS = static_cast<int32_t>(0xABCD0001u);
constexpr int32_t RSID_THING = static_cast<int32_t>(0xABCD0002u);
constexpr int32_t RSID_OBJECT = static_cast<int32_t>(0xABCD0003u);
constexpr int32_t RSID_MAGICITEMS = static_cast<int32_t>(0xABCD0004u);
constexpr int32_t RSID_OBJECTLIST = static_cast<int32_t>(0xABCD0007u);
constexpr int32_t RSID_MONSTERLIST = static_cast<int32_t>(0xABCD0009u);
constexpr int32_t RSID_MONSTERS = static_cast<int32_t>(0xABCD000Bu);
constexpr int32_t RSID_WINDOW = static_cast<int32_t>(0xABCD000Du);
constexpr int32_t RSID_DAEMONS = static_cast<int32_t>(0xABCD000Eu);

// No list can hold more records than the map has squares; a larger count is
// refused before anything is allocated for it.
constexpr int32_t MAX_LIST_COUNT = 80 * 32;

// The index of a room in the room table; -1 for a passage record or none.
int32_t room_index(const room* place);

void write_stats(save_writer& out, const combat_stats& stats);
void read_stats(save_reader& in, combat_stats& stats);

void write_item(save_writer& out, const entity& item);
void read_item(save_reader& in, entity& item);

void write_item_list(save_writer& out, const entity* list);
// Frees what `list` held and reads the file's list in its place.
void read_item_list(save_reader& in, entity*& list);

// A creature (the player or a monster) must stand on the map.
void write_creature(save_writer& out, const entity& creature);
void read_creature(save_reader& in, entity& creature);

void write_creature_list(save_writer& out, const entity* list);
void read_creature_list(save_reader& in, entity*& list);
// Targets held as list positions become the monsters' locations once the
// whole list is in.
void resolve_monster_targets();

void write_room(save_writer& out, const room& place);
void read_room(save_reader& in, room& place);
// The rooms (9) or passages (13), preceded by their count.
void write_rooms(save_writer& out, const room* places, int count);
void read_rooms(save_reader& in, room* places, int capacity);

void write_kind_table(save_writer& out, const kind_info* rows, int count);
void read_kind_table(save_reader& in, kind_info* rows, int capacity);

void write_monster_stats(save_writer& out);
void read_monster_stats(save_reader& in);

void write_timers(save_writer& out);
void read_timers(save_reader& in);
// The numbers under which the timers' routines are written. The routines
// belong to every subsystem and their table to start-up, which sets these.
struct routine_numbering {
    int (*number_of)(timer_routine routine);
    timer_routine (*routine_of)(int number);
    timer_routine (*unnumbered)();
};
void on_routine_numbers(routine_numbering numbering);

// The playing area of the main window, `lines` by `cols`; the message line
// is written blank, as the game clears it before saving.
void write_screen(save_writer& out, int lines, int cols);
void read_screen(save_reader& in);

void write_monster_squares(save_writer& out);
void read_monster_squares(save_reader& in);

// The position of a record in a list, from 0; -1 when it is not there.
int32_t list_position(const entity* list, const entity* record);
int32_t list_length(const entity* list);
// The record at a position, or null past the end.
entity* list_entry(entity* list, int32_t position);
