/*
 * Keeps the screen in step with what the player can see. Entering a room draws it whole if it is
 * lit, leaving it wipes what should no longer show, and in between refresh_view redraws the
 * squares beside the player. These steps share the player's room_ref, the map arrays and each
 * monster's under_char, the character to put back once the monster is no longer drawn. enter_room
 * and leave_room set room_ref, on which the sight tests then rely.
 */
#include "dungeon/view.h"

#include <cctype>

#include "core/game_state.h"
#include "core/random.h"
#include "display/key_input.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "dungeon/level_map.h"
#include "dungeon/movement.h"
#include "monsters/pursuit.h"

namespace {

entity& player() { return game.player; }
bool player_blind() { return game.player.creature.flags & CR_BLIND; }
bool is_dark(const room* place) { return place == nullptr || (place->flags & RM_DARK); }

bool is_upper(char ch) { return std::isupper(static_cast<unsigned char>(ch & 0x7f)); }

// Floor seen only by touch in a dark room is forgotten once the player moves on.
void forget_dark_floor(map_pos around, map_pos now) {
    // Only '.' is blanked; anything else stays on the screen. Squares still beside the player are
    // blanked too, but refresh_view draws them again right after: a move from column 5 to 6
    // redraws columns 5 to 7, and column 4 stays blank.
    for (int y = around.y - 1; y <= around.y + 1; ++y)
        for (int x = around.x - 1; x <= around.x + 1; ++x) {
            if (x == now.x && y == now.y) continue;
            if (y < 0 || y >= screen_lines() || x < 0 || x >= screen_cols()) continue;
            if (char_at(y, x) == '.') put_char(y, x, ' ');
        }
}

// From a passage the player sees only that passage, from a room only room
// squares; a doorway sees both ways.
bool hidden_from(uint8_t player_flags, char player_ch, uint8_t flags, char ch) {
    if (player_ch == '+' || ch == '+') return false;
    bool player_in_passage = player_flags & PLACE_CORRIDOR;
    bool in_passage = flags & PLACE_CORRIDOR;
    if (player_in_passage != in_passage) return true;
    return in_passage && (player_flags & PLACE_PASSAGE_NO) != (flags & PLACE_PASSAGE_NO);
}

// A careful run looks only ahead and to the sides, not behind.
bool behind_run(int x, int y, map_pos p) {
    // s and d mark the two diagonals through the player, with rows growing downward. Running 'y'
    // from x 10, y 5 gives s = 15: the square at 11, 5 sums to 16 and is behind, while 11, 4 sums
    // to 15 and is still looked at.
    int s = p.x + p.y, d = p.y - p.x;
    switch (game.run_direction) {
        case 'h': return x == p.x + 1;
        case 'l': return x == p.x - 1;
        case 'j': return y == p.y - 1;
        case 'k': return y == p.y + 1;
        case 'y': return x + y > s;
        case 'n': return x + y < s;
        case 'u': return y - x > d;
        case 'b': return y - x < d;
        default: return false;
    }
}

// What a careful run notices on one square; counts orthogonal passage squares.
void note_for_careful_run(char ch, int x, int y, map_pos p, int& passage_squares) {
    bool in_line = x == p.x || y == p.y;
    switch (ch) {
        case ' ':
        case '-':
        case '.':
        case '|':
            break;
        case '#':
            if (in_line) ++passage_squares;
            break;
        case '+':
            if (in_line) game.player_running = false;
            break;
        default:
            game.player_running = false;
            break;
    }
}

}  // namespace

void refresh_view(bool wake) {
    room* place = player().creature.room_ref;
    map_pos p = player().creature.location;
    if (!(p == game.previous_pos)) {
        const room* before = game.previous_room;
        // Holds for a room that is dark and not absent. The previous position and room still
        // describe the square just left, so this has to come before they are updated.
        if (before != nullptr && (before->flags & (RM_DARK | RM_ABSENT)) == RM_DARK && !player_blind())
            forget_dark_floor(game.previous_pos, p);
        game.previous_pos = p;
        game.previous_room = place;
    }
    bool careful = game.halt_at_doors && !game.run_first_step && game.player_running;
    // More than one means a fork. Running 'l' from x 10 along a straight passage, x 9 is behind
    // and only x 11 counts, giving 1; a '#' directly above makes it 2 and ends the run.
    int passage_squares = 0;
    uint8_t player_flags = map_flag(p);
    char player_ch = map_char(p);

    for (int y = p.y - 1; y <= p.y + 1; ++y) {
        if (y <= 0 || y >= screen_lines() - 1) continue;
        for (int x = p.x - 1; x <= p.x + 1; ++x) {
            if (x <= 0 || x >= screen_cols()) continue;
            bool own_square = x == p.x && y == p.y;
            // A sighted player looks at the eight neighbours and skips the own square; a blind one
            // gets only the own square.
            if (player_blind() != own_square) continue;
            char ch = game.map_chars[x][y];
            if (hidden_from(player_flags, player_ch, game.map_flags[x][y], ch)) continue;
            if (entity* monster = game.monster_at[x][y]) {
                // With detection on, an invisible monster's square is neither redrawn nor its
                // monster woken, though a careful run still ends here.
                if ((player().creature.flags & CR_DETECTS_MONSTERS) && (monster->creature.flags & CR_INVISIBLE)) {
                    if (careful) game.player_running = false;
                    continue;
                }
                if (wake) wake_monster(y, x);
                // A blank under_char is kept while the place is dark or the player blind, so that
                // taking the monster off the screen later does not reveal the floor.
                if (monster->creature.under_char != ' ' || (!is_dark(place) && !player_blind()))
                    monster->creature.under_char = game.map_chars[x][y];
                if (can_see_monster(monster)) ch = monster->creature.shown_as;
            }
            if (char_at(y, x) != ch) put_char(y, x, ch);
            if (careful && !behind_run(x, y, p)) note_for_careful_run(ch, x, y, p, passage_squares);
        }
    }
    // A side passage branches off.
    if (careful && passage_squares > 1) game.player_running = false;
    // Before the first level is built the player stands nowhere; the message
    // line must not get an "@".
    if (p.y >= 1 && p.y <= screen_lines() - 2) put_char(p.y, p.x, '@');
}

