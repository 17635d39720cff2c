/*
 * Sets up a game's item chances and disguises, equips the new player and later makes random items.
 * Set-up turns the kind tables' chances into running totals, and pick_one compares a roll with
 * those totals, so init_item_tables has to run before new_item. It must also run just once on
 * fresh tables, because it adds to the chances and to the ring worths in place. A new item gets a
 * class first, then a kind, and then the values that depend on both.
 */
#include "items/item_generation.h"

#include <cstdio>
#include <cstring>

#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/random.h"
#include "core/text.h"
#include "display/message_line.h"
#include "items/pack.h"

namespace {

// The item classes in the row order of thing_kinds.
constexpr char thing_classes[THING_KIND_COUNT] = {POTION, SCROLL, FOOD, WEAPON, ARMOUR, RING, STICK};

// Turns a kind table's chances into running totals, which must end at 100.
template <std::size_t N>
void make_running_totals(std::array<kind_info, N>& table, const char* label) {
    // Chances of 20, 30 and 50 become 20, 50 and 100. The sums replace the chances, so a second
    // pass over the same table would spoil it.
    for (std::size_t i = 1; i < N; ++i) table[i].probability += table[i - 1].probability;
    check_percentages(label, table.data(), static_cast<int>(N));
}

// init_weapon overwrites the flags, so IT_KNOWN has to be added after it. For a grouped kind it
// also rolls a quantity, which the caller may replace.
entity* starting_weapon(int kind, int hit_bonus, int damage_bonus) {
    entity* weapon = new_entity();
    weapon->item.item_class = WEAPON;
    weapon->item.kind = static_cast<int8_t>(kind);
    init_weapon(weapon, kind);
    weapon->item.flags |= IT_KNOWN;
    weapon->item.hit_bonus = static_cast<int8_t>(hit_bonus);
    weapon->item.damage_bonus = static_cast<int8_t>(damage_bonus);
    return weapon;
}

// A bare record: its damage texts stay empty, so thrown or wielded it never
// makes a hit test, unlike the "0d0" of a found item.
entity* starting_item(char item_class, int kind) {
    entity* item = new_entity();
    item->item.item_class = item_class;
    item->item.kind = static_cast<int8_t>(kind);
    item->item.quantity = 1;
    return item;
}

// Makes two to five words of one to three syllables. A syllable that would pass MAX_TITLE_LENGTH
// ends its word early, but the outer loop goes on to the next word.
void make_scroll_title(char* title) {
    int length = 0;
    title[0] = '\0';
    for (int words = rnd(4) + 2; words > 0; --words) {
        for (int syllables = rnd(3) + 1; syllables > 0; --syllables) {
            const char* syllable = title_syllables[rnd(TITLE_SYLLABLE_COUNT)];
            int size = static_cast<int>(std::strlen(syllable));
            if (length + size > MAX_TITLE_LENGTH) break;
            std::memcpy(title + length, syllable, size);
            length += size;
        }
        title[length++] = ' ';
    }
    // Each word leaves a space behind it, and there are at least two words, so the last character
    // is a space that the terminator can replace.
    title[length - 1] = '\0';
}

void make_scroll_titles() {
    for (int kind = 0; kind < SCROLL_KIND_COUNT; ++kind) {
        make_scroll_title(game.scroll_titles[kind]);
        game.scroll_known[kind] = false;
        game.scroll_guesses[kind][0] = '\0';
    }
    make_running_totals(game.scroll_kinds, "scrolls");
}

// Compares addresses, not letters, which works because the candidates come from the same fixed
// tables. Slots from count onward are not looked at, since they have not been chosen yet.
template <std::size_t N>
bool already_given(const std::array<const char*, N>& given, int count, const char* name) {
    for (int i = 0; i < count; ++i)
        if (given[i] == name) return true;
    return false;
}

// Draws again until the colour is new, so the colour table needs at least as many distinct entries
// as there are potion kinds, or the loop would not end.
void choose_potion_colours() {
    for (int kind = 0; kind < POTION_KIND_COUNT; ++kind) {
        const char* colour;
        do colour = colour_names[rnd(COLOUR_COUNT)];
        while (already_given(game.potion_colours, kind, colour));
        game.potion_colours[kind] = colour;
        game.potion_known[kind] = false;
        game.potion_guesses[kind][0] = '\0';
    }
    make_running_totals(game.potion_kinds, "potions");
}

void choose_ring_stones() {
    for (int kind = 0; kind < RING_KIND_COUNT; ++kind) {
        const stone_info* stone;
        do stone = &stone_table[rnd(STONE_COUNT)];
        while (already_given(game.ring_stones, kind, stone->name));
        game.ring_stones[kind] = stone->name;
        game.ring_known[kind] = false;
        game.ring_guesses[kind][0] = '\0';
        // The stone's worth is added to the kind's own, so the same kind of ring can have a
        // different value in another game.
        game.ring_kinds[kind].worth = static_cast<int16_t>(game.ring_kinds[kind].worth + stone->worth);
    }
    make_running_totals(game.ring_kinds, "rings");
}

// The coin toss between wood and metal sits inside the retry loop, so a rejected draw tosses again
// and the type stays matched to its material. The two tables together must cover the stick kinds.
void choose_stick_materials() {
    for (int kind = 0; kind < STICK_KIND_COUNT; ++kind) {
        const char* material;
        const char* type;
        do {
            if (rnd(2) != 0) {
                material = wood_names[rnd(WOOD_COUNT)];
                type = STAFF_TYPE;
            } else {
                material = metal_names[rnd(METAL_COUNT)];
                type = WAND_TYPE;
            }
        } while (already_given(game.stick_materials, kind, material));
        game.stick_materials[kind] = material;
        game.stick_types[kind] = type;
        game.stick_known[kind] = false;
        game.stick_guesses[kind][0] = '\0';
    }
    make_running_totals(game.stick_kinds, "sticks");
}

// Of 100 rolls, 0 to 9 give a cursed weapon with 1 to 3 off its hit bonus, 10 to 14 add 1 to 3,
// and the rest leave it plain. init_weapon runs first because it would wipe out the curse flag.
void make_weapon(entity* item) {
    int kind = rnd(WEAPON_KIND_COUNT);
    item->item.kind = static_cast<int8_t>(kind);
    init_weapon(item, kind);
    int r = rnd(100);
    if (r < 10) {
        item->item.flags |= IT_CURSED;
        item->item.hit_bonus = static_cast<int8_t>(item->item.hit_bonus - (rnd(3) + 1));
    } else if (r < 15) {
        item->item.hit_bonus = static_cast<int8_t>(item->item.hit_bonus + rnd(3) + 1);
    }
}

// Takes the first row whose running total exceeds the roll; the last total must be 100 or the
// search would run past the table. A lower armour class is better here, so the 20 cursed rolls add
// 1 to 3 and the next 8 subtract as much.
void make_armour(entity* item) {
    int r = rnd(100);
    int kind = 0;
    while (armour_kinds[kind].chance_total <= r) ++kind;
    item->item.kind = static_cast<int8_t>(kind);
    item->item.ac_or_charges = armour_kinds[kind].armour_class;
    r = rnd(100);
    if (r < 20) {
        item->item.flags |= IT_CURSED;
        item->item.ac_or_charges = static_cast<int16_t>(item->item.ac_or_charges + rnd(3) + 1);
    } else if (r < 28) {
        item->item.ac_or_charges = static_cast<int16_t>(item->item.ac_or_charges - (rnd(3) + 1));
    }
}

// A ring with a bonus rolls 0, 1 or 2, and 0 turns into a cursed -1, so a third of them are bad.
// Two kinds without a bonus are cursed outright.
void make_ring(entity* item) {
    int kind = pick_one(game.ring_kinds.data(), RING_KIND_COUNT);
    item->item.kind = static_cast<int8_t>(kind);
    if (ring_has_bonus(kind)) {
        item->item.ac_or_charges = static_cast<int16_t>(rnd(3));
        if (item->item.ac_or_charges == 0) {
            item->item.ac_or_charges = -1;
            item->item.flags |= IT_CURSED;
        }
    } else if (kind == R_AGGRAVATE_MONSTER || kind == R_TELEPORTATION) {
        item->item.flags |= IT_CURSED;
    }
}

}  // namespace

