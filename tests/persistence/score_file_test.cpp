/*
 * Checks the score list both in memory and on disk. The first tests rank, insert, delete and fill
 * entries in a table and count the random draws this uses; the later ones send tables through a
 * real file and look at its bytes, at a round trip and at short, foreign and unwritable files. The
 * fixture opens one empty file per test and resets the game state around it, because the filling
 * draws from the game's shared seed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/game_state.h"
#include "persistence/score_entries.h"
#include "persistence/score_file.h"
#include "persistence/scramble.h"
#include "persistence/working_folder.h"

namespace {

score_table table_of(std::vector<uint16_t> points) {
    score_table table{};
    // Places beyond the given points stay zeroed and count as free. The list must not be longer
    // than the table.
    for (std::size_t i = 0; i < points.size(); ++i) table[i] = entry_of(points[i], "x", 1);
    return table;
}

// A state after `steps` turns of the generator's recurrence, worked out here
// rather than by the game's routines.
int32_t seed_after(int32_t seed, int steps) {
    // Unsigned arithmetic wraps at 32 bits, where signed overflow would be undefined. One step
    // from 5 gives 5 * 11109 + 13849 = 69394.
    uint32_t state = static_cast<uint32_t>(seed);
    for (int i = 0; i < steps; ++i) state = state * 11109u + 13849u;
    return static_cast<int32_t>(state);
}

class score_file_test : public ::testing::Test {
protected:
    void SetUp() override {
        reset_game_state();
        // The name is relative, so it depends on the current directory; folder is a member and
        // thus already built when SetUp runs.
        fd = open("grolt52.scr", O_RDWR | O_CREAT, 0666);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override {
        close(fd);
        reset_game_state();
    }
    std::vector<uint8_t> file_bytes() const {
        std::vector<uint8_t> bytes(4096);
        // pread leaves the descriptor's position alone, so looking at the file does not disturb
        // later reads or writes. A failed read gives an empty result.
        ssize_t got = pread(fd, bytes.data(), bytes.size(), 0);
        bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return bytes;
    }

    working_folder folder;
    int fd = -1;
};

TEST_F(score_file_test, a_result_ranks_below_equal_scores_and_above_lower_ones) {
    struct rank_case {
        const char* what;
        std::vector<uint16_t> points;
        int32_t amount;
        int place;
    };
    // Places count from 0 and -1 means not entered. An amount of 200 passes 300 and its equal 200
    // and lands at 2. Cut to 16 bits, 65536 would be 0 and rank nowhere. In the full list 10 ties
    // with the tenth entry and would need an eleventh place, while 11 takes index 9.
    const rank_case cases[] = {
        {"empty list", {}, 5, 0},
        {"0 is never entered", {}, 0, -1},
        {"a tie goes below", {300, 200, 100}, 200, 2},
        {"better than all", {300, 200}, 301, 0},
        {"above 65535 is compared in full", {65535, 100}, 65536, 0},
        {"full list, lower than the tenth", {90, 80, 70, 60, 50, 40, 30, 20, 15, 10}, 10, -1},
        {"full list, beats the tenth", {90, 80, 70, 60, 50, 40, 30, 20, 15, 10}, 11, 9},
        {"negative amounts rank nowhere", {}, -4, -1},
    };
    for (const rank_case& c : cases) EXPECT_EQ(rank_of(table_of(c.points), c.amount), c.place) << c.what;
}

TEST_F(score_file_test, inserting_pushes_the_rest_down_and_the_tenth_falls_off) {
    score_table table = table_of({90, 80, 70, 60, 50, 40, 30, 20, 15, 10});
    insert_entry(table, 2, entry_of(75, "new", 1));
    std::vector<uint16_t> points;
    for (const score_entry& entry : table) points.push_back(entry.points);
    EXPECT_EQ(points, (std::vector<uint16_t>{90, 80, 75, 70, 60, 50, 40, 30, 20, 15}));
    EXPECT_STREQ(table[2].name, "new");
}

TEST_F(score_file_test, deleting_moves_the_rest_up_and_refills_the_last_place) {
    score_table table = table_of({90, 80, 70, 60, 50, 40, 30, 20, 15, 10});
    // entry_of gives each entry the user 42, so 77 in the last place afterwards shows that the
    // refill left this field alone.
    table[9].user_id = 77;
    game.rng_seed = 5;
    delete_entry(table, 1);
    EXPECT_EQ(table[1].points, 70);
    EXPECT_EQ(table[8].points, 10);
    EXPECT_EQ(table[9].points, 0);
    EXPECT_EQ(table[9].user_id, 77);
    // 80 name bytes and three fields.
    EXPECT_EQ(game.rng_seed, seed_after(5, 83));
}

TEST_F(score_file_test, junk_gives_every_place_no_points_and_uses_84_draws_each) {
    game.rng_seed = 1234;
    score_table table = table_of({9, 8, 7});
    fill_with_junk(table);
    for (const score_entry& entry : table) EXPECT_EQ(entry.points, 0);
    // Each place takes 80 draws for the name and 4 for the fields, 840 in all; the points are set
    // to 0 without a draw.
    EXPECT_EQ(game.rng_seed, seed_after(1234, 10 * 84));
    // The four fields take the upper halves of the states after the name.
    uint32_t state = static_cast<uint32_t>(seed_after(1234, 80));
    std::vector<uint16_t> halves;
    for (int i = 0; i < 4; ++i) {
        state = state * 11109u + 13849u;
        halves.push_back(static_cast<uint16_t>(state >> 16));
    }
    EXPECT_EQ(table[0].ending, halves[0]);
    // A half above 32767 turns negative in a signed 16-bit field, so depth and cause are cast back
    // before comparing.
    EXPECT_EQ(static_cast<uint16_t>(table[0].depth_reached), halves[1]);
    EXPECT_EQ(static_cast<uint16_t>(table[0].cause), halves[2]);
    EXPECT_EQ(table[0].user_id, halves[3]);
}

TEST_F(score_file_test, the_file_holds_ten_scrambled_names_and_text_lines) {
    score_table table{};
    fill_with_junk(table);
    score_entry first = entry_of(40000, "Ede", 0);
    first.user_id = 42;
    first.cause = 'O';
    first.depth_reached = 7;
    table[0] = first;
    ASSERT_TRUE(write_score_table(fd, table));
    std::vector<uint8_t> bytes = file_bytes();
    // Ten entries of 80 name bytes and a 100-byte line make 1800.
    ASSERT_EQ(bytes.size(), 1800u);
    // Each field is its own operation, so each starts the key afresh.
    scramble_bytes(bytes.data(), 80);
    // Scrambling is an exclusive or with a key, so running it a second time gives the plain bytes
    // back.
    scramble_bytes(bytes.data() + 80, 100);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.data())), "Ede");
    // The order is ending, user, cause, points, depth. 'O' is written as its code 79, and 40000
    // points as a signed 16-bit number: 40000 - 65536 = -25536.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.data() + 80)), " 0 42 79 -25536 7 \n");
}

TEST_F(score_file_test, entries_read_back_as_they_were_written) {
    score_table written{};
    fill_with_junk(written);
    // These are edge values: 65535 goes through the file as -1 and must come back unsigned, 79
    // letters fill the name up to its terminator, and a cause may be negative.
    written[0] = entry_of(65535, "Top", 2);
    written[0].depth_reached = 26;
    written[1] = entry_of(1, std::string(79, 'n').c_str(), 0);
    written[1].cause = -3;
    ASSERT_TRUE(write_score_table(fd, written));
    score_table read{};
    ASSERT_TRUE(read_score_table(fd, read));
    for (int i = 0; i < SCORE_ENTRY_COUNT; ++i) {
        // All 80 bytes are compared, since a junk name may go on after a zero byte.
        EXPECT_EQ(std::memcmp(read[i].name, written[i].name, 80), 0) << i;
        EXPECT_EQ(read[i].points, written[i].points) << i;
        EXPECT_EQ(read[i].ending, written[i].ending) << i;
        EXPECT_EQ(read[i].cause, written[i].cause) << i;
        EXPECT_EQ(read[i].depth_reached, written[i].depth_reached) << i;
        EXPECT_EQ(read[i].user_id, written[i].user_id) << i;
    }
    // Writing what was read gives the same bytes again.
    std::vector<uint8_t> first = file_bytes();
    // The table must go over the old one from the start of the file; appended to it, the bytes
    // would double in length.
    ASSERT_TRUE(write_score_table(fd, read));
    EXPECT_EQ(file_bytes(), first);
}

TEST_F(score_file_test, a_short_file_leaves_the_places_it_lacks_as_they_were) {
    score_table written = table_of({50, 40, 30});
    // 300 bytes are left: the first entry's 180, the second name's 80 and 40 of its line's 100.
    // The points of the second and third entries therefore keep the 0 from the junk, and the read
    // still reports success.
    ASSERT_TRUE(write_score_table(fd, written));
    // The second entry's name is there, its line only in part.
    ASSERT_EQ(ftruncate(fd, 180 + 80 + 40), 0);
    score_table read{};
    fill_with_junk(read);
    ASSERT_TRUE(read_score_table(fd, read));
    EXPECT_EQ(read[0].points, 50);
    EXPECT_STREQ(read[1].name, "x");
    EXPECT_EQ(read[1].points, 0);
    EXPECT_EQ(read[2].points, 0);
}

TEST_F(score_file_test, a_file_that_is_no_score_file_reads_as_an_empty_list) {
    // 3000 bytes are more than the 1800 of a full list, so the entries fail by their content and
    // not by a lack of bytes.
    std::string text(3000, 'z');
    ASSERT_EQ(pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    score_table read{};
    fill_with_junk(read);
    ASSERT_TRUE(read_score_table(fd, read));
    for (const score_entry& entry : read) EXPECT_EQ(entry.points, 0);
    EXPECT_EQ(rank_of(read, 1), 0);
}

TEST_F(score_file_test, a_failed_write_is_reported) {
    // A second descriptor without write access makes the write fail, while fd stays open to show
    // that nothing reached the file.
    int read_only = open("grolt52.scr", O_RDONLY);
    ASSERT_GE(read_only, 0);
    score_table table = table_of({5});
    EXPECT_FALSE(write_score_table(read_only, table));
    close(read_only);
    EXPECT_TRUE(file_bytes().empty());
}

}  // namespace
