#include "combat/special_attacks.h"

#include "items/item_tables.h"

// Placeholder until the special attacks of single kinds are built.
int special_hit(entity*) { return 0; }

bool is_magic_item(entity* item) {
    const item_view& it = item->item;
    switch (it.item_class) {
        case POTION: case SCROLL: case STICK: case RING: case AMULET: return true;
        case WEAPON: return it.hit_bonus != 0 || it.damage_bonus != 0;
        case ARMOUR:
            return it.kind < 0 || it.kind >= ARMOUR_KIND_COUNT ||
                   it.ac_or_charges != armour_kinds[static_cast<std::size_t>(it.kind)].armour_class;
        default: return false;
    }
}
