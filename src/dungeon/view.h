// What the player sees: rooms lit on entry, the squares around the player,
// and the direction prompt.
#pragma once

#include "core/records.h"

void refresh_view(bool wake);
void enter_room(map_pos door);
void leave_room(map_pos spot);
void wake_room_monsters(room* place);
bool can_see_monster(entity* monster);
// Row first.
bool can_see_spot(int row, int col);
// True with `dir_delta` set; false when the player pressed Escape.
bool ask_direction();
