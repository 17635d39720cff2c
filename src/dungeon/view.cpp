#include "dungeon/view.h"
void refresh_view(bool) {}
void enter_room(map_pos) {}
void leave_room(map_pos) {}
void wake_room_monsters(room*) {}
bool can_see_monster(entity*) { return false; }
bool can_see_spot(int, int) { return false; }
bool ask_direction() { return false; }