void init_player() {
    game.player.creature.stats = game.peak_stats;
    game.stomach_turns = spread(1300);

    entity* mace = starting_weapon(W_MACE, 1, 1);
    add_to_pack(mace, true);
    game.wielded_weapon = mace;

    add_to_pack(starting_weapon(W_SHORT_BOW, 1, 0), true);

    entity* arrows = starting_weapon(W_ARROW, 0, 0);
    // Replaces the 8 to 15 that init_weapon rolled with 25 to 39.
    arrows->item.quantity = static_cast<int8_t>(rnd(15) + 25);
    add_to_pack(arrows, true);

    entity* armour = starting_item(ARMOUR, A_RING_MAIL);
    armour->item.flags = IT_KNOWN;
    // One below the kind's usual class, which name_armour shows as +1.
    armour->item.ac_or_charges = armour_kinds[A_RING_MAIL].armour_class - 1;
    game.worn_armour = armour;
    add_to_pack(armour, true);

    add_to_pack(starting_item(FOOD, F_RATION), true);
}

void init_item_tables() {
    make_running_totals(game.thing_kinds, "things");
    make_scroll_titles();
    choose_potion_colours();
    choose_ring_stones();
    choose_stick_materials();
}

// Returns the first row whose running total exceeds a roll of 0 to 99. With totals 20, 50 and 100,
// a roll of 19 gives row 0 and a roll of 20 gives row 1. A row with no chance of its own repeats
// the total before it and is never picked by the search. If no total is high enough, the answer is
// row 0.
int pick_one(const kind_info* table, int count) {
    int r = rnd(100);
    for (int i = 0; i < count; ++i)
        if (table[i].probability > r) return i;
    if (game.wizard_mode) {
        show_message("bad pick_one: %d from %d items", r, count);
        for (int i = 0; i < count; ++i)
            show_message("%s: %d%%", table[i].name != nullptr ? table[i].name : "", table[i].probability);
    }
    return 0;
}

