/*
 * Creates, links and frees the records of doubly linked lists that are known only by their head
 * pointer. Linking never allocates or frees, so a record must be detached before it is discarded.
 */
#include "core/entity_list.h"

#include <new>

#include "core/process_exit.h"
#include "display/message_line.h"

int entity_count = 0;

entity* new_entity() {
    entity* record = new (std::nothrow) entity{};
    if (record == nullptr) {
        // Nothing can go on without the record: say so and end the game.
        show_message("ran out of memory after %d items", entity_count);
        fatal_exit("ran out of memory");
    }
    ++entity_count;
    return record;
}

// Overwrites the record's links, so it must not still be in another list.
void list_attach(entity*& head, entity* record) {
    record->next = head;
    if (head != nullptr) head->prev = record;
    record->prev = nullptr;
    head = record;
}

void list_append(entity*& head, entity* record) {
    record->next = nullptr;
    record->prev = nullptr;
    if (head == nullptr) {
        head = record;
        return;
    }
    entity* last = head;
    while (last->next != nullptr) last = last->next;
    last->next = record;
    record->prev = last;
}

void list_detach(entity*& head, entity* record) {
    // The head moves on first, or it would keep pointing at the removed record.
    if (head == record) head = record->next;
    if (record->prev != nullptr) record->prev->next = record->next;
    if (record->next != nullptr) record->next->prev = record->prev;
    record->next = nullptr;
    record->prev = nullptr;
}

void discard_entity(entity* record) {
    --entity_count;
    delete record;
}

void free_list(entity*& head) {
    while (head != nullptr) {
        // Read before the record is deleted; the head ends up null.
        entity* next = head->next;
        discard_entity(head);
        head = next;
    }
}
