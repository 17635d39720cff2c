// The score board: the lines of `grolt --score-list` read with care, the
// game run as a tool with the score folder's environment and a deadline,
// and its answer kept until the score file changes. The real game reads a
// score file written here in the game's documented format.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "score_board.h"
#include "support/game_test_support.h"
#include "support/score_file_writer.h"

namespace grolt_server {
namespace {

using testing::TemporaryFolder;

// A text is taken or refused as a whole: where read is false, entries is 0 even if some of its
// lines were good.
struct ParseCase {
  const char* what;
  std::string text;
  bool read;
  std::size_t entries;
};

TEST(score_board, the_score_lines_are_read_with_care) {
  // A line has six fields parted by tabs: rank, score, name, ending, level and result, and it must
  // end in a newline. The line cut short lacks nothing but that newline. The blank line follows a
  // good one and still costs the whole list.
  const ParseCase cases[] = {
      {"no entry", "", true, 0},
      {"two entries", "1\t150\tEde\tkilled\t3\tkilled on level 3 by a bat\n2\t12\tBo\tquit\t1\tquit on level 1\n", true, 2},
      {"a later field is left alone", "1\t150\tEde\twon\t9\tA total winner on level 9\textra\n", true, 1},
      {"a score above 32767 reads back negative", "1\t-3\tEde\tquit\t1\tquit on level 1\n", true, 1},
      {"the last line cut short", "1\t150\tEde\tquit\t1\tquit on level 1", false, 0},
      {"too few fields", "1\t150\tEde\tquit\t1\n", false, 0},
      {"a rank out of order", "2\t150\tEde\tquit\t1\tquit on level 1\n", false, 0},
      {"a score that is no number", "1\t15x\tEde\tquit\t1\tquit on level 1\n", false, 0},
      {"an empty score", "1\t\tEde\tquit\t1\tquit on level 1\n", false, 0},
      {"a level that is no number", "1\t150\tEde\tquit\tone\tquit on level 1\n", false, 0},
      {"no ending", "1\t150\tEde\t\t1\tquit on level 1\n", false, 0},
      {"a blank line", "1\t150\tEde\tquit\t1\tquit on level 1\n\n", false, 0},
  };
  for (const ParseCase& one : cases) {
    ScoreListing listing = parse_score_lines(one.text);
    EXPECT_EQ(listing.read, one.read) << one.what << ": " << listing.reason;
    EXPECT_EQ(listing.entries.size(), one.entries) << one.what;
    // A reason is demanded only of a refused text, since it is what tells a reader why there is no
    // list.
    if (!one.read) {
      EXPECT_FALSE(listing.reason.empty()) << one.what;
    }
  }
}

TEST(score_board, an_entry_keeps_every_field_of_its_line) {
  // The name carries markup to show that the parser hands it on unchanged. Escaping is left to
  // whoever puts the name on a page.
  ScoreListing listing = parse_score_lines("1\t150\t<b>Ede</b>\tkilled\t3\tkilled on level 3 by a bat\n");
  ASSERT_TRUE(listing.read) << listing.reason;
  const ScoreEntry& entry = listing.entries.at(0);
  EXPECT_EQ(entry.rank, 1);
  EXPECT_EQ(entry.score, 150);
  EXPECT_EQ(entry.name, "<b>Ede</b>");
  EXPECT_EQ(entry.ending, "killed");
  EXPECT_EQ(entry.level, 3);
  EXPECT_EQ(entry.result, "killed on level 3 by a bat");
}

TEST(score_board, a_list_far_longer_than_the_games_is_refused) {
  std::string text;
  // Every line is well formed and the ranks run in order from 1 to 101, so only the number of
  // lines can be the ground for refusal.
  for (int rank = 1; rank <= 101; ++rank) text += std::to_string(rank) + "\t10\tEde\tquit\t1\tquit on level 1\n";
  EXPECT_FALSE(parse_score_lines(text).read);
}

class score_board_tool : public ::testing::Test {
 protected:
  // Makes the folder but no score file. The tests that write one need the folder, since opening an
  // ofstream creates no directories.
  void SetUp() override { std::filesystem::create_directories(settings_.data_folder / "scores"); }
  std::filesystem::path score_file() const { return settings_.data_folder / "scores" / "grolt52.scr"; }

