/*
 * Lets a player who knows the password switch on a debugging mode, and carries out its commands.
 * toggle_wizard_mode goes through ask_wizard_password, which reads the keys unseen and checks
 * their hash, and then sets flags in the shared game state. run_wizard_command maps a key to an
 * action and does not look at game.wizard_mode itself. An item is built in a fixed order: a fresh
 * record gets its class and kind, then the set-up for that class, and last it goes to the pack,
 * which may refuse it.
 */
#include "wizard/wizard_commands.h"

#include <cctype>
#include <cstring>

#include "combat/experience.h"
#include "combat/melee.h"
#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/random.h"
#include "display/help.h"
#include "display/key_input.h"
#include "display/message_line.h"
#include "display/prompts.h"
#include "display/screen.h"
#include "dungeon/level_builder.h"
#include "dungeon/level_map.h"
#include "dungeon/movement.h"
#include "dungeon/view.h"
#include "items/item_generation.h"
#include "items/item_names.h"
#include "items/pack.h"
#include "items/potions.h"
#include "platform/hosted_mode.h"
#include "platform/input_points.h"
#include "wizard/password_hash.h"

namespace {

// The longest password kept; the buffer has one more place for the closing zero.
constexpr int PASSWORD_LENGTH = 79;
constexpr int LEVELS_GIVEN = 9;
constexpr int16_t FULL_CHARGE = 10000;

// How many kinds of a class can be made, or 0 for a class whose kind is never
// looked up. The weapon table's spare slot only names a bolt in flight.
int creatable_kinds(char item_class) { return item_class == WEAPON ? WEAPON_KIND_COUNT : kind_count(item_class); }

// Returns the raw key. Callers test only for '+' and '-', so another key means a plain weapon or
// armour; a ring then gets a positive bonus.
int ask_blessing() {
    show_message("blessing? (+,-,n)");
    int key = read_char();
    msg_column = 0;
    return key;
}

// A full pack refuses a gift and releases its record; whether the pack took
// it shows in its load (these gifts never join a missile group).
bool given(entity* item) {
    // Only the count is compared, because after a refusal the record is gone and must not be
    // touched.
    int before = game.pack_count;
    add_to_pack(item, true);
    return game.pack_count != before;
}

void set_up_weapon(entity* item) {
    item_view& weapon = item->item;
    int blessing = ask_blessing();
    init_weapon(item, weapon.kind);
    // The weapon data replace the flags, so the curse is laid on afterwards.
    if (blessing == '-') {
        weapon.flags |= IT_CURSED;
        // rnd(3) gives 0 to 2, so the penalty is 1 to 3 points: a hit bonus of 0 becomes -1, -2 or
        // -3.
        weapon.hit_bonus = static_cast<int8_t>(weapon.hit_bonus - (rnd(3) + 1));
    }
    if (blessing == '+') weapon.hit_bonus = static_cast<int8_t>(weapon.hit_bonus + rnd(3) + 1);
}

void set_up_armour(item_view& armour) {
    int blessing = ask_blessing();
    if (blessing == '-') armour.flags |= IT_CURSED;
    armour.ac_or_charges = armour_kinds[armour.kind].armour_class;
    // A lower armour class protects better, so the curse adds and the blessing subtracts: a base
    // of 5 ends at 6 to 8 cursed, at 2 to 4 blessed.
    if (blessing == '-') armour.ac_or_charges = static_cast<int16_t>(armour.ac_or_charges + rnd(3) + 1);
    if (blessing == '+') armour.ac_or_charges = static_cast<int16_t>(armour.ac_or_charges - (rnd(3) + 1));
}

// Rings with a bonus are cursed at -1 or get +1 or +2. Two kinds without one are always cursed,
// and no question is asked for them.
void set_up_ring(item_view& ring) {
    if (ring_has_bonus(ring.kind)) {
        if (ask_blessing() == '-') {
            ring.flags |= IT_CURSED;
            ring.ac_or_charges = -1;
        } else {
            ring.ac_or_charges = static_cast<int16_t>(rnd(2) + 1);
        }
    } else if (ring.kind == R_AGGRAVATE_MONSTER || ring.kind == R_TELEPORTATION) {
        ring.flags |= IT_CURSED;
    }
}

void give_fighting_kit() {
    entity* sword = new_entity();
    sword->item.item_class = WEAPON;
    sword->item.kind = W_TWO_HANDED_SWORD;
    init_weapon(sword, W_TWO_HANDED_SWORD);
    sword->item.hit_bonus = 1;
    sword->item.damage_bonus = 1;
    sword->item.quantity = 1;
    sword->item.missile_group = 0;
    // Wielded only once the pack holds it; otherwise game.wielded_weapon would point at a released
    // record. The same goes for the mail below.
    if (given(sword)) game.wielded_weapon = sword;

    entity* mail = new_entity();
    mail->item.item_class = ARMOUR;
    mail->item.kind = A_PLATE_MAIL;
    mail->item.ac_or_charges = -5;
    mail->item.flags |= IT_KNOWN;
    mail->item.quantity = 1;
    mail->item.missile_group = 0;
    if (given(mail)) game.worn_armour = mail;
}

void recharge_stick() {
    entity* item = get_item("charge", STICK);
    // No item comes back when no stick is chosen, and then nothing changes.
    if (item != nullptr) item->item.ac_or_charges = FULL_CHARGE;
}

void toggle_monster_detection() {
    // The argument asks for detection to end: it is true while the flag is set, just as when
    // wizard mode is left.
    detect_monsters((game.player.creature.flags & CR_DETECTS_MONSTERS) != 0);
}

void change_level(int step) {
    // The depth stays at 1 or more. Going up from level 1 keeps the depth but still builds a new
    // level.
    if (game.depth + step >= 1) game.depth += step;
    build_level();
}

bool typed_password_is_right() {
    char typed[PASSWORD_LENGTH + 1] = {};
    int length = 0;
    int key = read_char();
    // An immediate newline gives up at once. A first return or escape ends the loop with length 0,
    // which fails below as well.
    if (key == '\n') return false;
    for (; key != '\n' && key != '\r' && key != ESCAPE; key = read_char()) {
        // Kill and erase only move the length back; the closing zero written after the loop cuts
        // off what remains. Keys beyond the 79th are dropped.
        if (is_kill_key(key))
            length = 0;
        else if (is_erase_key(key))
            length = length > 0 ? length - 1 : 0;
        else if (length < PASSWORD_LENGTH)
            typed[length++] = static_cast<char>(key);
    }
    typed[length] = '\0';
    bool right = length > 0 && wizard_password_matches(typed);
    // The typed password does not stay behind in memory.
    explicit_bzero(typed, sizeof typed);
    return right;
}

}  // namespace

