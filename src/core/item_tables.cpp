/*
 * Answers questions about item kinds from fixed tables and class codes; only the bolt's name comes
 * from the game state.
 */
#include "core/item_tables.h"

#include "core/game_state.h"

const char* weapon_kind_name(int kind) {
    // Must come before the range check: W_BOLT equals WEAPON_KIND_COUNT (10), which that check
    // answers with null.
    if (kind == W_BOLT) return game.bolt_name;
    if (kind < 0 || kind >= WEAPON_KIND_COUNT) return nullptr;
    return weapon_kinds[kind].name;
}

int kind_count(char item_class) {
    switch (item_class) {
        case POTION: return POTION_KIND_COUNT;
        case SCROLL: return SCROLL_KIND_COUNT;
        case FOOD: return FOOD_KIND_COUNT;
        // Ten table rows plus the bolt slot, so kind 10 passes kind_is_valid although weapon_kinds
        // has no row 10.
        case WEAPON: return WEAPON_KIND_COUNT + 1;
        case ARMOUR: return ARMOUR_KIND_COUNT;
        case RING: return RING_KIND_COUNT;
        case STICK: return STICK_KIND_COUNT;
        default: return 0;
    }
}

bool kind_is_valid(const entity* item) {
    char item_class = item->item.item_class;
    if (item_class == GOLD || item_class == AMULET) return true;
    int kind = item->item.kind;
    return kind >= 0 && kind < kind_count(item_class);
}

bool ring_has_bonus(int kind) {
    return kind == R_PROTECTION || kind == R_ADD_STRENGTH || kind == R_DEXTERITY || kind == R_INCREASE_DAMAGE;
}

bool is_scare_monster_scroll(const entity* item) {
    return item->item.item_class == SCROLL && item->item.kind == S_SCARE_MONSTER;
}
