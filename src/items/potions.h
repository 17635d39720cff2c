// Drinking potions; monster detection and seeing the invisible.
#pragma once

void quaff_command();
// Shows every monster of the level, those out of sight in standout, or puts
// back what the hidden ones stand on. Returns how many were shown in standout.
int detect_monsters(bool turning_off);
// The timer form of detect_monsters: the fuse that ends a potion's detection.
void monster_detection_fuse(int turning_off);
// The player sees invisible monsters from now on; those in view appear.
void see_invisible_now();
