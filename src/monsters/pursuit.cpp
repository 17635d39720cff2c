#include "monsters/pursuit.h"
void move_monsters(int) {}
int move_monster(entity*) { return 0; }
bool pick_chase_step(entity*, map_pos*) { return false; }
map_pos* choose_target(entity*) { return nullptr; }
void runto(map_pos) {}
entity* wake_monster(int, int) { return nullptr; }
void rouse_all_monsters() {}
int sign_of(int n) { return (n > 0) - (n < 0); }
