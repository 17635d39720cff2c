// The plain-text record of a game written when it ends by death, quitting or
// winning: who played, how it ended, the pack, the discoveries, the last
// messages and the map as the player last saw it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Keeps the map rows of the screen before an ending's own screen covers them.
void keep_last_view();

// The record's text: `ending` and `cause` as the score routine takes them,
// `score` the amount it is given.
std::string ending_record_text(int ending, char cause, int32_t score, const std::vector<std::string>& view);

// Where records go: GROLT_DUMP_DIR, else "grolt" in XDG_STATE_HOME, else
// ~/.local/state/grolt. Empty when records are off (GROLT_DUMP_DIR=-) or no
// folder can be named.
std::string record_folder();

// The one routine that writes an ending's record. Nothing it meets stops the
// ending: a failure is only kept for report_ending_record.
void write_ending_record(int ending, char cause, int32_t score);
// After the score list: a line naming the record on the standard output,
// or one saying why it could not be written on the standard error.
void report_ending_record();
// Forgets the view kept and the last record's outcome (a new game, a test).
void reset_ending_record();