  // Must stay above settings_, whose initialiser reads its path; members are initialised in the
  // order of their declaration.
  TemporaryFolder folder_;
  GameSettings settings_ = testing::settings_in(folder_.path());
};

TEST_F(score_board_tool, the_game_runs_with_the_score_folder_and_the_key_and_nothing_of_the_hosts) {
  settings_.file_key = std::string(40, 'k');
  std::filesystem::path seen = folder_.path() / "seen";
  // A script stands in for the game. It writes its environment, then its working directory, then
  // its arguments to the file "seen", and prints one good score line so that the listing succeeds.
  // The doubled backslashes leave \t and \n for the shell's printf to turn into a tab and a
  // newline.
  settings_.grolt_program = testing::write_script(
      folder_.path(), "env > " + seen.string() + "; pwd >> " + seen.string() + "; echo \"$@\" >> " + seen.string() +
                          "; printf '1\\t150\\tEde\\tquit\\t2\\tquit on level 2\\n'");
  ::setenv("GROLT_SOMETHING_OF_THE_HOST", "1", 1);
  // Built and asked while the variable is set in this process, so it would show up in "seen" if
  // the game simply inherited the environment.
  ScoreBoard board(settings_);
  ScoreListing listing = board.listing();
  ::unsetenv("GROLT_SOMETHING_OF_THE_HOST");
  ASSERT_TRUE(listing.read) << listing.reason;
  ASSERT_EQ(listing.entries.size(), 1u);
  EXPECT_EQ(listing.entries[0].name, "Ede");
  std::ifstream in(seen);
  std::stringstream text;
  text << in.rdbuf();
  std::string scores = (settings_.data_folder / "scores").string();
  EXPECT_NE(text.str().find("GROLT_SCORE_DIR=" + scores + "\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("GROLT_FILE_KEY=" + settings_.file_key + "\n"), std::string::npos) << text.str();
  // The working directory and the arguments stand on neighbouring lines. The leading newline
  // demands a line that is the folder alone, which the GROLT_SCORE_DIR line is not, and
  // --score-list must be the only argument.
  EXPECT_NE(text.str().find("\n" + scores + "\n--score-list\n"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("GROLT_SOMETHING_OF_THE_HOST"), std::string::npos) << text.str();
}

TEST_F(score_board_tool, the_list_is_kept_until_the_score_file_changes) {
  std::filesystem::path count = folder_.path() / "count";
  settings_.grolt_program =
      testing::write_script(folder_.path(), "echo run >> " + count.string() + "; printf '1\\t5\\tEde\\tquit\\t1\\tquit on level 1\\n'");
  ScoreBoard board(settings_);
  EXPECT_TRUE(board.listing().read);
  EXPECT_TRUE(board.listing().read);
  // A missing file counts as a state like any other: missing at both calls means unchanged, so one
  // run serves both.
  EXPECT_EQ(board.runs(), 1) << "no score file yet, and still none";
  // The stream is a temporary and closes at the end of the statement, so the text is in the file
  // before the next call. What it says does not matter, as the script never reads it.
  std::ofstream(score_file()) << "one";
  EXPECT_TRUE(board.listing().read);
  EXPECT_TRUE(board.listing().read);
  EXPECT_EQ(board.runs(), 2);
  // Five bytes in place of three, so the file differs in size even if both writes fall within one
  // tick of the file's clock.
  std::ofstream(score_file()) << "other";
  EXPECT_TRUE(board.listing().read);
  EXPECT_EQ(board.runs(), 3);
}

TEST_F(score_board_tool, a_game_that_fails_hangs_or_talks_too_much_gives_no_list_and_is_asked_again) {
  struct FailCase {
    const char* what;
    std::string script;
    const char* reason;
  };
  // With exec the shell becomes sleep or yes, so the process that has to be stopped is the one the
  // board started, not a child of it. The third case closes its output at once but lives on:
  // reaching the end of the output is not enough, and the deadline must cover the exit too.
  const FailCase cases[] = {
      {"fails", "echo 'grolt: the score file is damaged' >&2; exit 1", "the score file is damaged"},
      {"hangs", "exec sleep 60", "took too long"},
      {"hangs with its output shut", "exec sleep 60 >&- 2>&-", "took too long"},
      {"talks too much", "exec yes", "wrote more than expected"},
      {"prints junk", "echo junk", "not as expected"},
  };
  for (const FailCase& one : cases) {
    settings_.grolt_program = testing::write_script(folder_.path(), one.script);
    // Half a second in place of the default, so that the hanging cases end soon.
    ScoreBoard board(settings_, std::chrono::milliseconds(500));
    ScoreListing listing = board.listing();
    EXPECT_FALSE(listing.read) << one.what;
    EXPECT_NE(listing.reason.find(one.reason), std::string::npos) << one.what << ": " << listing.reason;
    // A failure is not kept as a good list is: nothing has changed in the score folder, yet the
    // second call runs the game again and makes the count 2.
    board.listing();
    EXPECT_EQ(board.runs(), 2) << one.what;
  }
}

TEST_F(score_board_tool, the_real_game_lists_a_death_and_a_quit_in_its_own_order) {
  settings_.file_key = testing::test_file_key;
  // The file is written with the key the game is then given. The 'B' of the first entry is what
  // the game reports as "a bat" below; a quit names no killer and has 0 there.
  testing::write_score_file(score_file(), settings_.file_key,
                            {{"Ede", 150, testing::ending_killed, 'B', 3}, {"Bo", 12, testing::ending_quit, 0, 1}});
  ScoreBoard board(settings_);
  ScoreListing listing = board.listing();
  ASSERT_TRUE(listing.read) << listing.reason;
  ASSERT_EQ(listing.entries.size(), 2u);
  EXPECT_EQ(listing.entries[0].rank, 1);
  EXPECT_EQ(listing.entries[0].name, "Ede");
  EXPECT_EQ(listing.entries[0].score, 150);
  EXPECT_EQ(listing.entries[0].ending, "killed");
  EXPECT_EQ(listing.entries[0].level, 3);
  EXPECT_EQ(listing.entries[0].result, "killed on level 3 by a bat");
  EXPECT_EQ(listing.entries[1].name, "Bo");
  EXPECT_EQ(listing.entries[1].result, "quit on level 1");
}

TEST_F(score_board_tool, the_real_game_read_with_another_key_gives_no_list) {
  testing::write_score_file(score_file(), testing::test_file_key, {{"Ede", 150, testing::ending_quit, 0, 3}});
  // The file was written under the test key, and the game now gets a different one.
  settings_.file_key = std::string(40, 'z');
  ScoreListing listing = ScoreBoard(settings_).listing();
  EXPECT_FALSE(listing.read);
  // The game's own complaint has to come through in the reason, so that whoever runs the host
  // learns which setting to look at.
  EXPECT_NE(listing.reason.find("GROLT_FILE_KEY"), std::string::npos) << listing.reason;
}

}  // namespace
}  // namespace grolt_server
