/*
 * Checks that timer routines and their numbers from 1 to 9 translate both ways, with 0 and a null
 * pointer standing for no routine.
 */
#include <gtest/gtest.h>

#include "effects/timed_effects.h"
#include "game/timer_routines.h"
#include "items/potions.h"
#include "monsters/pursuit.h"

namespace {

TEST(timer_routines, numbers_round_trip_and_unknown_ones_give_no_routine) {
    // The order is the numbering: index 0 holds routine 1, index 8 routine 9, so moving an entry
    // changes the number expected of it.
    timer_routine known[] = {wanderer_roll, healing_daemon, hunger_daemon, move_monsters, wanderer_wait,
                             end_haste,     end_confusion,  end_see_invisible, end_blindness};
    for (int number = 1; number <= 9; ++number) {
        EXPECT_EQ(routine_number(known[number - 1]), number);
        EXPECT_EQ(routine_of_number(number), known[number - 1]);
    }
    EXPECT_EQ(routine_of_number(0), nullptr);
    EXPECT_EQ(routine_of_number(10), nullptr);
    // A real routine without a number gives 0, just as a null pointer does.
    EXPECT_EQ(routine_number(monster_detection_fuse), 0);
    EXPECT_EQ(routine_of_number(-3), nullptr);
    EXPECT_EQ(routine_number(nullptr), 0);
}

}  // namespace
