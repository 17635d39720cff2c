// Small tools shared by the monster, combat and timer tests.
#pragma once

#include "support/game_fixture.h"

#include <functional>

#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/random.h"
#include "dungeon/level_map.h"
#include "monsters/monster_creation.h"

// What rnd(n) will give next, without using it up.
inline int peek_rnd(int n) {
    int32_t saved = game.rng_seed;
    int value = rnd(n);
    game.rng_seed = saved;
    return value;
}

// Sets the generator to the first seed from which `wanted` holds.
inline void seed_where(const std::function<bool()>& wanted) {
    for (int32_t seed = 1; seed < 1000000; ++seed) {
        game.rng_seed = seed;
        if (wanted()) {
            game.rng_seed = seed;
            return;
        }
    }
    ADD_FAILURE() << "no seed found";
}

inline entity* place_monster(char letter, int x, int y) {
    entity* monster = new_entity();
    make_monster(monster, letter, map_pos{static_cast<int8_t>(x), static_cast<int8_t>(y)});
    return monster;
}


inline void give_player_starting_stats() { game.player.creature.stats = game.peak_stats; }
