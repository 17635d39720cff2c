// The score list for other programs: its lines against the list "-s" prints,
// a fixture file read without changing it or the game, and the files it
// refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/game_state.h"
#include "persistence/score_entries.h"
#include "persistence/score_entry_text.h"
#include "persistence/score_export.h"
#include "persistence/score_file.h"
#include "persistence/score_folder.h"
#include "persistence/score_list.h"
#include "persistence/scramble.h"
#include "persistence/working_folder.h"
#include "support/game_fixture.h"

namespace {

constexpr const char* OTHER_KEY = "another key of exactly forty characters!";
// A change of SCRAMBLE_KEY_SIZE stops the build here instead of making the key tests fail in a way
// that is hard to trace.
static_assert(std::char_traits<char>::length(OTHER_KEY) == SCRAMBLE_KEY_SIZE);

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    // getline() yields nothing after a final tab: "a\t" gives just "a". The empty last field is
    // added by hand, so that the count of six fields also notices a line whose last field is
    // missing its text.
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A closing line break adds no empty line at the end, which the comparison of line counts with
    // the "-s" list relies on.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Read as raw bytes, since the file is scrambled and not text. A file that can't be opened gives
// an empty string.
std::string file_text(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The given entries, junk after them, as the game writes a list.
void prepare_file(const std::vector<score_entry>& entries) {
    score_table table{};
    // The junk goes in first and the given entries over it, so the places not given keep their
    // junk. Callers pass no more entries than the table holds, as the index is not checked.
    fill_with_junk(table);
    for (std::size_t i = 0; i < entries.size(); ++i) table[i] = entries[i];
    int fd = open(score_file_path(), O_RDWR | O_CREAT, 0666);
    // A failed ASSERT leaves this function only; the calling test goes on and reports its own
    // failures after it.
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(write_score_table(fd, table));
    close(fd);
}

class score_export_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        std::filesystem::create_directory("scores");
        setenv("GROLT_SCORE_DIR", "scores", 1);
        // The folder and the variable must both be there before this call, as it settles where the
        // score file and its lock are looked for.
        settle_score_folder();
    }
    void TearDown() override {
        close_score_file();
        // Environment variables outlive a test. They are removed first and then the key and the
        // folder are settled again, because the settled values would otherwise still be those of
        // this test.
        unsetenv("GROLT_SCORE_DIR");
        unsetenv("GROLT_FILE_KEY");
        settle_scramble_key();
        settle_score_folder();
        game_fixture::TearDown();
    }

    // What "-s" prints for the file.
    std::string listed_by_s() {
        // With false, a missing score file is not created. The disabled score and the listing
        // ending together make sure that the call prints the list and enters nothing.
        open_score_file(false);
        game.score_disabled = true;
        testing::internal::CaptureStdout();
        score(0, ENDING_LIST_ONLY, 0);
        return testing::internal::GetCapturedStdout();
    }

    // Made with the fixture, before SetUp(), and destroyed after TearDown(), so the relative name
    // "scores" lies in this folder during the whole test.
    working_folder folder;
};

TEST_F(score_export_test, each_entry_gives_six_fields) {
    struct case_row {
        score_entry entry;
        const char* line;
    };
    // The rows cover the known endings, an unknown one (7, shown as "ended"), a level below zero,
    // the largest 16-bit score and an empty name, which still keeps its field. In the last row the
    // tab, the line break, the escape byte, the delete byte and the two bytes of an accented
    // letter each become "?", so a name can't add a field or a line.
    const case_row cases[] = {
        {entry_of(2500, "Winnie", ENDING_WINNER, 0, 27), "1\t2500\tWinnie\twon\t27\tA total winner on level 27"},
        {entry_of(300, "Orla", ENDING_KILLED, 'O', 6), "1\t300\tOrla\tkilled\t6\tkilled on level 6 by an orc"},
        {entry_of(65535, "Hob", ENDING_KILLED, 'H', 3), "1\t65535\tHob\tkilled\t3\tkilled on level 3 by a hobgoblin"},
        {entry_of(9, "Sam", ENDING_KILLED, 's', 12), "1\t9\tSam\tkilled\t12\tkilled on level 12 by starvation"},
        {entry_of(40, "Quentin", ENDING_QUIT, 0, 2), "1\t40\tQuentin\tquit\t2\tquit on level 2"},
        {entry_of(7, "Odd", 7, 0, -3), "1\t7\tOdd\tended\t-3\tended on level -3"},
        {entry_of(5, "", ENDING_QUIT, 0, 1), "1\t5\t\tquit\t1\tquit on level 1"},
        {entry_of(5, "Tab\tNew\nline\x1b\x7f\xc3\xa9", ENDING_QUIT, 0, 1),
         "1\t5\tTab?New?line????\tquit\t1\tquit on level 1"},
    };
    for (const case_row& row : cases) {
        std::string line = score_export_line(1, row.entry);
        EXPECT_EQ(line, row.line);
        EXPECT_EQ(fields_of(line).size(), 6u) << line;
    }
}

