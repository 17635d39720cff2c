// The lines the score list adds when it cannot show what a player expects:
// why a game was not entered, and a score file that could not be opened.
#pragma once

#include <cstdint>

#include "persistence/score_file.h"

// Why a result of `amount` is not entered in the list; null when it is
// (or would be, if it ranks).
const char* unentered_reason(int32_t amount);
// Under a list with no entries, the line that says why this game is not one.
void explain_empty_list(const score_table& table, int32_t amount);
// The score file could not be opened at start-up: `error` is its errno.
void report_unopened_score_file(int error);
