// The item kinds: what each kind is called, how often it is made and what it
// is worth. The probability and worth columns change during play (running
// totals, ring stone worths), so the game state keeps working copies of the
// five kind_info tables; these are their starting values.
#pragma once

#include <array>
#include <cstdint>

#include "core/records.h"

enum thing_kind_index : int8_t {
    THING_POTION, THING_SCROLL, THING_FOOD, THING_WEAPON, THING_ARMOUR, THING_RING, THING_STICK,
    THING_KIND_COUNT
};

enum potion_kind_index : int8_t {
    P_CONFUSION, P_PARALYSIS, P_POISON, P_GAIN_STRENGTH, P_SEE_INVISIBLE, P_HEALING,
    P_MONSTER_DETECTION, P_MAGIC_DETECTION, P_RAISE_LEVEL, P_EXTRA_HEALING, P_HASTE_SELF,
    P_RESTORE_STRENGTH, P_BLINDNESS, P_THIRST_QUENCHING,
    POTION_KIND_COUNT
};

enum scroll_kind_index : int8_t {
    S_MONSTER_CONFUSION, S_MAGIC_MAPPING, S_HOLD_MONSTER, S_SLEEP, S_ENCHANT_ARMOUR, S_IDENTIFY,
    S_SCARE_MONSTER, S_GOLD_DETECTION, S_TELEPORTATION, S_ENCHANT_WEAPON, S_CREATE_MONSTER,
    S_REMOVE_CURSE, S_AGGRAVATE_MONSTERS, S_BLANK_PAPER, S_GENOCIDE,
    SCROLL_KIND_COUNT
};

enum ring_kind_index : int8_t {
    R_PROTECTION, R_ADD_STRENGTH, R_SUSTAIN_STRENGTH, R_SEARCHING, R_SEE_INVISIBLE, R_ADORNMENT,
    R_AGGRAVATE_MONSTER, R_DEXTERITY, R_INCREASE_DAMAGE, R_REGENERATION, R_SLOW_DIGESTION,
    R_TELEPORTATION, R_STEALTH, R_MAINTAIN_ARMOUR,
    RING_KIND_COUNT
};

enum stick_kind_index : int8_t {
    WS_LIGHT, WS_STRIKING, WS_LIGHTNING, WS_FIRE, WS_COLD, WS_POLYMORPH, WS_MAGIC_MISSILE,
    WS_HASTE_MONSTER, WS_SLOW_MONSTER, WS_DRAIN_LIFE, WS_NOTHING, WS_TELEPORT_AWAY,
    WS_TELEPORT_TO, WS_CANCELLATION,
    STICK_KIND_COUNT
};

enum weapon_kind_index : int8_t {
    W_MACE, W_LONG_SWORD, W_SHORT_BOW, W_ARROW, W_DAGGER, W_TWO_HANDED_SWORD, W_DART,
    W_CROSSBOW, W_CROSSBOW_BOLT, W_SPEAR,
    WEAPON_KIND_COUNT,
    // Not a real weapon: a bolt in flight strikes as a thrown weapon of this
    // kind, named by whatever the zap stored in game.bolt_name.
    W_BOLT = WEAPON_KIND_COUNT
};

enum armour_kind_index : int8_t {
    A_LEATHER, A_RING_MAIL, A_STUDDED_LEATHER, A_SCALE_MAIL, A_CHAIN_MAIL, A_SPLINT_MAIL,
    A_BANDED_MAIL, A_PLATE_MAIL,
    ARMOUR_KIND_COUNT
};

enum food_kind_index : int8_t { F_RATION, F_FRUIT, FOOD_KIND_COUNT };

constexpr int COLOUR_COUNT = 27;
constexpr int TITLE_SYLLABLE_COUNT = 159;
constexpr int STONE_COUNT = 26;
constexpr int WOOD_COUNT = 33;
constexpr int METAL_COUNT = 22;

// The `fired_by` of a weapon that is only ever thrown by hand.
constexpr int8_t NOT_FIRED = 100;
// The longest title a scroll can be given.
constexpr int MAX_TITLE_LENGTH = 40;

constexpr const char* STAFF_TYPE = "staff";
constexpr const char* WAND_TYPE = "wand";

constexpr std::array<kind_info, THING_KIND_COUNT> thing_kind_defaults = {{
    {nullptr, 27, 0}, {nullptr, 30, 0}, {nullptr, 17, 0}, {nullptr, 8, 0},
    {nullptr, 8, 0}, {nullptr, 5, 0}, {nullptr, 5, 0},
}};