TEST_F(score_export_test, a_name_that_fills_its_field_ends_there) {
    score_entry entry = entry_of(80, "", ENDING_QUIT, 0, 2);
    // All 80 bytes are filled, leaving no closing null byte. The reader has to stop at the size of
    // the field, or it would run on into the rest of the entry.
    std::memset(entry.name, 'w', sizeof entry.name);
    EXPECT_EQ(score_export_line(4, entry), "4\t80\t" + std::string(80, 'w') + "\tquit\t2\tquit on level 2");
}

TEST_F(score_export_test, the_lines_say_what_the_list_of_s_says_in_its_order) {
    // Orla and Zed share 300 points to show that equal scores keep the file's order. The tab in
    // the first name must come out as "?" in both lists, or the comparison below would split it.
    prepare_file({entry_of(2500, "Winnie", ENDING_WINNER, 0, 27), entry_of(300, "Or\tla", ENDING_KILLED, 'O', 6),
                  entry_of(300, "Zed", ENDING_KILLED, 'Z', 9), entry_of(40, "Quentin", ENDING_QUIT, 0, 2)});
    std::string lines;
    std::string reason;
    ASSERT_TRUE(export_score_list(lines, reason)) << reason;
    EXPECT_EQ(lines,
              "1\t2500\tWinnie\twon\t27\tA total winner on level 27\n"
              "2\t300\tOr?la\tkilled\t6\tkilled on level 6 by an orc\n"
              "3\t300\tZed\tkilled\t9\tkilled on level 9 by a zombie\n"
              "4\t40\tQuentin\tquit\t2\tquit on level 2\n");
    // Each "-s" line is "RANK\tSCORE\tNAME: RESULT.".
    std::vector<std::string> listed = lines_of(listed_by_s());
    std::vector<std::string> exported = lines_of(lines);
    // The "-s" list has two heading lines, so exported line i stands at i + 2 there. The fields
    // for the ending and the level have no place of their own in that list and are not compared.
    ASSERT_EQ(listed.size(), exported.size() + 2);
    for (std::size_t i = 0; i < exported.size(); ++i) {
        std::vector<std::string> f = fields_of(exported[i]);
        EXPECT_EQ(listed[i + 2], f[0] + "\t" + f[1] + "\t" + f[2] + ": " + f[5] + ".");
    }
}

TEST_F(score_export_test, reading_changes_no_file_and_no_random_number) {
    prepare_file({entry_of(120, "Ede", ENDING_QUIT, 0, 3)});
    // Another game holds the lock: the list is read all the same.
    std::ofstream(lock_file_path()) << "";
    std::string before = file_text(score_file_path());
    // Set after prepare_file(), so that only what export_score_list() does can change it.
    game.rng_seed = 1234;
    std::string lines;
    std::string reason;
    ASSERT_TRUE(export_score_list(lines, reason)) << reason;
    EXPECT_EQ(lines, "1\t120\tEde\tquit\t3\tquit on level 3\n");
    EXPECT_EQ(game.rng_seed, 1234);
    EXPECT_EQ(file_text(score_file_path()), before);
    EXPECT_TRUE(std::filesystem::exists(lock_file_path()));
    // The score file and the lock are the two entries; a temporary file left behind would make it
    // three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("scores"), {}), 2);
}

TEST_F(score_export_test, no_file_and_an_empty_file_give_no_lines) {
    // Starts with text in it to prove that the export clears the string, rather than leaving or
    // adding to what the caller had.
    std::string lines = "left";
    std::string reason;
    EXPECT_TRUE(export_score_list(lines, reason));
    EXPECT_EQ(lines, "");
    EXPECT_TRUE(std::filesystem::is_empty("scores")) << "nothing is created";
    // A game that has started and not ended leaves the file empty.
    std::ofstream(score_file_path()) << "";
    EXPECT_TRUE(export_score_list(lines, reason));
    EXPECT_EQ(lines, "");
    EXPECT_EQ(reason, "");
}

