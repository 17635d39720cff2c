#include "items/potions.h"
void quaff_command() {}
int detect_monsters(int) { return 0; }
void see_invisible_now() {}