// room_ref is set first because can_see_monster reads it during the drawing. Monsters in a dark
// room are woken as well, though the room is not drawn. end_blindness calls this again to show a
// room the player could not see.
void enter_room(map_pos spot) {
    room* place = room_at(spot);
    player().creature.room_ref = place;
    if (place == nullptr) return;
    if (place->flags & RM_ABSENT) {
        show_message("in a gone room");
        return;
    }
    wake_room_monsters(place);
    if ((place->flags & RM_DARK) || player_blind()) return;
    for (int y = place->location.y; y < place->location.y + place->size.y; ++y)
        for (int x = place->location.x; x < place->location.x + place->size.x; ++x) {
            entity* monster = game.monster_at[x][y];
            char ch = monster != nullptr && can_see_monster(monster) ? monster->creature.shown_as
                                                                     : game.map_chars[x][y];
            put_char(y, x, ch);
        }
}

// room_ref moves to the passage record numbered in the square's flags, so spot must carry its
// passage number. Then the old room's inside is tidied, walls excepted: a lit room keeps its
// floor, and a dark one loses it unless the player is blind.
void leave_room(map_pos spot) {
    room* old = player().creature.room_ref;
    player().creature.room_ref = &game.passage_table[map_flag(spot) & PLACE_PASSAGE_NO];
    if (old == nullptr) return;
    char floor = !is_dark(old) || player_blind() ? '.' : ' ';
    for (int y = old->location.y + 1; y < old->location.y + old->size.y - 1; ++y)
        for (int x = old->location.x + 1; x < old->location.x + old->size.x - 1; ++x) {
            char shown = char_at(y, x);
            if (shown == ' ' || shown == '%' || shown == '^') continue;
            if (shown == '.') {
                if (floor == ' ') put_char(y, x, ' ');
                continue;
            }
            // A letter stands for a monster. It stays, highlighted, if the player detects
            // monsters; otherwise it is wiped, and the monster's under_char gets the same floor
            // character so that later redraws agree with the screen.
            if (is_upper(shown)) {
                if (player().creature.flags & CR_DETECTS_MONSTERS) {
                    put_standout_char(y, x, shown);
                    continue;
                }
                if (entity* monster = game.monster_at[x][y])
                    monster->creature.under_char = floor;
                else
                    show_message("couldn't find monster in leave_room at (%d,%d)", y, x);
            }
            put_char(y, x, floor);
        }
    wake_room_monsters(old);
}

void wake_room_monsters(room* place) {
    if (place == nullptr || (place->flags & RM_ABSENT) || player_blind()) return;
    bool lit = !(place->flags & RM_DARK);
    for (int y = place->location.y; y < place->location.y + place->size.y; ++y)
        for (int x = place->location.x; x < place->location.x + place->size.x; ++x) {
            if (!std::isupper(static_cast<unsigned char>(shown_at(x, y)))) continue;
            wake_monster(y, x);
            entity* monster = game.monster_at[x][y];
            if (monster != nullptr && monster->creature.under_char == ' ' && lit)
                monster->creature.under_char = game.map_chars[x][y];
        }
}

// Blindness and unseen invisibility rule a monster out even beside the player. Past that a
// neighbour is visible in the dark, while one farther off must share the player's room_ref and
// that room must be lit.
bool can_see_monster(entity* monster) {
    uint16_t flags = player().creature.flags;
    if (flags & CR_BLIND) return false;
    if ((monster->creature.flags & CR_INVISIBLE) && !(flags & CR_SEE_INVISIBLE)) return false;
    if (next_to(monster->creature.location, player().creature.location)) return true;
    room* place = player().creature.room_ref;
    return monster->creature.room_ref == place && !is_dark(place);
}

bool can_see_spot(int row, int col) {
    if (player_blind()) return false;
    map_pos spot{static_cast<int8_t>(col), static_cast<int8_t>(row)};
    if (next_to(spot, player().creature.location)) return true;
    room* place = player().creature.room_ref;
    return room_at(spot) == place && !is_dark(place);
}

bool ask_direction() {
    const char* prompt = game.terse ? "direction: " : "which direction? ";
    if (!game.terse) show_message("which direction? ");
    map_pos step;
    for (;;) {
        int key = read_char();
        if (key == ESCAPE) {
            // The question goes with the answer, as after any cancelled choice.
            show_message("");
            return false;
        }
        if (direction_step(key, step)) break;
        msg_column = 0;
        show_message("%s", prompt);
    }
    // One time in five a confused player's choice is replaced. Each part becomes -1, 0 or 1, and
    // 0, 0 is drawn again because it leads nowhere.
    if ((player().creature.flags & CR_CONFUSED) && rnd(5) == 0) {
        do {
            step.y = static_cast<int8_t>(rnd(3) - 1);
            step.x = static_cast<int8_t>(rnd(3) - 1);
        } while (step.x == 0 && step.y == 0);
    }
    game.dir_delta = step;
    msg_column = 0;
    return true;
}
