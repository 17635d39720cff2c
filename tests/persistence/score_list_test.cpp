/*
 * Runs the ending routine score() against a real grolt52.scr in a folder of its own and compares
 * both the printed list and the table left in the file. A starting table is written, the score
 * file is opened, keys are fed to the prompt while the output is captured, and the table is read
 * back through a separate descriptor. Opening has to come before score(), and a second run in the
 * same test closes the file first. Two tests go below score() to delete_results() and
 * post_result(), to show that changes are merged with what the file holds at that moment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

#include "core/game_state.h"
#include "persistence/console_input.h"
#include "persistence/score_entries.h"
#include "persistence/score_file.h"
#include "persistence/score_list.h"
#include "persistence/working_folder.h"
#include "support/game_fixture.h"

namespace {

constexpr const char* HEADING = "Top Ten Groltists:\nRank\tScore\tName\n";
// The list after the prompt: leaving curses, it starts on a fresh line.
const std::string PROMPTED_HEADING = std::string("\n") + HEADING;

class score_list_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        // Fixes the user name that the wizard's list shows in brackets, whoever runs the tests.
        setenv("LOGNAME", "tester", 1);
        std::strcpy(game.player_name, "Ede");
        // The current and the deepest level differ on purpose, so that an entry shows which of
        // them was used.
        game.depth = 3;
        game.max_depth = 9;
    }
    void TearDown() override {
        close_score_file();
        game_fixture::TearDown();
    }

    // Writes a list into the score file: the given entries, junk after.
    void prepare_file(const std::vector<score_entry>& entries) {
        score_table table{};
        // The places not given hold junk that still reads back with 0 points, which is how the
        // tests recognise an unused place.
        fill_with_junk(table);
        for (std::size_t i = 0; i < entries.size(); ++i) table[i] = entries[i];
        int fd = open("grolt52.scr", O_RDWR | O_CREAT, 0666);
        ASSERT_TRUE(write_score_table(fd, table));
        close(fd);
    }
    score_table file_table() {
        score_table table{};
        // Opened anew and for reading only, so the tests see what reached the file and not what
        // the game holds in memory.
        int fd = open("grolt52.scr", O_RDONLY);
        EXPECT_GE(fd, 0);
        read_score_table(fd, table);
        close(fd);
        return table;
    }
    // Runs the score routine with keys for its prompt; returns what it printed.
    std::string run_score(int32_t amount, int ending, char cause, const std::string& keys = "\n") {
        // Opens the file on each call, so a test that calls this twice runs close_score_file() in
        // between. Pass empty keys for a listing, which asks for nothing.
        open_score_file();
        testing::internal::CaptureStdout();
        run_with_keys(keys, [&] { score(amount, ending, cause); });
        return testing::internal::GetCapturedStdout();
    }

    working_folder folder;
};

TEST_F(score_list_test, a_quit_is_entered_first_in_an_empty_list_and_listed) {
    std::string printed = run_score(120, ENDING_QUIT, 0);
    EXPECT_EQ(printed, PROMPTED_HEADING + "1\t120\tEde: quit on level 3.\n");
    score_table table = file_table();
    EXPECT_EQ(table[0].points, 120);
    EXPECT_STREQ(table[0].name, "Ede");
    EXPECT_EQ(table[0].ending, ENDING_QUIT);
    EXPECT_EQ(table[0].user_id, 42);
    // The other places must be written as unused even though the file was new; the size below
    // shows that the whole table goes out for a single result.
    for (int i = 1; i < SCORE_ENTRY_COUNT; ++i) EXPECT_EQ(table[i].points, 0) << i;
    EXPECT_EQ(std::filesystem::file_size("grolt52.scr"), 1800u);
    EXPECT_FALSE(std::filesystem::exists("grolt52.lck"));
}

TEST_F(score_list_test, each_ending_is_listed_with_its_words) {
    // Capital letters are monsters and small ones other causes, so 'B' is a bat and 'b' a bolt. A
    // letter without a meaning, such as 'x', falls back to God. Gu quit with 'O' as the cause,
    // which must be ignored, because only a killed player has a killer. The points fall from row
    // to row, as in a list the game has sorted.
    prepare_file({
        entry_of(900, "Ann", ENDING_WINNER, 0, 26),
        entry_of(800, "Bo", ENDING_KILLED, 'O', 4),
        entry_of(700, "Cy", ENDING_KILLED, 'B', 2),
        entry_of(600, "Di", ENDING_KILLED, 'a', 5),
        entry_of(500, "Ed", ENDING_KILLED, 's', 6),
        entry_of(400, "Fa", ENDING_KILLED, 'x', 7),
        entry_of(300, "Gu", ENDING_QUIT, 'O', 8),
        entry_of(200, "Hy", ENDING_KILLED, 'd', 1),
        entry_of(100, "Io", ENDING_KILLED, 'b', 12),
    });
    game.score_disabled = true;
    std::string printed = run_score(0, ENDING_LIST_ONLY, 0, "");
    EXPECT_EQ(printed, std::string(HEADING) +
                           "1\t900\tAnn: A total winner on level 26.\n"
                           "2\t800\tBo: killed on level 4 by an orc.\n"
                           "3\t700\tCy: killed on level 2 by a bat.\n"
                           "4\t600\tDi: killed on level 5 by an arrow.\n"
                           "5\t500\tEd: killed on level 6 by starvation.\n"
                           "6\t400\tFa: killed on level 7 by God.\n"
                           "7\t300\tGu: quit on level 8.\n"
                           "8\t200\tHy: killed on level 1 by a dart.\n"
                           "9\t100\tIo: killed on level 12 by a bolt.\n");
}

TEST_F(score_list_test, kill_names_take_a_or_an_only_where_they_should) {
    struct kill_case {
        int cause;
        const char* bare;
        const char* with_article;
    };
    // "starvation" and "God" stay without an article even when one is asked for, and a vowel turns
    // "a" into "an". A cause of 0 is handled like an unknown letter.
    const kill_case cases[] = {
        {'a', "arrow", "an arrow"}, {'b', "bolt", "a bolt"},   {'d', "dart", "a dart"},
        {'s', "starvation", "starvation"}, {'O', "orc", "an orc"}, {'B', "bat", "a bat"},
        {'U', "umber hulk", "an umber hulk"}, {'x', "God", "God"},  {0, "God", "God"},
    };
    for (const kill_case& c : cases) {
        EXPECT_STREQ(kill_name(c.cause, false), c.bare) << c.cause;
        EXPECT_STREQ(kill_name(c.cause, true), c.with_article) << c.cause;
    }
}

TEST_F(score_list_test, a_winner_is_entered_at_the_deepest_level_and_others_at_the_current_one) {
    prepare_file({entry_of(50, "Old", ENDING_QUIT, 0, 1)});
    // 60 points go above the old 50 and the next run's 55 in between, so the three places also
    // prove the order. The winner's entry carries max_depth, 9, and the killed player's carries
    // depth, 3.
    run_score(60, ENDING_WINNER, 0);
    close_score_file();
    run_score(55, ENDING_KILLED, 'O');
    score_table table = file_table();
    EXPECT_EQ(table[0].depth_reached, 9);
    EXPECT_EQ(table[1].depth_reached, 3);
    EXPECT_EQ(table[1].cause, 'O');
    EXPECT_STREQ(table[2].name, "Old");
}

TEST_F(score_list_test, a_disabled_score_and_a_listing_leave_the_file_alone) {
    prepare_file({entry_of(50, "Old", ENDING_QUIT, 0, 1)});
    // The time shows a rewrite even if the same bytes were written again, which a look at the
    // entries would miss.
    auto before = std::filesystem::last_write_time("grolt52.scr");
    std::string old_bytes = std::to_string(std::filesystem::file_size("grolt52.scr"));
    game.score_disabled = true;
    // 500 points would lead the list if they were entered, so their absence is due to the disabled
    // score and not to the amount.
    std::string printed = run_score(500, ENDING_QUIT, 0);
    EXPECT_EQ(printed, PROMPTED_HEADING + "1\t50\tOld: quit on level 1.\n");
    close_score_file();
    printed = run_score(500, ENDING_LIST_ONLY, 0, "");
    EXPECT_EQ(printed, std::string(HEADING) + "1\t50\tOld: quit on level 1.\n");
    EXPECT_EQ(std::filesystem::last_write_time("grolt52.scr"), before);
    EXPECT_EQ(file_table()[0].points, 50);
    EXPECT_EQ(file_table()[1].points, 0);
}

TEST_F(score_list_test, a_score_above_65535_is_kept_as_its_low_16_bits) {
    prepare_file({entry_of(65535, "Top", ENDING_QUIT, 0, 1)});
    // 65536 + 70 is 65606, whose low 16 bits are 70. The place is chosen with the full amount, so
    // the entry goes above 65535 although it is stored as 70.
    run_score(65536 + 70, ENDING_QUIT, 0);
    score_table table = file_table();
    EXPECT_EQ(table[0].points, 70);
    EXPECT_EQ(table[1].points, 65535);
}

TEST_F(score_list_test, without_a_score_file_nothing_is_shown) {
    testing::internal::CaptureStdout();
    // Calls score() directly, without open_score_file(). With no file opened there is neither a
    // list nor a message, and none is created.
    run_with_keys("\n", [] { score(100, ENDING_QUIT, 0); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(std::filesystem::exists("grolt52.scr"));
}

TEST_F(score_list_test, names_from_the_file_are_shown_within_their_field_and_without_control_bytes) {
    score_entry hostile = entry_of(90, "\x1b[2Jgone\a", ENDING_QUIT, 0, 1);
    score_entry endless = entry_of(80, "", ENDING_QUIT, 0, 2);
    // Leaves no closing null byte in the name, so the list must stop after the field's 80 bytes.
    // The other name checks that escape and bell bytes are printed as "?" and can't act on the
    // terminal.
    std::memset(endless.name, 'w', sizeof endless.name);
    prepare_file({hostile, endless});
    game.score_disabled = true;
    std::string printed = run_score(0, ENDING_LIST_ONLY, 0, "");
    EXPECT_EQ(printed, std::string(HEADING) + "1\t90\t?[2Jgone?: quit on level 1.\n" + "2\t80\t" +
                           std::string(80, 'w') + ": quit on level 2.\n");
}

TEST_F(score_list_test, the_wizard_sees_user_names_or_deletes_entries) {
    prepare_file({entry_of(90, "Ann", ENDING_QUIT, 0, 1), entry_of(80, "Bo", ENDING_QUIT, 0, 2),
                  entry_of(70, "Cy", ENDING_QUIT, 0, 3)});
    game.wizard_mode = true;
    game.score_disabled = true;
    // The word typed at the prompt picks the wizard's view: "names" adds the user name to each
    // line, and "edit" in the next run asks after each entry whether to delete it.
    std::string printed = run_score(0, ENDING_LIST_ONLY, 0, "names\n");
    EXPECT_NE(printed.find("1\t90\tAnn: quit on level 1 (tester)\n"), std::string::npos) << printed;
    close_score_file();
    {
        // The first listing left curses, as a wizard's "-s" never starts
        // it: the question now comes on the console.
        console_input answers("edit\nd\n\nd\n");
        // After "edit", the answers go to the entries in turn: "d" deletes Ann, an empty line
        // keeps Bo and "d" deletes Cy. Ann and Bo are therefore both shown with rank 1, and Cy
        // with rank 2.
        printed = run_score(0, ENDING_LIST_ONLY, 0, "");
    }
    // The entry after a deleted one takes its rank.
    EXPECT_EQ(printed, std::string("[Press return to continue]") + HEADING + "1\t90\tAnn: quit on level 1" + "1\t80\tBo: quit on level 2" +
                           "2\t70\tCy: quit on level 3");
    score_table table = file_table();
    // Bo moves up to the first place and the places behind are unused again.
    EXPECT_STREQ(table[0].name, "Bo");
    EXPECT_EQ(table[1].points, 0);
}

TEST_F(score_list_test, a_wizards_deletion_keeps_a_result_posted_while_the_list_was_shown) {
    score_entry bo = entry_of(80, "Bo", ENDING_QUIT, 0, 2);
    // Dee stands for a result that came in after the wizard's list was shown. Bo was second in
    // that list but is third in the file.
    prepare_file({entry_of(90, "Ann", ENDING_QUIT, 0, 1), entry_of(85, "Dee", ENDING_QUIT, 0, 4), bo,
                  entry_of(70, "Cy", ENDING_QUIT, 0, 3)});
    int fd = open("grolt52.scr", O_RDWR);
    ASSERT_GE(fd, 0);
    // The entry itself is handed over, not its rank: deleting the second place would remove Dee.
    EXPECT_TRUE(delete_results(fd, {bo}));
    close(fd);
    score_table table = file_table();
    EXPECT_STREQ(table[0].name, "Ann");
    EXPECT_STREQ(table[1].name, "Dee");
    EXPECT_STREQ(table[2].name, "Cy");
    // The entries behind the deleted one close the gap, which leaves the last place used before
    // empty.
    EXPECT_EQ(table[3].points, 0);
    EXPECT_FALSE(std::filesystem::exists("grolt52.lck"));
}

TEST_F(score_list_test, a_busy_lock_asks_and_a_no_leaves_the_list_unwritten) {
    int lock = open("grolt52.lck", O_CREAT | O_WRONLY, 0444);
    ASSERT_GE(lock, 0);
    // The lock is the existence of the file, not an open descriptor, so it is still held after the
    // close. It has just been made and is too young to count as stale.
    close(lock);
    std::string printed;
    {
        // The question comes after curses has been left, so it is answered on the console; the
        // return that run_score() feeds goes to the earlier prompt.
        console_input answer("n\n");
        printed = run_score(120, ENDING_QUIT, 0);
    }
    // The list on the screen still contains the new result, as it was placed in memory. The last
    // line tells the player that the file does not have it.
    EXPECT_EQ(printed,
              "\nThe score file is very busy.  Do you want to wait longer\n"
              "for it to become free so your score can get posted?\n"
              "If so, type \"y\"\n" +
                  std::string(HEADING) + "1\t120\tEde: quit on level 3.\n" +
                  "The score file was busy: the result was not entered.\n");
    // The file was created for the result but stays empty, because nothing may be written without
    // the lock.
    EXPECT_EQ(std::filesystem::file_size("grolt52.scr"), 0u);
    EXPECT_TRUE(std::filesystem::exists("grolt52.lck")) << "someone else's lock is not ours to remove";
}

TEST_F(score_list_test, a_stale_lock_is_removed_and_the_result_posted) {
    int lock = open("grolt52.lck", O_CREAT | O_WRONLY, 0444);
    ASSERT_GE(lock, 0);
    close(lock);
    // Sets both times of the lock a minute back, which is old enough for it to count as left
    // behind by a game that died.
    utimbuf old_times{std::time(nullptr) - 60, std::time(nullptr) - 60};
    ASSERT_EQ(utime("grolt52.lck", &old_times), 0);
    // No console answer is prepared, and the expected output has no question: a stale lock is
    // removed without asking.
    std::string printed = run_score(120, ENDING_QUIT, 0);
    EXPECT_EQ(printed, PROMPTED_HEADING + "1\t120\tEde: quit on level 3.\n");
    EXPECT_EQ(file_table()[0].points, 120);
    EXPECT_FALSE(std::filesystem::exists("grolt52.lck"));
}

// Games ending at the same moment in separate processes: none of the
// results that belong in the top ten may be lost.
TEST_F(score_list_test, results_posted_at_once_by_many_games_are_all_kept) {
    // Three rounds of eight make 24 results, more than the list holds, so later rounds also check
    // that the lowest ones drop out.
    constexpr int GAMES = 8;
    constexpr int ROUNDS = 3;
    std::vector<int> posted;
    for (int round = 0; round < ROUNDS; ++round) {
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> children;
        for (int g = 0; g < GAMES; ++g) {
            // Multiplication and remainder go from left to right: g = 3 gives 111 % 23 = 19, so
            // 119 in the first round. The amounts differ within a round and don't rise with g.
            // Between rounds they can repeat, as 125 does in the last two, and both entries must
            // then be kept.
            int amount = 100 + round * 10 + g * 37 % 23;
            posted.push_back(amount);
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // The pipe ends only when no process holds its writing side. A child that kept its
                // copy would wait for itself forever.
                close(go[1]);
                char start;
                // Every child waits until the pipe's end: they all start at once.
                if (read(go[0], &start, 1) != 0) _exit(2);
                // Anyone who finds the file busy chooses to wait.
                console_input answer("y\n");
                // Opened in the child, so each game has its own descriptor and file position, as
                // separate programs would.
                int fd = open("grolt52.scr", O_RDWR | O_CREAT, 0666);
                score_table table{};
                // The child's table starts with no results, so those of other games can survive
                // only if post_result() reads the file again before it writes.
                fill_with_junk(table);
                std::snprintf(game.player_name, sizeof game.player_name, "game %d", amount);
                score_entry entry = entry_of(static_cast<uint16_t>(amount), game.player_name, ENDING_QUIT, 0, 1);
                // Leaves without running destructors or the rest of the test; the status alone
                // tells the parent whether the result was posted.
                _exit(post_result(fd, amount, entry, table) == posting::done ? 0 : 1);
            }
            children.push_back(child);
        }
        close(go[0]);
        ASSERT_EQ(close(go[1]), 0);  // closing lets every child go at once
        // All children have to finish before the file is read, and waiting also keeps them from
        // piling up over the rounds.
        for (pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        std::vector<int> expected = posted;
        // Sorting through reverse iterators puts the highest first, as in the list.
        std::sort(expected.rbegin(), expected.rend());
        // After the first round there are just 8 results. Without the min(), resize() would
        // lengthen the vector with zeros that the file's used entries don't have.
        expected.resize(std::min<std::size_t>(expected.size(), SCORE_ENTRY_COUNT));
        score_table table = file_table();
        std::vector<int> found;
        for (const score_entry& entry : table)
            if (entry.points != 0) found.push_back(entry.points);
        // Compares amounts with their order and repeats, so a lost, doubled or misplaced result
        // fails the round in which it happened.
        EXPECT_EQ(found, expected) << "round " << round;
        EXPECT_FALSE(std::filesystem::exists("grolt52.lck"));
    }
}

}  // namespace
