/*
 * Resolves blows between the player and monsters, struck by hand or thrown. player_attacks and
 * monster_attacks both let roll_attack take the hit points, then check for death themselves,
 * report the blow and apply what else a hit brings. A monster's death passes through
 * monster_killed, the player's through end_game. Rings, worn armour, the wielded weapon and the
 * fungus grip come from the shared game state, not from arguments. Armour counts downwards: the
 * lower the value, the harder the defender is to hit.
 */
#include "combat/melee.h"

#include <array>
#include <cctype>
#include <cstring>

#include "combat/experience.h"
#include "combat/special_attacks.h"
#include "core/entity_list.h"
#include "core/game_end.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/random.h"
#include "display/key_input.h"
#include "display/message_line.h"
#include "display/status_line.h"
#include "dungeon/level_map.h"
#include "items/item_generation.h"
#include "items/weapons.h"
#include "monsters/monster_creation.h"
#include "monsters/pursuit.h"

namespace {

// Strength bonuses above 6; below 7 both are strength - 7.
struct strength_band {
    // Highest strength, inclusive, that earns the bonus. Bands must stand in rising order, because
    // band_bonus takes the first one that fits.
    int32_t up_to;
    int bonus;
};
constexpr std::array<strength_band, 4> hit_bands = {{{16, 0}, {20, 1}, {30, 2}, {31, 3}}};
constexpr std::array<strength_band, 7> damage_bands = {
    {{15, 0}, {17, 1}, {18, 2}, {20, 3}, {21, 4}, {30, 5}, {31, 6}}};
static_assert(hit_bands.size() == 4 && damage_bands.size() == 7);

// Strength 5 gives -2 from either table; strength 18 gives 1 to hit but 2 to damage. A strength
// beyond the last band keeps that band's bonus.
template <std::size_t N>
int band_bonus(const std::array<strength_band, N>& bands, int32_t strength) {
    if (strength < 7) return strength - 7;
    for (const strength_band& band : bands)
        if (strength <= band.up_to) return band.bonus;
    return bands.back().bonus;
}

const char* weapon_name(const entity* weapon) {
    const char* name = weapon_kind_name(weapon->item.kind);
    return name != nullptr ? name : "weapon";
}

// The same verb for a monster as subject and for "you"; a null attacker in the reports selects the
// player's form.
struct blow_verbs {
    const char* monster_form;
    const char* player_form;
};
constexpr std::array<blow_verbs, 4> hit_verbs = {{
    {" scored an excellent hit on ", " scored an excellent hit on "},
    {" hit ", " hit "},
    {" has injured ", " have injured "},
    {" swings and hits ", " swing and hit "},
}};
// Unlike the hit verbs these end without a space, so that a terse report can stop at the verb;
// report_miss adds the space before a name.
constexpr std::array<blow_verbs, 4> miss_verbs = {{
    {" misses", " miss"},
    {" swings and misses", " swing and miss"},
    {" barely misses", " barely miss"},
    {" doesn't hit", " don't hit"},
}};
static_assert(hit_verbs.size() == 4 && miss_verbs.size() == 4);

bool player_blind() { return (game.player.creature.flags & CR_BLIND) != 0; }

// Moves the caller's pointer past the digits, which is how roll_attack walks along a dice text.
// Gives 0 and leaves the pointer alone when no digit is there.
int read_number(const char*& text) {
    int n = 0;
    while (std::isdigit(static_cast<unsigned char>(*text))) n = n * 10 + (*text++ - '0');
    return n;
}

// Bonuses the wielded weapon gains from rings of increase damage and dexterity.
void add_ring_weapon_bonuses(int& hit_bonus, int& damage_bonus) {
    for (entity* ring : {game.left_ring, game.right_ring}) {
        if (ring == nullptr) continue;
        if (ring->item.kind == R_INCREASE_DAMAGE) damage_bonus += ring->item.ac_or_charges;
        else if (ring->item.kind == R_DEXTERITY) hit_bonus += ring->item.ac_or_charges;
    }
}

// A wand of striking used as a club spends a charge; when none is left it
// turns into a dead stick.
void spend_striking_charge(entity* wand) {
    item_view& it = wand->item;
    if (it.item_class != STICK || it.kind != WS_STRIKING) return;
    // A wand with 1 charge goes to 0 and still strikes with its own dice; the next blow finds it
    // empty and turns it to "0d0". Putting the count back to 0 keeps it from sinking further with
    // later blows.
    if (--it.ac_or_charges < 0) {
        std::strcpy(it.wield_damage, "0d0");
        it.hit_bonus = 0;
        it.damage_bonus = 0;
        it.ac_or_charges = 0;
    }
}

// Rings of protection better the player's armour and ease saving throws
// against magic.
int protection_bonus() {
    int bonus = 0;
    for (entity* ring : {game.left_ring, game.right_ring})
        if (ring != nullptr && ring->item.kind == R_PROTECTION) bonus += ring->item.ac_or_charges;
    return bonus;
}

// For the player, worn armour replaces the value in the stats instead of adding to it, and
// protection is then subtracted: armour 5 with a +1 ring counts as 4.
int defender_armour(entity* defender) {
    if (defender != &game.player) return defender->creature.stats.armour_class;
    int armour = game.worn_armour != nullptr ? game.worn_armour->item.ac_or_charges
                                             : defender->creature.stats.armour_class;
    return armour - protection_bonus();
}

// A higher kind is harder to resist and every two levels ease the roll by one. At level 4 a
// SAVE_MAGIC throw needs 14 + 3 - 2 = 15 or more on the die.
bool saving_throw(int kind, int level) { return roll(1, 20) >= 14 + kind - level / 2; }

void drop_leprechaun_gold(entity* leprechaun) {
    room* place = leprechaun->creature.room_ref;
    if (place == nullptr || !find_landing_spot(leprechaun->creature.location, &place->gold_pos, true)) return;
    int spread_limit = 50 + 10 * game.depth;
    int amount = rnd(spread_limit) + 2;
    // The reverse of steal_gold, where a failed save costs the player the four extra rolls and the
    // 8; here a successful one earns them.
    if (player_save(SAVE_MAGIC)) {
        for (int i = 0; i < 4; ++i) amount += rnd(spread_limit);
        amount += 8;
    }
    // The gold joins what the leprechaun carries, so this has to run before monster_killed takes
    // the monster off the level.
    list_attach(leprechaun->creature.carried, new_gold(amount));
}

}  // namespace

