// The one game state. Every global of the game lives here with its starting
// value, so a new game (and every test) starts from `game_state{}` and a
// restore overwrites the object field by field.
#pragma once

#include <array>
#include <cstdint>

#include "core/item_tables.h"
#include "core/monster_table.h"
#include "core/records.h"

constexpr int MAP_COLS = 80;
constexpr int MAP_ROWS = 32;
constexpr int MAX_ROOMS = 9;
constexpr int MAX_PASSAGES = 13;
constexpr int TIMER_SLOT_COUNT = 20;
constexpr int MAX_PACK = 22;
constexpr int NAME_SIZE = 80;

constexpr const char* VERSION_TEXT = "5.2. R0.12";

constexpr combat_stats starting_peak_stats() {
    combat_stats s{};
    s.strength = 16;
    s.experience = 0;
    s.level = 1;
    s.armour_class = 10;
    s.hit_points = 12;
    s.damage_dice[0] = '1';
    s.damage_dice[1] = 'd';
    s.damage_dice[2] = '4';
    s.max_hit_points = 12;
    return s;
}

// A passage is a dark place without a rectangle: every passage record is
// dark and absent from the start.
constexpr std::array<room, MAX_PASSAGES> starting_passage_table() {
    std::array<room, MAX_PASSAGES> passages{};
    for (room& passage : passages) passage.flags = RM_DARK | RM_ABSENT;
    return passages;
}

template <typename T>
using square_table = std::array<std::array<T, MAP_ROWS>, MAP_COLS>;

struct game_state {
    // Options.
    bool terse = false;
    bool flush = false;
    bool jump = false;
    bool step = false;
    bool askme = false;
    bool passgo = false;
    char player_name[NAME_SIZE] = {};
    char fruit_name[NAME_SIZE] = {};

    // Command and turn state.
    bool game_running = true;
    bool command_took_time = false;
    int32_t repeat_count = 0;
    char repeated_command = 0;
    char repeated_fight_dir = 0;
    bool count_just_typed = false;
    bool player_running = false;
    char run_direction = 0;
    bool halt_at_doors = false;
    bool run_first_step = false;
    char pending_pickup = 0;
    bool keep_last_message = true;
    bool shell_active = false;
    bool wizard_mode = false;
    bool score_disabled = false;
    // The dungeon number was given (SEED): why the score is not entered.
    bool dungeon_chosen = false;
    int32_t gold_at_command_start = -1;
    char scratch_text[NAME_SIZE] = {};

    // The player.
    entity player;
    combat_stats peak_stats = starting_peak_stats();
    int32_t gold_carried = 0;
    int32_t pack_count = 0;
    entity* worn_armour = nullptr;
    entity* wielded_weapon = nullptr;
    entity* left_ring = nullptr;
    entity* right_ring = nullptr;
    bool has_amulet = false;
    int32_t stomach_turns = 0;
    int32_t hunger_level = 0;
    int32_t helpless_turns = 0;
    int32_t stuck_turns = 0;
    int32_t fungus_grip = 0;
    int32_t rest_turns = 0;
    map_pos previous_pos;
    room* previous_room = nullptr;
    map_pos move_target;
    map_pos dir_delta;

    // The level.
    int32_t depth = 1;
    int32_t max_depth = 0;
    std::array<room, MAX_ROOMS> room_table{};
    std::array<room, MAX_PASSAGES> passage_table = starting_passage_table();
    int32_t trap_count = 0;
    entity* level_items = nullptr;
    entity* level_monsters = nullptr;
    square_table<char> map_chars{};
    square_table<uint8_t> map_flags{};
    square_table<entity*> monster_at{};
    map_pos chase_step;
    int32_t levels_without_food = 0;
    bool genocide_scroll_made = false;
    char monster_letters[27] = "KJBSHEAOZGLCRQNYTWFIXUMVPD";
    char wanderer_letters[27] = "KJBSH AOZG CRQ YTW IXU VP ";

    // What the player knows of the items.
    // A guess is the name the player called a kind; an empty text is none.
    char scroll_titles[SCROLL_KIND_COUNT][NAME_SIZE] = {};
    std::array<bool, SCROLL_KIND_COUNT> scroll_known{};
    char scroll_guesses[SCROLL_KIND_COUNT][NAME_SIZE] = {};
    std::array<const char*, POTION_KIND_COUNT> potion_colours{};
    std::array<bool, POTION_KIND_COUNT> potion_known{};
    char potion_guesses[POTION_KIND_COUNT][NAME_SIZE] = {};
    std::array<const char*, RING_KIND_COUNT> ring_stones{};
    std::array<bool, RING_KIND_COUNT> ring_known{};
    char ring_guesses[RING_KIND_COUNT][NAME_SIZE] = {};
    std::array<const char*, STICK_KIND_COUNT> stick_types{};
    std::array<const char*, STICK_KIND_COUNT> stick_materials{};
    std::array<bool, STICK_KIND_COUNT> stick_known{};
    char stick_guesses[STICK_KIND_COUNT][NAME_SIZE] = {};

    // Tables changed during play.
    std::array<kind_info, THING_KIND_COUNT> thing_kinds = thing_kind_defaults;
    std::array<kind_info, SCROLL_KIND_COUNT> scroll_kinds = scroll_kind_defaults;
    std::array<kind_info, POTION_KIND_COUNT> potion_kinds = potion_kind_defaults;
    std::array<kind_info, RING_KIND_COUNT> ring_kinds = ring_kind_defaults;
    std::array<kind_info, STICK_KIND_COUNT> stick_kinds = stick_kind_defaults;
    std::array<monster_kind, MONSTER_KIND_COUNT> monster_table = monster_table_defaults;

    // Random numbers and the scheduler.
    int32_t rng_seed = 0;
    int32_t dungeon_number = 0;
    std::array<timer_slot, TIMER_SLOT_COUNT> timer_slots{};
    int32_t wander_counter = 0;
    int32_t next_group = 2;
    const char* version_text = VERSION_TEXT;

    // Items' state.
    // The eleventh weapon name: the bolt being fired, written by the zap.
    char bolt_name[NAME_SIZE] = {};
};

extern game_state game;

// Frees the level's monsters, what they carry, and the items on the floor.
void free_level_lists();
// Frees every list the state owns, then starts afresh from the initial values.
void reset_game_state();

// The monster kind row of a letter 'A'..'Z'.
monster_kind& monster_row(char letter);
