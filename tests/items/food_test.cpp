/*
 * Runs the eat command on small packs and checks its effect on the stomach, the pack, the
 * experience and the message line. Meals are random, so the fixture repeats the command's draws by
 * hand from a seed, both to forecast a meal and to find a seed with the wanted taste. Such a seed
 * has to be in place when the command starts, since a draw in between would shift the forecast.
 */
#include <gtest/gtest.h>

#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/text.h"
#include "display/message_line.h"
#include "display/status_line.h"
#include "items/food.h"
#include "items/pack.h"
#include "items/item_test_support.h"
#include "support/game_fixture.h"

namespace {

class food_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        copy_text(game.fruit_name, "slime-mold", NAME_SIZE);
    }
    // The meal and the taste the next draws give, stepped by hand.
    struct meal {
        int turns;
        bool awful;
    };
    // The order of the draws matters. The first gives 1170 to 1429 turns, the second shifts that
    // by -200 to 199, so a meal is worth 970 to 1628; the third makes the taste awful from 71 up,
    // 29 draws in 100.
    static meal predict(int32_t seed) {
        draw_predictor draws(seed);
        int turns = draws.next(260) + 1170;
        turns += draws.next(400) - 200;
        return {turns, draws.next(100) > 70};
    }
    // A seed whose ration tastes as asked.
    static int32_t seed_for(bool awful) {
        // Tries seeds from 1 upwards until the forecast agrees, so the same request gives the same
        // seed on each run.
        int32_t seed = 1;
        while (predict(seed).awful != awful) ++seed;
        return seed;
    }
};

TEST_F(food_test, a_meal_on_an_empty_stomach_starts_from_zero) {
    add_to_pack(make_item(FOOD, F_RATION), true);
    // A stomach below zero must count as empty: adding the meal to -500 would leave it 500 turns
    // short of the forecast.
    game.stomach_turns = -500;
    game.hunger_level = 3;
    game.player.creature.stats = game.peak_stats;
    update_status_line();
    // The word has to be on the status line before the meal, or its absence afterwards would prove
    // nothing.
    ASSERT_NE(status_line().find("Faint"), std::string::npos) << status_line();
    game.rng_seed = seed_for(false);
    meal expected = predict(game.rng_seed);
    run_with_keys("a", eat_command);
    EXPECT_EQ(game.stomach_turns, expected.turns);
    EXPECT_EQ(game.hunger_level, 0);
    update_status_line();
    EXPECT_EQ(status_line().find("Faint"), std::string::npos) << status_line();
    EXPECT_EQ(message_line(), "Yum, that tasted good");
    EXPECT_EQ(game.pack_count, 0);
    EXPECT_EQ(game.player.creature.carried, nullptr);
}

TEST_F(food_test, the_stomach_holds_at_most_two_thousand_turns) {
    add_to_pack(make_item(FOOD, F_RATION), true);
    // No seed is needed: the smallest meal, 970 turns, already brings this to 2870, well over the
    // cap.
    game.stomach_turns = 1900;
    run_with_keys("a", eat_command);
    EXPECT_EQ(game.stomach_turns, STOMACH_SIZE);
}

TEST_F(food_test, an_awful_ration_gives_an_experience_point) {
    game.player.creature.stats = game.peak_stats;  // a first-level player, as a new game makes
    add_to_pack(make_item(FOOD, F_RATION), true);
    game.rng_seed = seed_for(true);
    run_with_keys("a", eat_command);
    EXPECT_EQ(game.player.creature.stats.experience, 1);
    EXPECT_EQ(message_line(), "Yuk, this food tastes awful");
}

TEST_F(food_test, fruit_is_always_yummy) {
    add_to_pack(make_item(FOOD, F_FRUIT), true);
    // With this seed a ration would taste awful and give a point, so the result below comes from
    // the item being fruit.
    game.rng_seed = seed_for(true);
    run_with_keys("a", eat_command);
    EXPECT_EQ(game.player.creature.stats.experience, 0);
    EXPECT_EQ(message_line(), "My, that was a yummy slime-mold");
}

TEST_F(food_test, one_of_two_rations_leaves_some_food) {
    add_to_pack(make_item(FOOD, F_RATION), true);
    add_to_pack(make_item(FOOD, F_RATION), true);
    ASSERT_EQ(pack_size(), 1);
    // The two rations share one slot, and the stack is also the wielded item. Eating one must
    // clear the wielded item although the other ration stays in the pack.
    game.wielded_weapon = pack_item(0);
    run_with_keys("a", eat_command);
    ASSERT_EQ(pack_size(), 1);
    EXPECT_EQ(pack_item(0)->item.quantity, 1);
    EXPECT_EQ(game.pack_count, 1);
    EXPECT_EQ(game.wielded_weapon, nullptr);
}

TEST_F(food_test, other_things_are_not_eaten) {
    add_to_pack(make_item(WEAPON, W_DAGGER), true);
    // Set beforehand so that a refusal which gave the turn back would show: trying to eat the
    // dagger still takes time.
    game.command_took_time = true;
    run_with_keys("a", eat_command);
    EXPECT_EQ(message_line(), "Ugh, you would get ill if you ate that");
    EXPECT_TRUE(game.command_took_time);
    EXPECT_EQ(game.pack_count, 1);
}

TEST_F(food_test, terse_refusal) {
    add_to_pack(make_item(WEAPON, W_DAGGER), true);
    game.terse = true;
    run_with_keys("a", eat_command);
    EXPECT_EQ(message_line(), "That's Inedible!");
}

}  // namespace