int strength_hit_bonus(int32_t strength) { return band_bonus(hit_bands, strength); }
int strength_damage_bonus(int32_t strength) { return band_bonus(damage_bands, strength); }

bool wears_ring(int ring_kind) {
    return (game.left_ring != nullptr && game.left_ring->item.kind == ring_kind) ||
           (game.right_ring != nullptr && game.right_ring->item.kind == ring_kind);
}

// A null weapon means the attacker's own dice, as for each monster blow and for a player with
// empty hands. The result tells only whether some attack hit; callers must look at the hit points
// for a death.
bool roll_attack(entity* attacker, entity* defender, entity* weapon, bool thrown) {
    combat_stats& att = attacker->creature.stats;
    int hit_bonus = 0;
    int damage_bonus = 0;
    // Dice texts are copied so that an unterminated field cannot be overrun.
    char dice[sizeof att.damage_dice + 1] = {};
    if (weapon == nullptr) {
        std::memcpy(dice, att.damage_dice, sizeof att.damage_dice);
    } else {
        hit_bonus = weapon->item.hit_bonus;
        damage_bonus = weapon->item.damage_bonus;
        // Only the weapon in hand gains from the rings; a thrown missile that is not wielded gets
        // nothing here.
        if (weapon == game.wielded_weapon) add_ring_weapon_bonuses(hit_bonus, damage_bonus);
        if (thrown) {
            std::memcpy(dice, weapon->item.thrown_damage, sizeof weapon->item.thrown_damage);
            entity* launcher = game.wielded_weapon;
            // A missile gains its launcher's bonuses only when the wielded weapon is the kind that
            // fires it.
            if ((weapon->item.flags & IT_MISSILE) && launcher != nullptr &&
                launcher->item.kind == weapon->item.fired_by) {
                hit_bonus += launcher->item.hit_bonus;
                damage_bonus += launcher->item.damage_bonus;
            }
        } else {
            // Spent before the dice are copied, so the blow that finds the wand empty already uses
            // "0d0".
            spend_striking_charge(weapon);
            std::memcpy(dice, weapon->item.wield_damage, sizeof weapon->item.wield_damage);
        }
    }
    // This holds for the player too: a gaze that clears CR_AWAKE makes the following blows land
    // more easily.
    if (!(defender->creature.flags & CR_AWAKE)) hit_bonus += 4;
    int armour = defender_armour(defender);
    int strength_damage = strength_damage_bonus(att.strength);

    bool any_hit = false;
    const char* text = dice;
    // Each part between slashes is an attack with its own to-hit roll. "1d3/2d4" is first rolled
    // as 1 die of 3 sides, then as 2 dice of 4, and both bonuses are added to each that hits. A
    // part without a 'd' ends the loop.
    for (;;) {
        int number = read_number(text);
        const char* d = std::strchr(text, 'd');
        if (d == nullptr) break;
        text = d + 1;
        int sides = read_number(text);
        if (to_hit_roll(att.level, armour, strength_hit_bonus(att.strength) + hit_bonus)) {
            int damage = roll(number, sides);
            if (game.wizard_mode && number + sides > 0 && damage < 1)
                show_message("Damage for %dd%d came out %d, dplus = %d, add_dam = %d, def_arm = %d", number, sides,
                             damage, damage_bonus, strength_damage, armour);
            int dealt = damage + damage_bonus + strength_damage;
            // Penalties can bring the sum to zero or below; it is then left out, so that a weak
            // blow never heals, though it still counts as a hit.
            if (dealt > 0) defender->creature.stats.hit_points = static_cast<int16_t>(
                                defender->creature.stats.hit_points - dealt);
            any_hit = true;
        }
        const char* slash = std::strchr(d, '/');
        if (slash == nullptr) break;
        text = slash + 1;
    }
    return any_hit;
}

