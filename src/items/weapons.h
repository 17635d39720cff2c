// Wielding and throwing, wearing and taking off.
#pragma once

#include "core/records.h"

void wield_command();
void wear_command();
void take_off_command();
void throw_command(int dy, int dx);
void fly_missile(entity* item, int dy, int dx);
bool missile_hits_monster(int y, int x, entity* item);
void land_item(entity* item, bool announce);
bool find_landing_spot(map_pos centre, map_pos* out, bool allow_passage);
