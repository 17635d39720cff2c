// The item kinds: what each kind is called, how often it is made and what it
// is worth. The probability and worth columns change during play (running
// totals, ring stone worths), so the game state keeps working copies of the
// five kind_info tables; these are their starting values.
#pragma once

#include <array>
#include <cstdint>

#include "core/records.h"

// Positions in this list are the row numbers of thing_kind_defaults. The count at the end sizes
// that table, so a new entry goes before it and needs a row at the same place; a table with too
// few rows still compiles and ends in null names and zero chances.
enum thing_kind_index : int8_t {
    THING_POTION, THING_SCROLL, THING_FOOD, THING_WEAPON, THING_ARMOUR, THING_RING, THING_STICK,
    THING_KIND_COUNT
};

// A potion's kind is its position here: poison is kind 2 and so reads row 2 of
// potion_kind_defaults.
enum potion_kind_index : int8_t {
    P_CONFUSION, P_PARALYSIS, P_POISON, P_GAIN_STRENGTH, P_SEE_INVISIBLE, P_HEALING,
    P_MONSTER_DETECTION, P_MAGIC_DETECTION, P_RAISE_LEVEL, P_EXTRA_HEALING, P_HASTE_SELF,
    P_RESTORE_STRENGTH, P_BLINDNESS, P_THIRST_QUENCHING,
    POTION_KIND_COUNT
};

// Paired by position with scroll_kind_defaults; moving an entry without its row gives it another
// scroll's name, chance and worth.
enum scroll_kind_index : int8_t {
    S_MONSTER_CONFUSION, S_MAGIC_MAPPING, S_HOLD_MONSTER, S_SLEEP, S_ENCHANT_ARMOUR, S_IDENTIFY,
    S_SCARE_MONSTER, S_GOLD_DETECTION, S_TELEPORTATION, S_ENCHANT_WEAPON, S_CREATE_MONSTER,
    S_REMOVE_CURSE, S_AGGRAVATE_MONSTERS, S_BLANK_PAPER, S_GENOCIDE,
    SCROLL_KIND_COUNT
};

// A kind means something only together with its class: 1 is add strength for a ring but paralysis
// for a potion.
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

// Weapons and armour have no table of chances and worths in this header, only their numbering.
enum weapon_kind_index : int8_t {
    W_MACE, W_LONG_SWORD, W_SHORT_BOW, W_ARROW, W_DAGGER, W_TWO_HANDED_SWORD, W_DART,
    W_CROSSBOW, W_CROSSBOW_BOLT, W_SPEAR,
    WEAPON_KIND_COUNT
};

enum armour_kind_index : int8_t {
    A_LEATHER, A_RING_MAIL, A_STUDDED_LEATHER, A_SCALE_MAIL, A_CHAIN_MAIL, A_SPLINT_MAIL,
    A_BANDED_MAIL, A_PLATE_MAIL,
    ARMOUR_KIND_COUNT
};

// One row for a whole class, hence the null names. The chances add up to 100: 27 + 30 + 17 + 8 + 8
// + 5 + 5.
constexpr std::array<kind_info, THING_KIND_COUNT> thing_kind_defaults = {{
    {nullptr, 27, 0}, {nullptr, 30, 0}, {nullptr, 17, 0}, {nullptr, 8, 0},
    {nullptr, 8, 0}, {nullptr, 5, 0}, {nullptr, 5, 0},
}};

// Columns are name, chance and worth. The chances add up to 100, so raising one means lowering
// another; as running totals they begin 8, 18, 26, 41.
constexpr std::array<kind_info, POTION_KIND_COUNT> potion_kind_defaults = {{
    {"confusion", 8, 5}, {"paralysis", 10, 5}, {"poison", 8, 5}, {"gain strength", 15, 150},
    {"see invisible", 2, 100}, {"healing", 15, 130}, {"monster detection", 6, 130},
    {"magic detection", 6, 105}, {"raise level", 2, 250}, {"extra healing", 5, 200},
    {"haste self", 4, 190}, {"restore strength", 14, 130}, {"blindness", 4, 5},
    {"thirst quenching", 1, 5},
}};

// These chances also add up to 100, with identify alone taking 27.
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

// Again 100 in all. Lightning, fire and cold have equal numbers but need their own rows, since the
// row also gives the name.
constexpr std::array<kind_info, STICK_KIND_COUNT> stick_kind_defaults = {{
    {"light", 12, 250}, {"striking", 9, 75}, {"lightning", 3, 330}, {"fire", 3, 330},
    {"cold", 3, 330}, {"polymorph", 15, 310}, {"magic missile", 10, 170},
    {"haste monster", 9, 5}, {"slow monster", 11, 350}, {"drain life", 9, 300},
    {"nothing", 1, 5}, {"teleport away", 5, 340}, {"teleport to", 5, 50},
    {"cancellation", 5, 280},
}};