entity* new_item() {
    entity* item = new_entity();
    // These are defaults for classes that set nothing of their own; weapons and sticks overwrite
    // the damage texts.
    give_no_damage(item->item);
    item->item.ac_or_charges = 11;
    item->item.quantity = 1;

    // Once the count of levels without food passes 3, food is certain; making food by either route
    // sets the count back to 0.
    int row = game.levels_without_food > 3 ? THING_FOOD : pick_one(game.thing_kinds.data(), THING_KIND_COUNT);
    item->item.item_class = thing_classes[row];
    switch (row) {
        case THING_POTION:
            item->item.kind = static_cast<int8_t>(pick_one(game.potion_kinds.data(), POTION_KIND_COUNT));
            break;
        case THING_SCROLL:
            item->item.kind = static_cast<int8_t>(pick_one(game.scroll_kinds.data(), SCROLL_KIND_COUNT));
            // The first genocide scroll sets a flag for the game, and later ones become identify
            // scrolls.
            if (item->item.kind == S_GENOCIDE) {
                if (game.genocide_scroll_made)
                    item->item.kind = S_IDENTIFY;
                else
                    game.genocide_scroll_made = true;
            }
            break;
        case THING_FOOD:
            game.levels_without_food = 0;
            item->item.kind = rnd(10) == 0 ? F_FRUIT : F_RATION;
            break;
        case THING_WEAPON: make_weapon(item); break;
        case THING_ARMOUR: make_armour(item); break;
        case THING_RING: make_ring(item); break;
        case THING_STICK:
            item->item.kind = static_cast<int8_t>(pick_one(game.stick_kinds.data(), STICK_KIND_COUNT));
            // The kind must be set before this call, which reads it to look up the stick's type
            // and charges.
            init_stick(item);
            break;
    }
    return item;
}

