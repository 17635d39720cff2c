// Traps and searching.
#pragma once

#include "core/records.h"

constexpr int TRAP_KIND_COUNT = 6;

// The trap's name, short with "terse"; none for a kind outside the table.
const char* trap_description(int kind);
// Springs the trap the player stepped on; returns its kind.
int spring_trap(map_pos spot);
void search_around();