// An attacker of level 1 against armour 5 with no bonus needs 20 - 1 - 5 = 14 or more from
// rnd(20).
bool to_hit_roll(int attacker_level, int defender_armour, int bonus) {
    return rnd(20) + bonus >= 20 - attacker_level - defender_armour;
}

bool player_attacks(map_pos spot, char letter, entity* weapon, bool thrown) {
    entity* monster = monster_on(spot);
    if (monster == nullptr) {
        if (game.wizard_mode) show_message("Fight what @ %d,%d", spot.y, spot.x);
        return false;
    }
    creature_view& mc = monster->creature;
    game.rest_turns = 0;
    game.repeat_count = 0;
    runto(spot);
    bool blind = player_blind();
    // Unmasking a mimic uses up a blow by hand, while a missile already in flight goes on to its
    // roll. A blind player sees no disguise to lift.
    if (mc.letter == 'M' && mc.shown_as != 'M' && !blind) {
        mc.shown_as = 'M';
        if (!thrown) return false;
        show_message("wait! That's a mimic!");
    }
    // A disguise or an unseen square is no kind's letter; name the monster itself.
    if (letter < 'A' || letter > 'Z') letter = mc.letter;
    const char* name = blind ? "it" : monster_row(letter).name;

    if (!roll_attack(&game.player, monster, weapon, thrown)) {
        if (thrown) report_missile_miss(weapon, name);
        else report_miss(nullptr, name);
        return false;
    }
    if (thrown) report_missile_hit(weapon, name);
    else report_hit(nullptr, name);
    bool confused_now = false;
    // The glow is spent by the first hit, even one that kills; the message about confusion waits
    // until the monster is known to have survived.
    if (game.player.creature.flags & CR_CONFUSE_ON_HIT) {
        mc.flags |= CR_CONFUSED;
        game.player.creature.flags &= static_cast<uint16_t>(~CR_CONFUSE_ON_HIT);
        show_message("your hands stop glowing red");
        confused_now = true;
    }
    if (mc.stats.hit_points <= 0) {
        monster_killed(monster, true);
        return true;
    }
    if (confused_now && !blind) show_message("the %s appears confused", name);
    return true;
}

// The caller must not go on using the monster after -1, since special_hit has then taken it off
// the level.
int monster_attacks(entity* monster) {
    creature_view& mc = monster->creature;
    game.player_running = false;
    game.rest_turns = 0;
    game.repeat_count = 0;
    bool blind = player_blind();
    if (mc.letter == 'M' && !blind) mc.shown_as = 'M';
    const char* name = blind ? "it" : monster_row(mc.letter).name;
    int16_t& hit_points = game.player.creature.stats.hit_points;

    bool left_level = false;
    if (roll_attack(monster, &game.player, nullptr, false)) {
        // game_lost comes ahead of the report, whose message may wait at "--More--"; end_game
        // follows it, so the fatal blow is still told.
        if (hit_points < 1) game_lost();
        if (mc.letter != 'E') report_hit(name, nullptr);
        if (hit_points < 1) end_game(mc.letter);
        // Reached after the death check, so theft, rust and the like follow ordinary damage.
        // Cancelled monsters do only that damage.
        if (!(mc.flags & CR_CANCELLED)) left_level = special_hit(monster) == -1;
    } else if (mc.letter != 'E') {
        if (mc.letter == 'F') {
            // A fungus hurts even when it misses, by one point for each hold so far: after three
            // holds a miss costs 3.
            hit_points = static_cast<int16_t>(hit_points - game.fungus_grip);
            if (hit_points < 1) end_game('F');
        }
        report_miss(name, nullptr);
    }
    if (game.flush) flush_typeahead();
    game.repeat_count = 0;
    update_status_line();
    return left_level ? -1 : 0;
}