// The amount is kept in ac_or_charges, a 16-bit field, so it must not exceed 32767. Heaps made
// here share group number 1.
entity* new_gold(int amount) {
    entity* gold = new_entity();
    gold->item.item_class = GOLD;
    gold->item.ac_or_charges = static_cast<int16_t>(amount);
    gold->item.flags = IT_GROUPED;
    gold->item.missile_group = 1;
    return gold;
}

// Overwrites damage, launcher, flags and quantity, so callers put their own flags and bonuses on
// afterwards. A kind outside the table gives a harmless single item instead of a read past its
// end.
void init_weapon(entity* item, int kind) {
    item_view& view = item->item;
    if (kind < 0 || kind >= WEAPON_KIND_COUNT) {
        // No row to copy from (a damaged save or a wizard's odd request).
        give_no_damage(view);
        view.fired_by = NOT_FIRED;
        view.flags = 0;
        view.quantity = 1;
        return;
    }
    const weapon_info& row = weapon_kinds[kind];
    copy_text(view.wield_damage, row.wield_damage, sizeof view.wield_damage);
    copy_text(view.thrown_damage, row.thrown_damage, sizeof view.thrown_damage);
    view.fired_by = row.fired_by;
    view.flags = row.flags;
    // A grouped kind comes as a batch of 8 to 15 with a group number taken from the game's
    // counter; other kinds leave missile_group untouched.
    if (row.flags & IT_GROUPED) {
        view.quantity = static_cast<int8_t>(rnd(8) + 8);
        view.missile_group = static_cast<int8_t>(game.next_group++);
    } else {
        view.quantity = 1;
    }
}

void give_no_damage(item_view& view) {
    copy_text(view.wield_damage, "0d0", sizeof view.wield_damage);
    copy_text(view.thrown_damage, "0d0", sizeof view.thrown_damage);
}

// The range and null tests come before the type is compared, so an odd kind is treated as a wand.
// Charges start at 3 to 7, or 10 to 19 for light; striking swaps the wielded damage for 1d8 with
// bonuses.
void init_stick(entity* item) {
    item_view& view = item->item;
    int kind = view.kind;
    bool staff = kind >= 0 && kind < STICK_KIND_COUNT && game.stick_types[kind] != nullptr &&
                 std::strcmp(game.stick_types[kind], STAFF_TYPE) == 0;
    copy_text(view.wield_damage, staff ? "2d3" : "1d1", sizeof view.wield_damage);
    copy_text(view.thrown_damage, "1d1", sizeof view.thrown_damage);
    view.ac_or_charges = static_cast<int16_t>(rnd(5) + 3);
    if (kind == WS_LIGHT) {
        view.ac_or_charges = static_cast<int16_t>(rnd(10) + 10);
    } else if (kind == WS_STRIKING) {
        view.hit_bonus = 100;
        view.damage_bonus = 3;
        copy_text(view.wield_damage, "1d8", sizeof view.wield_damage);
    }
}

// Expects running totals, so looking at the last row is enough. The listing prints those totals,
// not the single chances.
void check_percentages(const char* label, const kind_info* table, int count) {
    if (count <= 0 || table[count - 1].probability == 100) return;
    std::printf("\nBad percentages for %s:\n", label);
    for (int i = 0; i < count; ++i)
        std::printf("%3d%% %s\n", table[i].probability, table[i].name != nullptr ? table[i].name : "");
    std::printf("[hit RETURN to continue]");
    std::fflush(stdout);
    int ch;
    // End of input also stops the wait, which would otherwise never finish without a terminal.
    while ((ch = std::getchar()) != '\n' && ch != EOF) {
    }
}
