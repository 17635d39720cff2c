// Doubly linked lists of entity records: the level's monsters and items, the
// pack, and each monster's carried items.
#pragma once

#include "core/records.h"

// Records made and not yet released; shown when memory runs out.
extern int entity_count;

entity* new_entity();
void list_attach(entity*& head, entity* record);
void list_detach(entity*& head, entity* record);
void discard_entity(entity* record);
void free_list(entity*& head);
