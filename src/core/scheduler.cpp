/*
 * Keeps daemons and fuses in one fixed table of slots, where phase 0 marks a free slot and
 * turns_left of -1 marks a daemon. Starting a timer takes the first free slot, and each run walks
 * the table in slot order for one phase. Timers are looked up by routine alone.
 */
#include "core/scheduler.h"

#include "core/game_state.h"
#include "display/message_line.h"

namespace {

// With the same routine started twice, the first slot found is the one changed or stopped.
timer_slot* find_slot(timer_routine routine) {
    for (timer_slot& slot : game.timer_slots)
        if (slot.phase != 0 && slot.routine == routine) return &slot;
    return nullptr;
}

// When the table is full the timer is dropped, and only a wizard is told.
void start_timer(timer_routine routine, int argument, int turns, int phase) {
    for (timer_slot& slot : game.timer_slots) {
        if (slot.phase != 0) continue;
        slot = timer_slot{phase, routine, argument, turns};
        return;
    }
    if (game.wizard_mode) show_message("Ran out of fuse slots");
}

}  // namespace

void start_daemon(timer_routine routine, int argument, int phase) { start_timer(routine, argument, -1, phase); }

void start_fuse(timer_routine routine, int argument, int turns, int phase) {
    start_timer(routine, argument, turns, phase);
}

void lengthen_fuse(timer_routine routine, int turns) {
    if (timer_slot* slot = find_slot(routine)) slot->turns_left += turns;
}

void stop_timer(timer_routine routine) {
    if (timer_slot* slot = find_slot(routine)) *slot = timer_slot{};
}

// A slot restored without a routine is never called; it keeps its place.
void run_daemons(int phase) {
    for (timer_slot& slot : game.timer_slots)
        if (slot.phase == phase && slot.turns_left == -1 && slot.routine != nullptr)
            slot.routine(slot.argument);
}

void run_fuses(int phase) {
    for (timer_slot& slot : game.timer_slots) {
        if (slot.phase != phase || slot.turns_left <= 0) continue;
        // A fuse started with 3 turns counts 2, 1, 0 and fires on the third run of its phase.
        if (--slot.turns_left != 0) continue;
        timer_routine routine = slot.routine;
        int argument = slot.argument;
        // The slot is emptied before the call, so the routine can start itself again and find
        // room; clearing it afterwards could wipe out that new timer.
        slot = timer_slot{};
        if (routine != nullptr) routine(argument);
    }
}

void pass_turn() {
    run_daemons(PHASE_BEFORE);
    run_fuses(PHASE_BEFORE);
    run_daemons(PHASE_AFTER);
    run_fuses(PHASE_AFTER);
}
