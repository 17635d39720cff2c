/*
 * Tests the doubly linked entity list: records go in at the front or the end, come out one at a
 * time, or are freed together. The tests build records with new_entity and give them back through
 * free_list or discard_entity. Most results are read through walk, which checks the back links
 * while it collects the order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/entity_list.h"

namespace {

std::vector<entity*> walk(entity* head) {
    std::vector<entity*> order;
    entity* previous = nullptr;
    for (entity* e = head; e != nullptr; e = e->next) {
        EXPECT_EQ(e->prev, previous);
        order.push_back(e);
        previous = e;
    }
    return order;
}

TEST(entity_list, attach_puts_records_in_front) {
    // entity_count is shared by the whole program, so the test compares against its starting value
    // and not against zero.
    int before = entity_count;
    entity* head = nullptr;
    entity* a = new_entity();
    entity* b = new_entity();
    entity* c = new_entity();
    EXPECT_EQ(entity_count, before + 3);
    list_attach(head, a);
    list_attach(head, b);
    list_attach(head, c);
    EXPECT_EQ(walk(head), (std::vector<entity*>{c, b, a}));
    free_list(head);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(entity_count, before);
}

TEST(entity_list, append_puts_records_at_the_end) {
    entity* head = nullptr;
    entity* a = new_entity();
    entity* b = new_entity();
    entity* c = new_entity();
    list_append(head, a);
    EXPECT_EQ(walk(head), (std::vector<entity*>{a}));
    list_append(head, b);
    list_attach(head, c);
    entity* d = new_entity();
    list_append(head, d);
    EXPECT_EQ(walk(head), (std::vector<entity*>{c, a, b, d}));
    free_list(head);
}

TEST(entity_list, detach_from_the_middle_joins_neighbours) {
    entity* head = nullptr;
    entity* a = new_entity();
    entity* b = new_entity();
    entity* c = new_entity();
    // Attaching a, b, c in turn gives c, b, a, which leaves b in the middle with a neighbour on
    // both sides.
    for (entity* e : {a, b, c}) list_attach(head, e);
    list_detach(head, b);
    EXPECT_EQ(head, c);
    EXPECT_EQ(walk(head), (std::vector<entity*>{c, a}));
    EXPECT_EQ(b->next, nullptr);
    EXPECT_EQ(b->prev, nullptr);
    list_detach(head, c);
    EXPECT_EQ(walk(head), (std::vector<entity*>{a}));
    list_detach(head, a);
    EXPECT_EQ(head, nullptr);
    // Detached records belong to no list, so free_list can't reach them.
    for (entity* e : {a, b, c}) discard_entity(e);
}

TEST(entity_list, new_records_are_zero_filled) {
    entity* e = new_entity();
    EXPECT_EQ(e->next, nullptr);
    EXPECT_EQ(e->creature.target, nullptr);
    EXPECT_EQ(e->item.quantity, 0);
    EXPECT_EQ(e->item.wield_damage[0], '\0');
    discard_entity(e);
    entity* empty = nullptr;
    free_list(empty);
    EXPECT_EQ(empty, nullptr);
}

}  // namespace
