// Traps and searching.
#pragma once

#include "core/records.h"

// Trap kinds, kept in the PLACE_TRAP_KIND bits of the trap's square.
enum trap_kind : int {
    TRAPDOOR,
    ARROW_TRAP,
    SLEEPING_GAS_TRAP,
    BEAR_TRAP,
    TELEPORT_TRAP,
    DART_TRAP,
    TRAP_KIND_COUNT
};

// The trap's name, short with "terse"; none for a kind outside the table.
const char* trap_description(int kind);
// Springs the trap the player stepped on; returns its kind.
int spring_trap(map_pos spot);
void search_around();