constexpr std::array<kind_info, POTION_KIND_COUNT> potion_kind_defaults = {{
    {"confusion", 8, 5}, {"paralysis", 10, 5}, {"poison", 8, 5}, {"gain strength", 15, 150},
    {"see invisible", 2, 100}, {"healing", 15, 130}, {"monster detection", 6, 130},
    {"magic detection", 6, 105}, {"raise level", 2, 250}, {"extra healing", 5, 200},
    {"haste self", 4, 190}, {"restore strength", 14, 130}, {"blindness", 4, 5},
    {"thirst quenching", 1, 5},
}};

constexpr std::array<kind_info, SCROLL_KIND_COUNT> scroll_kind_defaults = {{
    {"monster confusion", 8, 140}, {"magic mapping", 5, 150}, {"hold monster", 3, 180},
    {"sleep", 5, 5}, {"enchant armor", 8, 160}, {"identify", 27, 100},
    {"scare monster", 4, 200}, {"gold detection", 4, 50}, {"teleportation", 7, 165},
    {"enchant weapon", 10, 150}, {"create monster", 5, 75}, {"remove curse", 8, 105},
    {"aggravate monsters", 4, 20}, {"blank paper", 1, 5}, {"genocide", 1, 300},
}};

constexpr std::array<kind_info, RING_KIND_COUNT> ring_kind_defaults = {{
    {"protection", 9, 400}, {"add strength", 9, 400}, {"sustain strength", 5, 280},
    {"searching", 10, 420}, {"see invisible", 10, 310}, {"adornment", 1, 10},
    {"aggravate monster", 10, 10}, {"dexterity", 8, 440}, {"increase damage", 8, 400},
    {"regeneration", 4, 460}, {"slow digestion", 9, 240}, {"teleportation", 5, 30},
    {"stealth", 7, 470}, {"maintain armor", 5, 380},
}};

constexpr std::array<kind_info, STICK_KIND_COUNT> stick_kind_defaults = {{
    {"light", 12, 250}, {"striking", 9, 75}, {"lightning", 3, 330}, {"fire", 3, 330},
    {"cold", 3, 330}, {"polymorph", 15, 310}, {"magic missile", 10, 170},
    {"haste monster", 9, 5}, {"slow monster", 11, 350}, {"drain life", 9, 300},
    {"nothing", 1, 5}, {"teleport away", 5, 340}, {"teleport to", 5, 50},
    {"cancellation", 5, 280},
}};

struct weapon_info {
    const char* name;
    const char* wield_damage;
    const char* thrown_damage;
    int8_t fired_by;
    uint16_t flags;
};

inline constexpr auto weapon_kinds = std::to_array<weapon_info>({
    {"mace", "2d4", "1d3", NOT_FIRED, 0},
    {"long sword", "3d4", "1d2", NOT_FIRED, 0},
    {"short bow", "1d1", "1d1", NOT_FIRED, 0},
    {"arrow", "1d1", "2d3", W_SHORT_BOW, IT_MISSILE | IT_GROUPED},
    {"dagger", "1d6", "1d4", NOT_FIRED, IT_MISSILE},
    {"two handed sword", "4d4", "1d2", NOT_FIRED, 0},
    {"dart", "1d1", "1d3", NOT_FIRED, IT_MISSILE | IT_GROUPED},
    {"crossbow", "1d1", "1d1", NOT_FIRED, 0},
    {"crossbow bolt", "1d2", "2d5", W_CROSSBOW, IT_MISSILE | IT_GROUPED},
    {"spear", "2d3", "1d6", NOT_FIRED, IT_MISSILE},
});
static_assert(weapon_kinds.size() == WEAPON_KIND_COUNT);

// The chance column is kept as running totals; nothing converts it.
struct armour_info {
    const char* name;
    int8_t chance_total;
    int8_t armour_class;
};

inline constexpr auto armour_kinds = std::to_array<armour_info>({
    {"leather armor", 20, 8},
    {"ring mail", 35, 7},
    {"studded leather armor", 50, 7},
    {"scale mail", 63, 6},
    {"chain mail", 75, 5},
    {"splint mail", 85, 4},
    {"banded mail", 95, 4},
    {"plate mail", 100, 3},
});
static_assert(armour_kinds.size() == ARMOUR_KIND_COUNT);
static_assert(armour_kinds.back().chance_total == 100);

// The disguise lists. Their order matters: random draws and save files
// index them.
inline constexpr auto colour_names = std::to_array<const char*>({
    "amber", "aquamarine", "black", "blue", "brown", "clear", "crimson", "cyan", "ecru",
    "gold", "green", "grey", "magenta", "orange", "pink", "plaid", "purple", "red",
    "silver", "tan", "tangerine", "topaz", "turquoise", "vermilion", "violet", "white",
    "yellow",
});
static_assert(colour_names.size() == COLOUR_COUNT);

