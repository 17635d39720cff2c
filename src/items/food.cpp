/*
 * Eats one portion from the pack: it refills the stomach up to a cap, ends hunger, and may give a
 * point of experience for a bad taste.
 */
#include "items/food.h"

#include "combat/experience.h"
#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/random.h"
#include "display/message_line.h"
#include "items/pack.h"

void eat_command() {
    entity* food = get_item("eat", FOOD);
    if (food == nullptr) return;
    if (food->item.item_class != FOOD) {
        show_message(game.terse ? "that's Inedible!" : "ugh, you would get ill if you ate that");
        return;
    }
    --game.pack_count;
    // A starving player's deficit is wiped out first, so the whole meal counts.
    if (game.stomach_turns < 0) game.stomach_turns = 0;
    int meal = spread(1300);
    meal += rnd(400) - 200;
    game.stomach_turns += meal;
    if (game.stomach_turns > STOMACH_SIZE) game.stomach_turns = STOMACH_SIZE;
    game.hunger_level = 0;
    // The entity may be discarded below, and the wielded pointer must not outlive it.
    if (food == game.wielded_weapon) game.wielded_weapon = nullptr;

    if (food->item.kind == F_FRUIT) {
        show_message("my, that was a yummy %s", game.fruit_name);
    } else if (rnd(100) > 70) {
        // Results 71 to 99 lead here, a 29 in 100 chance.
        ++game.player.creature.stats.experience;
        show_message("yuk, this food tastes awful");
        update_player_level();
    } else {
        show_message("yum, that tasted good");
    }

    if (--food->item.quantity < 1) {
        list_detach(game.player.creature.carried, food);
        discard_entity(food);
    }
}
