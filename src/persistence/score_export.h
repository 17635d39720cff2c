// The score list for other programs, such as a host that shows the list of
// its games: read where the game keeps it, and nothing written.
#pragma once

#include <string>

#include "persistence/score_file.h"

// The lines of the list's entries, in the order and with the places the
// printed list shows, each ended by a line end.
std::string score_export_lines(const score_table& table);

// Reads the score file read-only and without the lock, as the printed list
// does. True with the entries' lines in `lines` (none when no game has made
// the file yet); false with a one-line `reason` when the file cannot be read
// or is not whole, and `lines` empty.
bool export_score_list(std::string& lines, std::string& reason);
