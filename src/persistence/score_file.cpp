/*
 * Keeps the ranked score table in a file of fixed-size records and edits it in memory. Each record
 * is a name and a text line of five numbers, scrambled by separate calls that decoding repeats.
 * Whatever the file cannot supply stays as the caller set it, so the table must be filled before
 * it is read. Inserting and deleting change only the table, until write_score_table stores it.
 */
#include "persistence/score_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "core/game_state.h"
#include "core/random.h"
#include "persistence/scramble.h"

namespace {

// One more step of the generator's recurrence, without the reduction that
// rnd applies: the junk fields take the state's upper half whole.
uint16_t next_junk_value() {
    // Unsigned arithmetic lets the product wrap instead of overflowing. From seed 0 the state
    // becomes 13849 and the result is 0; the next call returns 2347.
    uint32_t state = static_cast<uint32_t>(game.rng_seed) * 11109u + 13849u;
    game.rng_seed = static_cast<int32_t>(state);
    return static_cast<uint16_t>(state >> 16);
}

void junk_name(score_entry& entry) {
    // No terminator is added, so a name must be read within its size.
    for (char& byte : entry.name) byte = static_cast<char>(rnd(255));
}

void encode_entry(const score_entry& entry, uint8_t* bytes) {
    std::memcpy(bytes, entry.name, SCORE_NAME_SIZE);
    scramble_bytes(bytes, SCORE_NAME_SIZE);
    char line[SCORE_LINE_SIZE] = {};
    // Points go out as a signed 16-bit number and decode_line casts them back: 40000 is written as
    // -25536 and read as 40000.
    std::snprintf(line, sizeof line, " %d %d %hd %hd %hd \n", entry.ending, entry.user_id, entry.cause,
                  static_cast<int16_t>(entry.points), entry.depth_reached);
    std::memcpy(bytes + SCORE_NAME_SIZE, line, SCORE_LINE_SIZE);
    scramble_bytes(bytes + SCORE_NAME_SIZE, SCORE_LINE_SIZE);
}

// The line is parsed whole or not at all, so a damaged line cannot leave an
// entry half changed.
bool decode_line(const uint8_t* bytes, score_entry& entry) {
    // The extra byte lies outside the unscrambled part and stays zero, so sscanf meets an end even
    // in a damaged line.
    char line[SCORE_LINE_SIZE + 1] = {};
    std::memcpy(line, bytes, SCORE_LINE_SIZE);
    scramble_bytes(reinterpret_cast<uint8_t*>(line), SCORE_LINE_SIZE);
    int ending = 0;
    int user_id = 0;
    short cause = 0;
    short points = 0;
    short depth = 0;
    if (std::sscanf(line, "%d %d %hd %hd %hd", &ending, &user_id, &cause, &points, &depth) != 5) return false;
    entry.ending = ending;
    entry.user_id = user_id;
    entry.cause = cause;
    entry.points = static_cast<uint16_t>(points);
    entry.depth_reached = depth;
    return true;
}

void decode_name(const uint8_t* bytes, score_entry& entry) {
    std::memcpy(entry.name, bytes, SCORE_NAME_SIZE);
    scramble_bytes(reinterpret_cast<uint8_t*>(entry.name), SCORE_NAME_SIZE);
}

}  // namespace

void fill_with_junk(score_table& table) {
    for (score_entry& entry : table) {
        entry.points = 0;
        junk_name(entry);
        entry.ending = next_junk_value();
        entry.depth_reached = static_cast<int16_t>(next_junk_value());
        entry.cause = static_cast<int16_t>(next_junk_value());
        entry.user_id = next_junk_value();
    }
}

// Unlike fill_with_junk, this leaves user_id alone and so draws one junk value fewer from the
// game's generator.
void refill_freed_entry(score_entry& entry) {
    entry.points = 0;
    junk_name(entry);
    entry.ending = next_junk_value();
    entry.depth_reached = static_cast<int16_t>(next_junk_value());
    entry.cause = static_cast<int16_t>(next_junk_value());
}

bool read_score_table(int fd, score_table& table, int* lines_read) {
    uint8_t bytes[SCORE_FILE_SIZE];
    std::size_t have = 0;
    while (have < SCORE_FILE_SIZE) {
        // The explicit offset leaves the descriptor's position alone and lets a short read go on
        // where it stopped.
        ssize_t got = pread(fd, bytes + have, SCORE_FILE_SIZE - have, static_cast<off_t>(have));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    int lines = 0;
    for (int i = 0; i < SCORE_ENTRY_COUNT; ++i) {
        std::size_t start = static_cast<std::size_t>(i) * SCORE_ENTRY_SIZE;
        // Name and line are taken separately, so a file cut off after a name still supplies that
        // name, but the entry is not counted.
        if (have >= start + SCORE_NAME_SIZE) decode_name(bytes + start, table[i]);
        if (have >= start + SCORE_ENTRY_SIZE && decode_line(bytes + start + SCORE_NAME_SIZE, table[i])) ++lines;
    }
    if (lines_read != nullptr) *lines_read = lines;
    return true;
}

bool write_score_table(int fd, const score_table& table) {
    uint8_t bytes[SCORE_FILE_SIZE];
    for (int i = 0; i < SCORE_ENTRY_COUNT; ++i)
        encode_entry(table[i], bytes + static_cast<std::size_t>(i) * SCORE_ENTRY_SIZE);
    ssize_t written;
    do {
        written = pwrite(fd, bytes, SCORE_FILE_SIZE, 0);
    } while (written < 0 && errno == EINTR);
    // A short write is not continued; it counts as failure.
    return written == static_cast<ssize_t>(SCORE_FILE_SIZE);
}

int rank_of(const score_table& table, int32_t amount) {
    // A tie ranks below the older entry: against 500, 300, 0 an amount of 300 gets place 2. An
    // amount of 0 beats nothing and gives -1.
    for (int i = 0; i < SCORE_ENTRY_COUNT; ++i)
        if (static_cast<int32_t>(table[i].points) < amount) return i;
    return -1;
}

void insert_entry(score_table& table, int place, const score_entry& entry) {
    // Moves from the bottom up so that no entry is overwritten before it is copied; the last one
    // drops out. The caller must rule out rank_of's -1 first.
    for (int i = SCORE_ENTRY_COUNT - 1; i > place; --i) table[i] = table[i - 1];
    table[place] = entry;
}

void delete_entry(score_table& table, int place) {
    for (int i = place; i < SCORE_ENTRY_COUNT - 1; ++i) table[i] = table[i + 1];
    // After the shift the last entry stands twice, so its old place is emptied.
    refill_freed_entry(table[SCORE_ENTRY_COUNT - 1]);
}
