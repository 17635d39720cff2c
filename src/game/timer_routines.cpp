/*
 * Ties nine timer callbacks to small numbers, so that a timer can be saved as a number and turned
 * back into a function pointer; both lookups scan one table, which keeps the two directions in
 * step.
 */
#include "game/timer_routines.h"

#include <array>

#include "effects/timed_effects.h"
#include "items/potions.h"
#include "monsters/pursuit.h"

namespace {

struct numbered_routine {
    int number;
    timer_routine routine;
};

// These numbers end up in save files, so giving one a new meaning changes what an existing save
// restores.
constexpr auto numbered_routines = std::to_array<numbered_routine>({
    {1, wanderer_roll},
    {2, healing_daemon},
    {3, hunger_daemon},
    {4, move_monsters},
    {5, wanderer_wait},
    {6, end_haste},
    {7, end_confusion},
    {8, end_see_invisible},
    {9, end_blindness},
});
static_assert(numbered_routines.size() == 9);

}  // namespace

int routine_number(timer_routine routine) {
    for (const numbered_routine& entry : numbered_routines)
        if (entry.routine == routine) return entry.number;
    return 0;
}

timer_routine routine_of_number(int number) {
    for (const numbered_routine& entry : numbered_routines)
        if (entry.number == number) return entry.routine;
    return nullptr;
}

timer_routine unnumbered_routine() { return monster_detection_fuse; }
