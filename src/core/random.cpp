/*
 * Draws numbers from a linear congruential generator whose state is game.rng_seed, so every extra
 * call changes all later results.
 */
#include "core/random.h"

#include <cstdint>
#include <cstdlib>

#include "core/game_state.h"

int rnd(int n) {
    // Zero returns without advancing the seed.
    if (n == 0) return 0;
    uint32_t state = static_cast<uint32_t>(game.rng_seed) * 11109u + 13849u;
    game.rng_seed = static_cast<int32_t>(state);
    int raw = static_cast<int>(state >> 16);
    return raw % std::abs(n);
}

int roll(int number, int sides) {
    int sum = 0;
    for (int i = 0; i < number; ++i) sum += rnd(sides) + 1;
    return sum;
}

// For 70 this is 63 plus 0 to 13; for 2 it is exactly 2.
int spread(int n) { return rnd(n / 5) + n - n / 10; }
