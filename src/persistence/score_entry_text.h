// How a score entry reads: in the list the game prints, and in the lines of
// tab-separated fields it gives other programs.
#pragma once

#include <cstddef>
#include <string>

#include "core/records.h"

// A text from the score file within its field, with every byte that is not
// printable (a tab, a line end, a control byte) shown as '?'.
std::string shown_field(const char* text, std::size_t size);
// What the list says after an entry's name, without the closing full stop:
// "killed on level 3 by a hobgoblin", "quit on level 2".
std::string result_text(const score_entry& entry);
// One word for how the game ended: "killed", "quit", "won", or "ended" for a
// code no game writes.
const char* ending_word(int32_t ending);
// One line of the machine-readable list, without its line end: the rank, the
// score, the name, the ending's word, the level and the result text, joined
// by tabs.
std::string score_export_line(int rank, const score_entry& entry);
