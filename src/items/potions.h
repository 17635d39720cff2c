// Drinking potions; monster detection and seeing the invisible.
#pragma once

void quaff_command();
int detect_monsters(int turning_off);
void see_invisible_now();
