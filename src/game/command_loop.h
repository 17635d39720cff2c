// One turn of the game: timers before, the player's action (two when
// hasted), timers after, and the per-turn ring effects.
#pragma once

#include <cstdint>

void run_command();
// Finishes the turn a restored game was saved in: its action is read anew
// without the turn's start being run or shown twice.
void resume_turn();
// A typed count with one more digit; it stops at the largest count instead
// of growing without end.
int32_t add_count_digit(int32_t count, int digit);
