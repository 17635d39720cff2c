/*
 * Picks a kind of monster to suit the depth, builds its record and takes it off the level again. A
 * kind is a letter at a position in one of two lists, where deeper levels draw higher positions
 * and a wiped-out kind leaves a space. A wanderer goes from that draw through make_monster to
 * runto, which finds it by its square. The level's monster list, the monster squares and the
 * screen character under a monster must agree, so removal undoes all three before the record is
 * freed.
 */
#include "monsters/monster_creation.h"

#include <cctype>
#include <cstddef>
#include <cstring>

#include "combat/melee.h"
#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/random.h"
#include "display/key_input.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "dungeon/level_map.h"
#include "items/item_generation.h"
#include "items/weapons.h"
#include "monsters/pursuit.h"

namespace {

constexpr int SPAWN_TRIES = 500;
// Below this depth monsters are made as the table has them.
constexpr int DEEPEST_PLAIN_LEVEL = 26;
// What a mimic may pass for; the last, the amulet, only from level 26 on.
constexpr char mimic_disguises[] = {GOLD, POTION, SCROLL, '%', WEAPON, ARMOUR, RING, STICK, AMULET};
// make_monster draws with rnd(9) or rnd(8) into this array, so its length must stay in step with
// those numbers.
static_assert(sizeof mimic_disguises == 9);
constexpr char letters_by_depth[] = "KJBSHEAOZGLCRQNYTWFIXUMVPD";

int clamp_position(int position) {
    return position < 1 ? 1 : position > MONSTER_KIND_COUNT ? MONSTER_KIND_COUNT : position;
}

bool letter_at(const char* letters, int position) { return letters[position - 1] != ' '; }

// Whether any position a draw can reach at this depth still holds a letter.
bool reachable_letter_left(const char* letters) {
    for (int position = 1; position <= MONSTER_KIND_COUNT; ++position) {
        // These ranges mirror the draw in random_monster_kind and must change with it. Depth 3
        // reaches -2 to 7, with anything below 1 redrawn from 1 to 5, so positions 1 to 7 count.
        bool reachable = (position >= game.depth - 5 && position <= game.depth + 4) ||
                         (position <= 5 && game.depth - 5 < 1) || (position >= 22 && game.depth + 4 > 26);
        if (reachable && letter_at(letters, position)) return true;
    }
    return false;
}

// When wipe-outs have emptied every reachable position, the nearest kind
// still in the list comes instead; with none at all the depth's own kind
// returns, since something must be made.
char nearest_letter_left(const char* letters) {
    int centre = clamp_position(game.depth);
    // Widens one step at a time and looks at the shallower side first: from centre 10 it tries 10,
    // 9, 11, 8, 12.
    for (int offset = 0; offset < MONSTER_KIND_COUNT; ++offset) {
        for (int position : {centre - offset, centre + offset})
            if (position >= 1 && position <= MONSTER_KIND_COUNT && letter_at(letters, position))
                return letters[position - 1];
    }
    return letters_by_depth[centre - 1];
}

int experience_bonus(int level, int max_hit_points) {
    // Level 1 with 8 hit points gives 1, level 8 with 36 gives 6 * 4 = 24, and level 10 with 60
    // gives 10 * 20 = 200.
    int bonus = level == 1 ? max_hit_points / 8 : max_hit_points / 6;
    if (level > 9) bonus *= 20;
    else if (level >= 7) bonus *= 4;
    return bonus;
}

}  // namespace

char random_monster_kind(bool wanderers) {
    const char* letters = wanderers ? game.wanderer_letters : game.monster_letters;
    // Without this check the loop below would never end once every reachable letter is a space.
    if (!reachable_letter_left(letters)) return nearest_letter_left(letters);
    int position;
    do {
        // At depth 24 the draw spans 19 to 28, and 27 or 28 is redrawn from 22 to 26. A space
        // sends the whole draw round again.
        position = game.depth + rnd(10) - 5;
        if (position < 1) position = rnd(5) + 1;
        if (position > MONSTER_KIND_COUNT) position = rnd(5) + 22;
    } while (!letter_at(letters, position));
    return letters[position - 1];
}