void toggle_wizard_mode() {
    if (game.wizard_mode) {
        game.wizard_mode = false;
        detect_monsters(true);
        show_message("not wizard any more");
        return;
    }
    // A hosted player has no password to give.
    if (hosted_mode() || !ask_wizard_password()) {
        show_message("sorry");
        return;
    }
    game.wizard_mode = true;
    // Leaving wizard mode does not clear this, so the game stays unscored after a visit.
    game.score_disabled = true;
    detect_monsters(false);
    show_message("you are suddenly as smart as Orvandel in dungeon #%d", game.dungeon_number);
}

bool ask_wizard_password() {
    show_message("wizard's Password:");
    msg_column = 0;
    // A recording keeps no password: its keys are masked, and only whether
    // it was right is recorded.
    note_input(input_point::secret_typing, 1);
    bool right = typed_password_is_right();
    note_input(input_point::secret_typing, 0);
    // The value handed back here decides, not the local result, so a replay with masked keys can
    // follow the recorded answer.
    return outside_outcome(input_point::password_checked, right ? 1 : 0) != 0;
}

void create_item() {
    // Holds the record until release() hands it to the pack, so the early return for a bad kind
    // does not leak it.
    held_entity record(new_entity());
    entity* item = record.get();
    item_view& it = item->item;
    show_message("type of item: ");
    it.item_class = static_cast<char>(read_char());
    msg_column = 0;
    show_message("which %c do you want? (0-f)", it.item_class);
    int key = read_char();
    // Letters continue after 9: 'a' is 97 and gives 10, 'f' gives 15. A capital 'A' gives -22,
    // which the range test refuses.
    int kind = std::isdigit(key) ? key - '0' : key - 87;
    it.missile_group = 0;
    it.quantity = 1;
    msg_column = 0;
    // The item tables have no row past the last kind of a class.
    int count = creatable_kinds(it.item_class);
    if (count > 0 && (kind < 0 || kind >= count)) {
        show_message("the kinds of %c go from 0 to %d", it.item_class, count - 1);
        return;
    }
    it.kind = static_cast<int8_t>(kind);
    switch (it.item_class) {
        case WEAPON: set_up_weapon(item); break;
        case ARMOUR: set_up_armour(it); break;
        case RING: set_up_ring(it); break;
        case STICK: init_stick(item); break;
        case GOLD:
            show_message("how much?");
            // The field has a meaning per class: here it is the amount of gold, elsewhere armour
            // class, ring bonus or charges.
            get_number(&it.ac_or_charges);
            break;
        default: break;
    }
    add_to_pack(record.release(), false);
}

void show_level_map() {
    clear_window(window_id::overlay);
    // Row 0 and the last row are left out: with 24 lines, rows 1 to 22 are drawn. The map is
    // indexed by column first, the screen by row first.
    for (int row = 1; row <= screen_lines() - 2; ++row) {
        for (int col = 0; col < screen_cols(); ++col) {
            char ch = game.map_chars[col][row];
            if (game.map_flags[col][row] & PLACE_KNOWN)
                put_char(row, col, ch, window_id::overlay);
            else
                put_standout_char(row, col, ch, window_id::overlay);
        }
    }
    show_window(window_id::overlay, "---More (level map)---");
}

bool run_wizard_command(int key) {
    const map_pos& p = game.player.creature.location;
    switch (key) {
        case '@': show_message("@ %d,%d", p.y, p.x); break;
        case 'C': create_item(); break;
        case CTRL('I'): show_inventory(game.level_items, ANY_CLASS); break;
        case CTRL('W'): identify_item(false); break;
        case CTRL('D'): change_level(1); break;
        case CTRL('U'): change_level(-1); break;
        case CTRL('F'): show_level_map(); break;
        case CTRL('T'): teleport(); break;
        case CTRL('E'): show_message("food left: %d", game.stomach_turns); break;
        case CTRL('A'): show_message("%d things in your pack", game.pack_count); break;
        case CTRL('K'): show_all_passages(); break;
        case CTRL('X'): toggle_monster_detection(); break;
        case CTRL('N'): recharge_stick(); break;
        case CTRL('H'):
            // From level 1 this reaches level 10.
            for (int i = 0; i < LEVELS_GIVEN; ++i) gain_level();
            give_fighting_kit();
            break;
        default: return false;
    }
    return true;
}
