// Doubly linked lists of entity records: the level's monsters and items, the
// pack, and each monster's carried items.
#pragma once

#include <memory>

#include "core/records.h"

// Records made and not yet released; shown when memory runs out.
extern int entity_count;

entity* new_entity();
void list_attach(entity*& head, entity* record);
// Puts the record at the end of the list instead of the front.
void list_append(entity*& head, entity* record);
void list_detach(entity*& head, entity* record);
void discard_entity(entity* record);
void free_list(entity*& head);

// A record not yet in any list, released unless it is handed on: a command
// cut short (the player's keys ending mid-prompt, say) then leaves no leak.
struct entity_discarder {
    void operator()(entity* record) const { discard_entity(record); }
};
using held_entity = std::unique_ptr<entity, entity_discarder>;
