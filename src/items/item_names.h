// Items named as the player knows them; calling and discoveries.
#pragma once

#include "core/records.h"

// The name of an item in one shared buffer, overwritten by the next call.
const char* item_name(entity* item, bool lowercase_first);
// The name as if the item and its kind were identified; what the player
// knows stays as it was.
const char* true_item_name(entity* item);
// "n" before a vowel, so that "a%s" reads "a" or "an".
const char* article_suffix(const char* text);
const char* bonus_text(int first, int second, char item_class);
const char* ring_bonus_text(entity* ring);
const char* charge_text(entity* stick);
void call_command();
void offer_name(bool known, char* guess);
void discoveries_command();
// Whether the player knows the kind or has named it.
bool kind_discovered(char item_class, int kind);
// One list line for every kind of the class that is known or named.
void list_discovered(char item_class);
// The list display: lines on the overlay window, or one at a time with "step".
void add_line(const char* format, const char* argument);
void end_line();
// Forgets a list cut short (a new game, or a test).
void reset_list_display();