// "nes" stands twice, so it comes up twice as often.
inline constexpr auto title_syllables = std::to_array<const char*>({
    "a", "ab", "ag", "aks", "ala", "an", "ankh", "app", "arg", "arze", "ash", "ban", "bar",
    "bat", "bek", "bie", "bin", "bit", "bjor", "blu", "bot", "bu", "byt", "comp", "con",
    "cos", "cre", "dalf", "dan", "den", "do", "e", "eep", "el", "eng", "er", "ere", "erk",
    "esh", "evs", "fa", "fid", "for", "fri", "fu", "gan", "gar", "glen", "gop", "gre", "ha",
    "he", "hyd", "i", "ing", "ion", "ip", "ish", "it", "ite", "iv", "jo", "kho", "kli",
    "klis", "la", "lech", "man", "mar", "me", "mi", "mic", "mik", "mon", "mung", "mur",
    "nej", "nelg", "nep", "ner", "nes", "nes", "nih", "nin", "o", "od", "ood", "org", "orn",
    "ox", "oxy", "pay", "pet", "ple", "plu", "po", "pot", "prok", "re", "rea", "rhov", "ri",
    "ro", "rog", "rok", "rol", "sa", "san", "sat", "see", "sef", "seh", "shu", "ski", "sna",
    "sne", "snik", "sno", "so", "sol", "sri", "sta", "sun", "ta", "tab", "tem", "ther", "ti",
    "tox", "trol", "tue", "turs", "u", "ulk", "um", "un", "uni", "ur", "val", "viv", "vly",
    "vom", "wah", "wed", "werg", "wex", "whon", "wun", "xo", "y", "yot", "yu", "zant", "zap",
    "zeb", "zim", "zok", "zon", "zum",
});
static_assert(title_syllables.size() == TITLE_SYLLABLE_COUNT);

struct stone_info {
    const char* name;
    int16_t worth;
};

inline constexpr auto stone_table = std::to_array<stone_info>({
    {"agate", 25}, {"alexandrite", 40}, {"amethyst", 50}, {"carnelian", 40},
    {"diamond", 300}, {"emerald", 300}, {"germanium", 225}, {"granite", 5},
    {"garnet", 50}, {"jade", 150}, {"kryptonite", 300}, {"lapis lazuli", 50},
    {"moonstone", 50}, {"obsidian", 15}, {"onyx", 60}, {"opal", 200},
    {"pearl", 220}, {"peridot", 63}, {"ruby", 350}, {"saphire", 285},
    {"stibotantalite", 200}, {"tiger eye", 50}, {"topaz", 60}, {"turquoise", 70},
    {"taaffeite", 300}, {"zircon", 80},
});
static_assert(stone_table.size() == STONE_COUNT);

inline constexpr auto wood_names = std::to_array<const char*>({
    "avocado wood", "balsa", "bamboo", "banyan", "birch", "cedar", "cherry", "cinnibar",
    "cypress", "dogwood", "driftwood", "ebony", "elm", "eucalyptus", "fall", "hemlock",
    "holly", "ironwood", "kukui wood", "mahogany", "manzanita", "maple", "oaken",
    "persimmon wood", "pecan", "pine", "poplar", "redwood", "rosewood", "spruce", "teak",
    "walnut", "zebrawood",
});
static_assert(wood_names.size() == WOOD_COUNT);

inline constexpr auto metal_names = std::to_array<const char*>({
    "aluminum", "beryllium", "bone", "brass", "bronze", "copper", "electrum", "gold", "iron",
    "lead", "magnesium", "mercury", "nickel", "pewter", "platinum", "steel", "silver",
    "silicon", "tin", "titanium", "tungsten", "zinc",
});
static_assert(metal_names.size() == METAL_COUNT);

constexpr int probability_sum(const auto& table) {
    int sum = 0;
    for (const kind_info& row : table) sum += row.probability;
    return sum;
}
static_assert(probability_sum(thing_kind_defaults) == 100);
static_assert(probability_sum(potion_kind_defaults) == 100);
static_assert(probability_sum(scroll_kind_defaults) == 100);
static_assert(probability_sum(ring_kind_defaults) == 100);
static_assert(probability_sum(stick_kind_defaults) == 100);

// The true name of a weapon kind, the bolt slot included; null for a kind
// outside the table.
const char* weapon_kind_name(int kind);
// The number of kinds of an item class (for weapons the bolt slot counts);
// 0 for a class without kinds.
int kind_count(char item_class);
// Whether an item's kind names a row of its class's table (gold and the
// amulet have no table and always pass).
bool kind_is_valid(const entity* item);
// The ring kinds that carry a plus or minus (kept in ac_or_charges).
bool ring_has_bonus(int kind);
// Monsters will not step onto a scroll of scare monster.
bool is_scare_monster_scroll(const entity* item);
