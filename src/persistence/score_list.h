// The list of the ten best scores, kept in the shared score file.
#pragma once

#include <cstdint>
#include <vector>

#include "core/records.h"
#include "persistence/score_file.h"

constexpr int ENDING_KILLED = 0;
constexpr int ENDING_QUIT = 1;
constexpr int ENDING_WINNER = 2;
constexpr int ENDING_LIST_ONLY = -1;

// Opens the score file in its folder, creating it unless told not to; a
// failure is only remembered, and reported by the score routine at an
// ending.
void open_score_file(bool may_create = true);
// A saved game never reaches the score routine, so saving gives up the file.
void close_score_file();
// Enters the result if it ranks, rewrites the file and prints the list;
// ENDING_LIST_ONLY only prints. Uses up the score file.
void score(int32_t amount, int ending, char cause);
// The words for what ended a game, in game.scratch_text; with the article
// "a" or "an" when asked for and the words take one.
const char* kill_name(int cause, bool with_article);

// Enters `entry` as a result of `amount` under the lock: read, insert and
// write happen while the lock is held, so no result is lost to another game
// ending at the same time. The table receives the list as it now stands.
// Unless done, the table holds the list with the entry placed, unwritten:
// busy when the player chose not to wait for another game's lock, failed
// when the file could not be locked, read or written.
enum class posting { done, busy, failed };
posting post_result(int fd, int32_t amount, const score_entry& entry, score_table& table);
// Deletes the entries a wizard chose from the list as it stands under the
// lock, so that a result another game posted meanwhile stays. False when
// the file could not be locked, read or written.
bool delete_results(int fd, const std::vector<score_entry>& deleted);
