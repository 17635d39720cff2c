// Daemons run every turn; fuses run once after a number of turns.
#pragma once

#include "core/records.h"

constexpr int PHASE_BEFORE = 1;
constexpr int PHASE_AFTER = 2;

void start_daemon(timer_routine routine, int argument, int phase);
void start_fuse(timer_routine routine, int argument, int turns, int phase);
void lengthen_fuse(timer_routine routine, int turns);
void stop_timer(timer_routine routine);
void run_daemons(int phase);
void run_fuses(int phase);
// A turn without a player action.
void pass_turn();
