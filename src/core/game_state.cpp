/*
 * Holds the single game object and releases the lists it owns.
 */
#include "core/game_state.h"

#include "core/entity_list.h"

game_state game;

// Carried items go first, because their list heads live inside the monsters.
void free_level_lists() {
    for (entity* monster = game.level_monsters; monster != nullptr; monster = monster->next)
        free_list(monster->creature.carried);
    free_list(game.level_monsters);
    free_list(game.level_items);
}

// Assigning the fresh state overwrites the list heads, so the lists must be freed before it.
void reset_game_state() {
    free_level_lists();
    free_list(game.player.creature.carried);
    game = game_state{};
}

monster_kind& monster_row(char letter) {
    return game.monster_table[static_cast<unsigned char>(letter - 'A') % MONSTER_KIND_COUNT];
}
