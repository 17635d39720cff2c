// Placeholders until weapons, missiles and armour are built.
#include "items/weapons.h"

#include "core/entity_list.h"
void wield_command() {}
void wear_command() {}
void take_off_command() {}
void throw_command(int, int) {}
void fly_missile(entity*, int, int) {}
bool missile_hits_monster(int, int, entity*) { return false; }
// Until items can be laid on the floor, a loose item is destroyed rather
// than left in no list.
void land_item(entity* item, bool) { discard_entity(item); }
bool find_landing_spot(map_pos, map_pos*, bool) { return false; }
