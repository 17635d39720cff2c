#include "items/weapons.h"
void wield_command() {}
void wear_command() {}
void take_off_command() {}
void throw_command(int, int) {}
void fly_missile(entity*, int, int) {}
bool missile_hits_monster(int, int, entity*) { return false; }
void land_item(entity*, bool) {}
bool find_landing_spot(map_pos, map_pos*, bool) { return false; }
