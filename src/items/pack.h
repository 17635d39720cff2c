// The player's pack.
#pragma once

#include "core/entity_list.h"
#include "core/records.h"

// Filter for get_item and show_inventory: any class, or the magic classes.
constexpr int ANY_CLASS = 0;
constexpr int MAGIC_CLASSES = -1;

// With no item, takes the one lying under the player.
void add_to_pack(entity* item, bool silent);
void pick_up(char item_class);
void collect_gold(int amount);
void drop_command();
bool release_check(entity* item);
bool in_use_check(entity* item);
entity* get_item(const char* purpose, int filter);
bool show_inventory(entity* list, int filter);
void inventory_command();
void item_inventory_command();
char pack_letter(entity* item);
// Lets the player choose a pack item and identifies it; when insisting, a
// cancelled choice is asked again.
void identify_item(bool insist);
// One of a pack item is used up. The last one leaves the pack, and is held
// until the caller is done with it (its kind may still be named).
held_entity use_up_one(entity* item);
