/*
 * Prices one item by its class and marks it known on the way. sale_worth hands the item to priced,
 * which picks the rule for the class; the helpers change the item and the game's known tables.
 * Where an unknown item counts half, the old mark is read before the new one is set, so a second
 * call can give more. A kind outside its table is worth 0 and stays unmarked.
 */
#include "persistence/sale_worth.h"

#include <array>

#include "core/game_state.h"
#include "core/item_tables.h"

namespace {

// Indexed by the weapon's kind, so the prices must follow the order of the kind numbers.
constexpr auto weapon_prices = std::to_array<int32_t>({8, 15, 15, 1, 2, 75, 1, 30, 1, 5});
static_assert(weapon_prices.size() == WEAPON_KIND_COUNT);

constexpr auto armour_prices = std::to_array<int32_t>({20, 25, 20, 30, 75, 80, 90, 150});
static_assert(armour_prices.size() == ARMOUR_KIND_COUNT);

constexpr int32_t AMULET_WORTH = 1000;

template <typename Table>
bool in_table(const Table& table, int kind) {
    return kind >= 0 && static_cast<std::size_t>(kind) < table.size();
}

int32_t halved_unless(bool known, int32_t worth) { return known ? worth : worth / 2; }

int32_t weapon_worth(item_view& it) {
    if (!in_table(weapon_prices, it.kind)) return 0;
    it.flags |= IT_KNOWN;
    // A price of 15 with bonuses +1 and +1 and quantity 1 gives 15 * (3 * 2 + 1) = 105.
    return weapon_prices[it.kind] * (3 * (it.hit_bonus + it.damage_bonus) + it.quantity);
}

int32_t armour_worth(item_view& it) {
    if (!in_table(armour_prices, it.kind)) return 0;
    it.flags |= IT_KNOWN;
    // A lower class is worth more: price 20, class 7 and a table class of 8 give 20 + 200 + 10 =
    // 230.
    return armour_prices[it.kind] + 100 * (9 - it.ac_or_charges) +
           10 * (armour_kinds[it.kind].armour_class - it.ac_or_charges);
}

template <typename Kinds, typename Known>
int32_t counted_magic_worth(item_view& it, const Kinds& kinds, Known& known) {
    if (!in_table(kinds, it.kind)) return 0;
    int32_t worth = halved_unless(known[it.kind], kinds[it.kind].worth * it.quantity);
    known[it.kind] = true;
    return worth;
}

bool ring_has_bonus(int kind) {
    return kind == R_PROTECTION || kind == R_ADD_STRENGTH || kind == R_DEXTERITY || kind == R_INCREASE_DAMAGE;
}

int32_t ring_worth(item_view& it) {
    if (!in_table(game.ring_kinds, it.kind)) return 0;
    int32_t worth = game.ring_kinds[it.kind].worth;
    // A bonus of 2 on a worth of 400 gives 600, halved to 300 when unknown.
    if (ring_has_bonus(it.kind)) worth = it.ac_or_charges > 0 ? worth + 100 * it.ac_or_charges : 10;
    worth = halved_unless((it.flags & IT_KNOWN) != 0, worth);
    it.flags |= IT_KNOWN;
    game.ring_known[it.kind] = true;
    return worth;
}

int32_t stick_worth(item_view& it) {
    if (!in_table(game.stick_kinds, it.kind)) return 0;
    int32_t worth = halved_unless((it.flags & IT_KNOWN) != 0, game.stick_kinds[it.kind].worth + 20 * it.ac_or_charges);
    it.flags |= IT_KNOWN;
    game.stick_known[it.kind] = true;
    return worth;
}

int32_t priced(item_view& it) {
    switch (it.item_class) {
        case FOOD: return 2 * it.quantity;
        case WEAPON: return weapon_worth(it);
        case ARMOUR: return armour_worth(it);
        case SCROLL: return counted_magic_worth(it, game.scroll_kinds, game.scroll_known);
        case POTION: return counted_magic_worth(it, game.potion_kinds, game.potion_known);
        case RING: return ring_worth(it);
        case STICK: return stick_worth(it);
        case AMULET: return AMULET_WORTH;
        default: return 0;
    }
}

}  // namespace

int32_t sale_worth(entity* item) {
    int32_t worth = priced(item->item);
    // Negative bonuses can outweigh the quantity: 8 * (3 * -2 + 1) = -40 becomes 0.
    return worth < 0 ? 0 : worth;
}
