#include "effects/timed_effects.h"
void healing_daemon(int) {}
void hunger_daemon(int) {}
void wanderer_wait(int) {}
void wanderer_roll(int) {}
void end_confusion(int) {}
void end_see_invisible(int) {}
void end_blindness(int) {}
void end_haste(int) {}
int ring_food_cost(int) { return 0; }
