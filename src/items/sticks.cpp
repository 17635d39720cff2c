// Placeholders until the wands and staffs are built.
#include "items/sticks.h"
void zap_command() {}
void fire_bolt(map_pos, map_pos, const char*) {}
void drain_life() {}
