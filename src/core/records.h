// The plain records every subsystem passes around. Field widths are binding:
// the save file writes each at its width and values wrap as their type wraps.
#pragma once

#include <cstdint>

struct map_pos {
    int8_t x = 0;
    int8_t y = 0;
    friend bool operator==(const map_pos&, const map_pos&) = default;
};

struct combat_stats {
    int32_t strength = 0;
    int32_t experience = 0;
    int8_t level = 0;
    int8_t armour_class = 0;
    int16_t hit_points = 0;
    char damage_dice[16] = {};
    int8_t max_hit_points = 0;
};

struct room;
struct entity;

// Creature view: the player and monsters.
struct creature_view {
    map_pos location;
    bool turn_toggle = false;
    char letter = 0;
    char shown_as = 0;
    char under_char = 0;
    map_pos* target = nullptr;
    uint16_t flags = 0;
    combat_stats stats;
    room* room_ref = nullptr;
    entity* carried = nullptr;
    int32_t target_index = 0;
};

// Item view: everything that can lie on the floor or sit in a pack.
struct item_view {
    char item_class = 0;
    map_pos location;
    int8_t fired_by = 0;
    char wield_damage[8] = {};
    char thrown_damage[8] = {};
    int8_t quantity = 0;
    int8_t kind = 0;
    int8_t hit_bonus = 0;
    int8_t damage_bonus = 0;
    int16_t ac_or_charges = 0;
    uint16_t flags = 0;
    int8_t missile_group = 0;
};

// One record type serves the player, monsters and items, so that a single set
// of list routines keeps them all. The two views are separate members rather
// than a union: a record is only ever read through the view its list implies.
struct entity {
    entity* next = nullptr;
    entity* prev = nullptr;
    creature_view creature;
    item_view item;
};

// Creature flags.
constexpr uint16_t CR_CONFUSE_ON_HIT = 0x0001;
constexpr uint16_t CR_SEE_INVISIBLE = 0x0002;
constexpr uint16_t CR_BLIND = 0x0004;
constexpr uint16_t CR_CANCELLED = 0x0008;
constexpr uint16_t CR_GAZE_SPENT = 0x0010;
constexpr uint16_t CR_GOLD_SEEKER = 0x0020;
constexpr uint16_t CR_HASTED = 0x0040;
constexpr uint16_t CR_HELD = 0x0100;
constexpr uint16_t CR_CONFUSED = 0x0200;
constexpr uint16_t CR_INVISIBLE = 0x0400;
constexpr uint16_t CR_HOSTILE = 0x0800;
constexpr uint16_t CR_SELF_HEALING = 0x1000;
constexpr uint16_t CR_AWAKE = 0x2000;
constexpr uint16_t CR_DETECTS_MONSTERS = 0x4000;
constexpr uint16_t CR_SLOWED = 0x8000;

// Item flags.
constexpr uint16_t IT_CURSED = 0x0001;
constexpr uint16_t IT_KNOWN = 0x0002;
constexpr uint16_t IT_MISSILE = 0x0004;
constexpr uint16_t IT_GROUPED = 0x0008;
constexpr uint16_t IT_PICKED_UP = 0x0010;

// Item classes: the character that also shows the item on the map.
constexpr char POTION = '!';
constexpr char SCROLL = '?';
constexpr char FOOD = ':';
constexpr char WEAPON = ')';
constexpr char ARMOUR = ']';
constexpr char RING = '=';
constexpr char STICK = '/';
constexpr char GOLD = '*';
constexpr char AMULET = ',';

// Room flags.
constexpr uint16_t RM_DARK = 0x0001;
constexpr uint16_t RM_ABSENT = 0x0002;

constexpr int MAX_EXITS = 12;

struct room {
    map_pos location;
    map_pos size;
    map_pos gold_pos;
    int32_t gold_value = 0;
    uint16_t flags = 0;
    int8_t exit_count = 0;
    map_pos exits[MAX_EXITS] = {};
};

struct kind_info {
    const char* name = nullptr;
    int8_t probability = 0;
    int16_t worth = 0;
};

struct monster_kind {
    const char* name = nullptr;
    int8_t carry_chance = 0;
    uint16_t flags = 0;
    combat_stats stats;
};

using timer_routine = void (*)(int);

struct timer_slot {
    int32_t phase = 0;
    timer_routine routine = nullptr;
    int32_t argument = 0;
    int32_t turns_left = 0;
};

struct score_entry {
    char name[80] = {};
    int32_t ending = 0;
    int32_t user_id = 0;
    int16_t cause = 0;
    uint16_t points = 0;
    int16_t depth_reached = 0;
};
