// To-hit and damage, and the reports of blows.
#pragma once

#include <cstdint>

#include "core/records.h"

constexpr int SAVE_POISON = 0;
constexpr int SAVE_MAGIC = 3;

// Applies the damage of every attack that hits; never kills or reports.
bool roll_attack(entity* attacker, entity* defender, entity* weapon, bool thrown);
// `letter` is what the square showed; it names the monster in messages.
bool player_attacks(map_pos spot, char letter, entity* weapon, bool thrown);
// 0, or -1 when the monster has left the level.
int monster_attacks(entity* monster);
void monster_killed(entity* monster, bool report);
// Frees the player from a violet fungus; its next hold starts again from no damage.
void release_fungus_grip();
bool to_hit_roll(int attacker_level, int defender_armour, int bonus);
bool monster_save(int kind, entity* monster);
bool player_save(int kind);
int strength_hit_bonus(int32_t strength);
int strength_damage_bonus(int32_t strength);

// Null `who` is the player. The text lives in one shared buffer.
const char* combatant_name(const char* who, bool capitalise);
void report_hit(const char* attacker, const char* defender);
void report_miss(const char* attacker, const char* defender);
void report_missile_hit(entity* missile, const char* monster_name);
void report_missile_miss(entity* missile, const char* monster_name);

// Whether a ring of this kind is on either hand.
bool wears_ring(int ring_kind);
