// The numbers under which the timers' routines are written to a save file.
#pragma once

#include "core/records.h"

// 0 for a routine that has no number (such a slot is saved without one).
int routine_number(timer_routine routine);
// None for 0 or a number that names no routine.
timer_routine routine_of_number(int number);
