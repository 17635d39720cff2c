// Healing, hunger, wandering monsters and the ends of timed states.
#pragma once

void healing_daemon(int unused);
void hunger_daemon(int unused);
void wanderer_wait(int unused);
void wanderer_roll(int unused);
void end_confusion(int unused);
void end_see_invisible(int unused);
void end_blindness(int unused);
void end_haste(int unused);
// 0 left hand, 1 right hand.
int ring_food_cost(int hand);
