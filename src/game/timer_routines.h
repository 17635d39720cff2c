// The numbers under which the timers' routines are written to a save file.
#pragma once

#include "core/records.h"

// 0 for a routine that has no number (such a slot is saved without one).
int routine_number(timer_routine routine);
// None for 0 or a number that names no routine.
timer_routine routine_of_number(int number);
// The one routine the file has no number for, the end of monster detection:
// a slot in use that comes back without a number held it, and taking it back
// keeps a restored player from sensing monsters for ever.
timer_routine unnumbered_routine();
