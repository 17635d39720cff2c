/*
 * Pins the random generator to exact numbers. Seeds are written straight into game.rng_seed, and
 * reading it back shows whether a call has drawn.
 */
#include <gtest/gtest.h>

#include "core/game_state.h"
#include "core/random.h"

namespace {

class random_test : public ::testing::Test {
protected:
    void SetUp() override { reset_game_state(); }
};

TEST_F(random_test, known_sequence_from_seed_12345) {
    game.rng_seed = 12345;
    EXPECT_EQ(rnd(100), 92);
    // One step is seed * 11109 + 13849: 12345 gives 137154454. The upper 16 bits of that are 2092,
    // and 2092 modulo 100 is the 92 above.
    EXPECT_EQ(game.rng_seed, 137154454);
    EXPECT_EQ(rnd(100), 92);
    EXPECT_EQ(rnd(100), 45);
    EXPECT_EQ(rnd(100), 98);
    EXPECT_EQ(rnd(100), 24);
}

TEST_F(random_test, raw_values_from_seed_zero) {
    game.rng_seed = 0;
    // A range of 65536 keeps all 16 bits of a draw, so these are the generator's values before any
    // reduction.
    for (int expected : {0, 2347, 63404, 46984, 22084}) EXPECT_EQ(rnd(65536), expected);
}

TEST_F(random_test, zero_draws_nothing_and_one_still_advances) {
    game.rng_seed = 77;
    EXPECT_EQ(rnd(0), 0);
    EXPECT_EQ(game.rng_seed, 77);
    EXPECT_EQ(rnd(1), 0);
    EXPECT_NE(game.rng_seed, 77);
}

TEST_F(random_test, negative_range_stays_below_its_size) {
    game.rng_seed = 5;
    for (int i = 0; i < 200; ++i) {
        int r = rnd(-7);
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 7);
    }
}

TEST_F(random_test, state_wraps_at_32_bits) {
    game.rng_seed = INT32_MAX;
    rnd(10);
    // The expected value is worked out in unsigned arithmetic, where wrapping is defined; the
    // signed product would overflow.
    EXPECT_EQ(game.rng_seed, static_cast<int32_t>(static_cast<uint32_t>(INT32_MAX) * 11109u + 13849u));
}

TEST_F(random_test, roll_sums_throws_and_draws_once_per_throw) {
    game.rng_seed = 12345;
    int first = rnd(6) + 1;
    int second = rnd(6) + 1;
    int32_t after_two = game.rng_seed;
    game.rng_seed = 12345;
    EXPECT_EQ(roll(2, 6), first + second);
    EXPECT_EQ(game.rng_seed, after_two);

    int32_t before = game.rng_seed;
    EXPECT_EQ(roll(0, 6), 0);
    // Each of the three throws is rnd(0) + 1, which is 1, and rnd(0) leaves the seed alone, so the
    // sum is 3 with no draw.
    EXPECT_EQ(roll(3, 0), 3);
    EXPECT_EQ(game.rng_seed, before);
}

TEST_F(random_test, spread_stays_in_its_band) {
    struct band { int n, low, high; };
    // The bounds agree with n - n/10 + rnd(n/5) in whole numbers: 20 gives 18 plus 0 to 3, and 1
    // and 2 have nothing to vary.
    for (band b : {band{1, 1, 1}, band{2, 2, 2}, band{20, 18, 21}, band{70, 63, 76}, band{850, 765, 934}}) {
        for (int i = 0; i < 300; ++i) {
            int s = spread(b.n);
            EXPECT_GE(s, b.low) << b.n;
            EXPECT_LE(s, b.high) << b.n;
        }
    }
}

}  // namespace