void make_monster(entity* monster, char letter, map_pos spot) {
    // At depth 30 this is 4: the level rises by 4, the armour class falls by 4 and experience
    // grows by 40 before the bonus.
    int extra = game.depth > DEEPEST_PLAIN_LEVEL ? game.depth - DEEPEST_PLAIN_LEVEL : 0;
    list_attach(game.level_monsters, monster);
    creature_view& mc = monster->creature;
    const monster_kind& kind = monster_row(letter);
    mc.letter = letter;
    mc.shown_as = letter;
    mc.location = spot;
    // The screen character is saved for when the monster steps off or is removed; the monster
    // itself isn't drawn here.
    mc.under_char = char_at(spot.y, spot.x);
    mc.room_ref = room_at(spot);
    monster_on(spot) = monster;

    combat_stats& stats = mc.stats;
    stats.level = static_cast<int8_t>(kind.stats.level + extra);
    stats.hit_points = static_cast<int16_t>(roll(stats.level, 8));
    stats.max_hit_points = static_cast<int8_t>(stats.hit_points);
    stats.armour_class = static_cast<int8_t>(kind.stats.armour_class - extra);
    std::memcpy(stats.damage_dice, kind.stats.damage_dice, sizeof stats.damage_dice);
    stats.damage_dice[sizeof stats.damage_dice - 1] = '\0';
    stats.strength = kind.stats.strength;
    stats.experience = kind.stats.experience + 10 * extra + experience_bonus(stats.level, stats.max_hit_points);

    mc.flags = kind.flags;
    mc.turn_toggle = true;
    mc.target = nullptr;
    mc.carried = nullptr;
    // runto looks the monster up by its square and changes its flags and target, so this must
    // follow the assignments above.
    if (wears_ring(R_AGGRAVATE_MONSTER)) runto(spot);
    if (letter == 'M') mc.shown_as = mimic_disguises[rnd(game.depth > 25 ? 9 : 8)];
}

void give_monster_item(entity* monster) {
    if (rnd(100) < monster_row(monster->creature.letter).carry_chance)
        list_attach(monster->creature.carried, new_item());
}

void spawn_wanderer() {
    entity* monster = new_entity();
    const creature_view& player = game.player.creature;
    map_pos spot;
    bool found = false;
    for (int tries = 0; tries < SPAWN_TRIES && !found; ++tries) {
        room& place = game.room_table[static_cast<std::size_t>(random_room())];
        // A draw of the player's own room uses up a try, so a wanderer may fail to appear.
        if (&place == player.room_ref) continue;
        spot = random_room_spot(place);
        // A disguised mimic shows a walkable character; its square is taken all the same.
        found = is_walkable(shown_at(spot.x, spot.y)) && monster_on(spot) == nullptr && !(spot == player.location);
    }
    if (!found) {
        discard_entity(monster);
        return;
    }
    make_monster(monster, random_monster_kind(true), spot);
    runto(spot);
    if (game.wizard_mode) show_message("started a wandering %s", monster_row(monster->creature.letter).name);
}

void wipe_out_kind() {
    add_message("which monster");
    if (!game.terse) add_message(" do you wish to wipe out");
    show_message("? ");
    int key;
    // Keys beyond the character range are no letters (and must not reach isalpha).
    while (!((key = read_char()) >= 0 && key <= 127 && std::isalpha(key))) {
        if (key == ESCAPE) return;
        msg_column = 0;
        show_message("please specifiy a letter between 'A' and 'Z'");
    }
    msg_column = 0;
    char letter = static_cast<char>(std::toupper(key));

    entity* next;
    for (entity* monster = game.level_monsters; monster != nullptr; monster = next) {
        // Removal frees the record, so the next one is read beforehand.
        next = monster->next;
        if (monster->creature.letter == letter) remove_monster_from_level(monster->creature.location, monster, false);
    }
    // One search gives the position to blank in both lists. A kind already wiped out is not found,
    // and the lists stay as they are.
    if (const char* found = std::strchr(game.monster_letters, letter)) {
        std::ptrdiff_t position = found - game.monster_letters;
        game.monster_letters[position] = ' ';
        game.wanderer_letters[position] = ' ';
    }
    if (!game.terse) add_message("there will be ");
    show_message("no more %ss", monster_row(letter).name);
}

void remove_monster_from_level(map_pos spot, entity* monster, bool killed) {
    creature_view& mc = monster->creature;
    // A killed monster drops what it carried where it stood; otherwise the items are freed with
    // it.
    while (mc.carried != nullptr) {
        entity* item = mc.carried;
        item->item.location = mc.location;
        list_detach(mc.carried, item);
        if (killed) land_item(item, false);
        else discard_entity(item);
    }
    monster_on(spot) = nullptr;
    put_char(spot.y, spot.x, mc.under_char);
    // Monsters following this one would follow a freed position.
    retarget_monsters(&mc.location);
    list_detach(game.level_monsters, monster);
    discard_entity(monster);
}
