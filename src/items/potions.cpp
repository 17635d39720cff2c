#include "items/potions.h"

#include "core/game_state.h"
#include "display/screen.h"
#include "dungeon/view.h"

// Placeholder until drinking potions is built.
void quaff_command() {}

int detect_monsters(bool turning_off) {
    int count = 0;
    for (entity* monster = game.level_monsters; monster != nullptr; monster = monster->next) {
        creature_view& m = monster->creature;
        move_cursor(m.location.y, m.location.x);
        // A letter already in standout is an earlier detection, not a sighting.
        bool seen = can_see_monster(monster) || (char_at(m.location.y, m.location.x) == m.letter &&
                                                 !standout_at(m.location.y, m.location.x));
        if (turning_off) {
            if (!seen) put_char(m.location.y, m.location.x, m.under_char);
        } else if (seen) {
            put_char(m.location.y, m.location.x, m.letter);
        } else {
            put_standout_char(m.location.y, m.location.x, m.letter);
            ++count;
        }
    }
    if (turning_off) {
        game.player.creature.flags &= static_cast<uint16_t>(~CR_DETECTS_MONSTERS);
        return 0;
    }
    game.player.creature.flags |= CR_DETECTS_MONSTERS;
    return count;
}

void see_invisible_now() {
    game.player.creature.flags |= CR_SEE_INVISIBLE;
    for (entity* monster = game.level_monsters; monster != nullptr; monster = monster->next) {
        creature_view& m = monster->creature;
        if ((m.flags & CR_INVISIBLE) && can_see_monster(monster))
            put_char(m.location.y, m.location.x, m.shown_as);
    }
}
