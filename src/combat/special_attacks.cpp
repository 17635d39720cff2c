#include "combat/special_attacks.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "combat/experience.h"
#include "combat/melee.h"
#include "core/entity_list.h"
#include "core/game_end.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/random.h"
#include "display/message_line.h"
#include "items/item_names.h"
#include "monsters/monster_creation.h"
#include "monsters/pursuit.h"

namespace {

constexpr int LEFT_LEVEL = -1;

creature_view& player() { return game.player.creature; }

void sting() {
    if (player_save(SAVE_POISON)) return;
    if (wears_ring(R_SUSTAIN_STRENGTH)) {
        show_message(game.terse ? "sting has no effect" : "a sting momentarily weakens you");
        return;
    }
    change_strength(-1);
    show_message(game.terse ? "a sting has weakened you" : "you feel a sting in your arm and now feel weaker");
}

void gaze() {
    if (player().flags & CR_BLIND) return;
    player().flags &= static_cast<uint16_t>(~CR_AWAKE);
    // A player already frozen stays frozen longer without being told again.
    if (game.helpless_turns == 0) {
        add_message("you are transfixed");
        if (!game.terse) add_message(" by the gaze of the floating eye");
        end_message();
    }
    game.helpless_turns += rnd(2) + 2;
}

void hold_fast() {
    player().flags |= CR_HELD;
    ++game.fungus_grip;
    // Fungi made from now on hit as hard as the grip has grown; the one
    // holding the player keeps its own text and hurts through its misses.
    char* dice = monster_row('F').stats.damage_dice;
    std::snprintf(dice, sizeof monster_row('F').stats.damage_dice, "%dd1", game.fungus_grip);
}

int steal_gold(entity* leprechaun) {
    int32_t before = game.gold_carried;
    int limit = 50 + 10 * game.depth;
    game.gold_carried -= rnd(limit) + 2;
    if (!player_save(SAVE_MAGIC)) {
        for (int i = 0; i < 4; ++i) game.gold_carried -= rnd(limit);
        game.gold_carried -= 8;
    }
    if (game.gold_carried < 0) game.gold_carried = 0;
    remove_monster_from_level(leprechaun->creature.location, leprechaun, false);
    if (game.gold_carried != before) show_message("your purse feels lighter");
    return LEFT_LEVEL;
}

bool in_use(const entity* item) {
    return item == game.worn_armour || item == game.wielded_weapon || item == game.left_ring ||
           item == game.right_ring;
}

// Each item she may take is equally likely: the k-th candidate replaces the
// choice with chance 1/k.
entity* choose_loot() {
    entity* choice = nullptr;
    int candidates = 0;
    for (entity* item = player().carried; item != nullptr; item = item->next) {
        if (in_use(item) || !is_magic_item(item)) continue;
        if (rnd(++candidates) == 0) choice = item;
    }
    return choice;
}

int steal_item(entity* nymph) {
    entity* loot = choose_loot();
    if (loot == nullptr) return 0;
    remove_monster_from_level(nymph->creature.location, nymph, false);
    --game.pack_count;
    // The theft is complete before its message, which may wait at "--More--"
    // where the game can stop or be saved.
    item_view& it = loot->item;
    if (it.quantity > 1 && it.missile_group == 0) {
        int8_t stack = it.quantity;
        it.quantity = 1;
        std::string stolen = item_name(loot, true);
        it.quantity = static_cast<int8_t>(stack - 1);
        show_message("she stole %s!", stolen.c_str());
        return LEFT_LEVEL;
    }
    list_detach(player().carried, loot);
    // The amulet gone, the way up is barred again.
    if (it.item_class == AMULET) game.has_amulet = false;
    // Nothing may keep heading for where the item was.
    retarget_monsters(&it.location);
    std::string stolen = item_name(loot, true);
    discard_entity(loot);
    show_message("she stole %s!", stolen.c_str());
    return LEFT_LEVEL;
}

void rust_armour() {
    entity* armour = game.worn_armour;
    if (armour == nullptr || armour->item.ac_or_charges >= 9 || armour->item.kind == A_LEATHER) return;
    if (wears_ring(R_MAINTAIN_ARMOUR)) {
        show_message("The rust vanishes instantly");
        return;
    }
    ++armour->item.ac_or_charges;
    show_message(game.terse ? "your armor weakens" : "your armor appears to be weaker now. Oh my!");
}

// A wraith takes a level. The experience left is one past the threshold of
// the old level, so the next kill gives the level back.
void drain_level() {
    combat_stats& stats = player().stats;
    if (stats.experience <= 0) end_game('W');
    int level = stats.level - 1;
    if (level <= 0) {
        stats.experience = 0;
        stats.level = 1;
        return;
    }
    int index = std::min<int>(level - 1, static_cast<int>(experience_thresholds.size()) - 1);
    stats.level = static_cast<int8_t>(level);
    stats.experience = experience_thresholds[static_cast<std::size_t>(index)] + 1;
}

void drain_life(entity* monster) {
    char letter = monster->creature.letter;
    if (rnd(100) >= (letter == 'V' ? 30 : 15)) return;
    int loss;
    if (letter == 'W') {
        drain_level();
        loss = roll(1, 10);
    } else {
        loss = roll(1, 5);
    }
    combat_stats& stats = player().stats;
    // Worked out wide: the 8-bit maximum must not wrap back to a healthy value.
    int maximum = stats.max_hit_points - loss;
    stats.hit_points = static_cast<int16_t>(std::max(1, stats.hit_points - loss));
    stats.max_hit_points = static_cast<int8_t>(std::max(1, maximum));
    if (maximum < 1) end_game(letter);
    show_message("you suddenly feel weaker");
}

}  // namespace

int special_hit(entity* monster) {
    switch (monster->creature.letter) {
        case 'A': sting(); break;
        case 'E': gaze(); break;
        case 'F': hold_fast(); break;
        case 'L': return steal_gold(monster);
        case 'N': return steal_item(monster);
        case 'R': rust_armour(); break;
        case 'V': case 'W': drain_life(monster); break;
        default: break;
    }
    return 0;
}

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