const char* combatant_name(const char* who, bool capitalise) {
    static char buffer[NAME_SIZE + 8];
    // Tested before blindness, so a blind player is still "you" and not "it".
    if (who == nullptr) std::strcpy(buffer, "you");
    else if (player_blind()) std::strcpy(buffer, "it");
    else {
        std::strcpy(buffer, "the ");
        std::strncat(buffer, who, NAME_SIZE - 1);
    }
    if (capitalise) buffer[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(buffer[0])));
    return buffer;
}

// Null stands for the player on either side. Both names share one buffer, so each is passed on
// before the next is made; terse reports leave out the defender.
void report_hit(const char* attacker, const char* defender) {
    add_message("%s", combatant_name(attacker, true));
    if (game.terse) {
        add_message(" hit");
    } else {
        const blow_verbs& verb = hit_verbs[static_cast<std::size_t>(rnd(4))];
        add_message("%s", attacker != nullptr ? verb.monster_form : verb.player_form);
        add_message("%s", combatant_name(defender, false));
    }
    end_message();
}

void report_miss(const char* attacker, const char* defender) {
    add_message("%s", combatant_name(attacker, true));
    const blow_verbs& verb = miss_verbs[static_cast<std::size_t>(game.terse ? 0 : rnd(4))];
    add_message("%s", attacker != nullptr ? verb.monster_form : verb.player_form);
    if (!game.terse) add_message(" %s", combatant_name(defender, false));
    end_message();
}

// Reads the missile's record, so a thrown attack must always come with a weapon, unlike a blow by
// hand.
void report_missile_hit(entity* missile, const char* monster_name) {
    if (missile->item.item_class == WEAPON) add_message("the %s hits ", weapon_name(missile));
    else add_message("you hit ");
    if (player_blind()) show_message("it");
    else show_message("the %s", monster_name);
}

void report_missile_miss(entity* missile, const char* monster_name) {
    if (missile->item.item_class == WEAPON) add_message("the %s misses ", weapon_name(missile));
    else add_message("you missed ");
    if (player_blind()) show_message("it");
    else show_message("the %s", monster_name);
}

void monster_killed(entity* monster, bool report) {
    creature_view& mc = monster->creature;
    game.player.creature.stats.experience += mc.stats.experience;
    if (mc.letter == 'F') release_fungus_grip();
    if (mc.letter == 'L') drop_leprechaun_gold(monster);
    if (report) {
        if (!game.terse) add_message("you have ");
        add_message("defeated ");
        if (player_blind()) {
            show_message("it");
        } else {
            if (!game.terse) add_message("the ");
            show_message("%s", monster_row(mc.letter).name);
        }
    }
    // The letter and location are read from the monster's record, so removal waits until the
    // reports are done. The level check comes last, putting any welcome message after the defeat.
    remove_monster_from_level(mc.location, monster, true);
    update_player_level();
}

// Undoes what hold_fast sets: the flag, the grip count and the dice in the shared 'F' row.
// roll_attack reads "000d0" as no dice of no sides.
void release_fungus_grip() {
    game.player.creature.flags &= static_cast<uint16_t>(~CR_HELD);
    game.fungus_grip = 0;
    std::strcpy(monster_row('F').stats.damage_dice, "000d0");
}

bool monster_save(int kind, entity* monster) { return saving_throw(kind, monster->creature.stats.level); }

bool player_save(int kind) {
    // Protection lowers only the magic kind: a +1 ring turns 3 into 2, one point easier on the
    // die. Poison saves ignore it.
    if (kind == SAVE_MAGIC) kind -= protection_bonus();
    return saving_throw(kind, game.player.creature.stats.level);
}
