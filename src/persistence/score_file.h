// The score file's ten entries: their bytes on disk, the junk that fills an
// empty place, and where a new result ranks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/records.h"

constexpr int SCORE_ENTRY_COUNT = 10;
constexpr std::size_t SCORE_NAME_SIZE = 80;
constexpr std::size_t SCORE_LINE_SIZE = 100;
constexpr std::size_t SCORE_ENTRY_SIZE = SCORE_NAME_SIZE + SCORE_LINE_SIZE;
constexpr std::size_t SCORE_FILE_SIZE = SCORE_ENTRY_SIZE * SCORE_ENTRY_COUNT;

using score_table = std::array<score_entry, SCORE_ENTRY_COUNT>;

// Every entry gets points 0, a name of random bytes and random fields,
// drawn from the game's generator.
void fill_with_junk(score_table& table);
// The junk of one entry that a deletion frees; its user id is kept.
void refill_freed_entry(score_entry& entry);

// Reads the entries from the start of the file. A field cut short by the
// file's end is not used, so the entry keeps what it had. False on a read
// error. `lines_read`, when given, receives how many entries had a text line
// that could be read; a whole file written by the game has ten.
bool read_score_table(int fd, score_table& table, int* lines_read = nullptr);
// Writes all ten entries in one write from the start of the file; false
// unless every byte went out.
bool write_score_table(int fd, const score_table& table);

// The place where `amount` ranks (ties go below), or -1 when it ranks
// nowhere.
int rank_of(const score_table& table, int32_t amount);
// Moves the entries from `place` down one and puts `entry` there.
void insert_entry(score_table& table, int place, const score_entry& entry);
// Moves the entries below `place` up one; the last place gets fresh junk.
void delete_entry(score_table& table, int place);