TEST_F(score_export_test, a_file_that_cannot_be_read_whole_is_refused_with_its_reason) {
    struct case_row {
        const char* what;
        // A plain function pointer: the lambdas below can't capture anything and find the file
        // through score_file_path().
        void (*make)();
        const char* reason;
    };
    // The size is checked against 1800 bytes: 1000 is too short, and four bytes of "more" make
    // 1804. With the right size, entries are counted that don't read back as entries. Under
    // another key that is 10 although only one was given, so the junk places count too.
    const case_row cases[] = {
        {"cut short",
         [] {
             prepare_file({entry_of(50, "Ede", ENDING_QUIT)});
             ASSERT_EQ(truncate(score_file_path(), 1000), 0);
         },
         "the score file scores/grolt52.scr is damaged: it holds 1000 bytes, not 1800"},
        {"too long",
         [] {
             prepare_file({entry_of(50, "Ede", ENDING_QUIT)});
             std::ofstream(score_file_path(), std::ios::app) << "more";
         },
         "the score file scores/grolt52.scr is damaged: it holds 1804 bytes, not 1800"},
        {"another key",
         [] {
             // The other key is in force just while the file is written. The usual one is settled
             // again before the export runs, so the reader and the writer disagree.
             setenv("GROLT_FILE_KEY", OTHER_KEY, 1);
             settle_scramble_key();
             prepare_file({entry_of(50, "Ede", ENDING_QUIT)});
             unsetenv("GROLT_FILE_KEY");
             settle_scramble_key();
         },
         "the score file scores/grolt52.scr is damaged or scrambled with another GROLT_FILE_KEY: 10 of its entries "
         "cannot be read"},
        {"one damaged line",
         [] {
             prepare_file({entry_of(50, "Ede", ENDING_QUIT), entry_of(40, "Bo", ENDING_QUIT)});
             int fd = open(score_file_path(), O_WRONLY);
             ASSERT_GE(fd, 0);
             // The first byte of the second entry's line, unscrambled: no number follows.
             uint8_t byte = 'x';
             scramble_bytes(&byte, 1);
             // The offset skips the whole first entry and the name of the second. As the byte was
             // scrambled before, reading turns it back into "x" where a number should stand, so
             // one entry fails and the first one stays readable.
             ASSERT_EQ(pwrite(fd, &byte, 1, SCORE_ENTRY_SIZE + SCORE_NAME_SIZE), 1);
             close(fd);
         },
         "the score file scores/grolt52.scr is damaged or scrambled with another GROLT_FILE_KEY: 1 of its entries "
         "cannot be read"},
        {"a folder",
         [] { std::filesystem::create_directory(score_file_path()); },
         "the score file scores/grolt52.scr cannot be read: Is a directory"},
    };
    for (const case_row& row : cases) {
        // The last row makes a folder under this name, which needs the name to be free.
        // prepare_file() also opens without emptying, so the extra bytes of the "too long" row
        // could otherwise stay.
        std::filesystem::remove_all(score_file_path());
        row.make();
        std::string lines = "left";
        std::string reason;
        EXPECT_FALSE(export_score_list(lines, reason)) << row.what;
        // On a refusal the caller gets no lines at all, not even the entries that could be read.
        EXPECT_EQ(lines, "") << row.what;
        EXPECT_EQ(reason, row.reason) << row.what;
    }
}

TEST_F(score_export_test, the_list_is_read_with_the_key_the_games_use) {
    // Unlike in the "another key" row above, the key stays in force for writing and reading alike.
    // TearDown() puts the usual one back.
    setenv("GROLT_FILE_KEY", OTHER_KEY, 1);
    settle_scramble_key();
    prepare_file({entry_of(77, "Keyed", ENDING_QUIT, 0, 4)});
    std::string lines;
    std::string reason;
    ASSERT_TRUE(export_score_list(lines, reason)) << reason;
    EXPECT_EQ(lines, "1\t77\tKeyed\tquit\t4\tquit on level 4\n");
}

}  // namespace
