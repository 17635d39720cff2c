// The screen copy's own cells: what libvterm's state reports (scrolls and
// moves, erases, the pen, the alternate screen, a new size) kept as a
// terminal keeps it, and held against libvterm's own screen.
#include "screen_copy.h"

#include "support/game_test_support.h"
#include "support/reference_screen.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <random>
#include <string>
#include <vector>

namespace grolt_server::testing {
namespace {

// The rows expected in the tables below are worked out for this size; another size would change
// where text wraps and scrolls.
constexpr int small_columns = 20, small_lines = 6;

// Every cell and the cursor of the copy agree with libvterm's own screen.
void expect_same_as_reference(const ReferenceScreen& reference, const ScreenCopy& copy) {
  // Both sizes are checked first and fatally, so the loops never ask the reference for a cell
  // outside its screen.
  ASSERT_EQ(reference.columns(), copy.columns());
  ASSERT_EQ(reference.lines(), copy.lines());
  for (int row = 0; row < copy.lines(); ++row) {
    for (int column = 0; column < copy.columns(); ++column) {
      CellLook want = reference.cell(row, column), got = copy.cell(row, column);
      // Stops at the first cell that differs. The assertion leaves only this function, so a caller
      // that loops has to look for the failure itself.
      ASSERT_TRUE(want == got) << "row " << row << " column " << column << ": " << describe(want) << " became "
                               << describe(got);
    }
  }
  EXPECT_TRUE(reference.cursor() == copy.cursor())
      << "cursor " << reference.cursor().row << "," << reference.cursor().column << " became "
      << copy.cursor().row << "," << copy.cursor().column;
}

// The text of a row ends at its last character that is not blank, and colours do not show in it.
// Looks are therefore checked through cell() or against the reference.
std::vector<std::string> rows_of(const ScreenCopy& copy) {
  std::vector<std::string> rows;
  for (int row = 0; row < copy.lines(); ++row) rows.push_back(copy.row_text(row));
  return rows;
}

// No newline after the 6: with six lines it would scroll the 1 away. The cursor stays on the last
// row, just after the 6. These strings must be defined above the tables that build on them, as
// they are initialised in that order.
const std::string numbered_rows = "1\r\n2\r\n3\r\n4\r\n5\r\n6";
const std::string lettered_rows = "AAAAAAAA\r\nBBBBBBBB\r\nCCCCCCCC\r\nDDDDDDDD\r\nEEEEEEEE\r\nFFFFFFFF";

struct RowsCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> rows;  // every row's text, on a screen of 20 by 6
};

// Rows and columns in the escape sequences count from 1. In the first case the region is rows 2 to
// 4 and the line feed comes on row 4: the 2 leaves, 3 and 4 move up, and x lands on the emptied
// row, giving 1 3 4 x 5 6. With margins at columns 3 to 6, each row takes just the four middle
// letters of the row below. Nineteen letters leave one column of twenty, too few for a wide
// character.
const RowsCase rows_cases[] = {
    {"a line feed at the bottom of a scroll region scrolls only its rows",
     numbered_rows + "\x1b[2;4r\x1b[4;1H\nx", {"1", "3", "4", "x", "5", "6"}},
    {"an inserted line pushes the region's last row out",
     numbered_rows + "\x1b[2;5r\x1b[3;1H\x1b[L", {"1", "2", "", "3", "4", "6"}},
    {"deleted lines pull the region's rows up", numbered_rows + "\x1b[2;5r\x1b[2;1H\x1b[2M",
     {"1", "4", "5", "", "", "6"}},
    {"the whole screen scrolled up, then down", numbered_rows + "\x1b[2S\x1b[T", {"", "3", "4", "5", "6", ""}},
    {"a reverse index on the top row scrolls down", numbered_rows + "\x1b[H\x1bM", {"", "1", "2", "3", "4", "5"}},
    {"inserted, deleted and erased characters",
     "abcdefgh\x1b[1;3H\x1b[2@\r\nabcdefgh\x1b[2;2H\x1b[3P\r\nabcdefgh\x1b[3;3H\x1b[3X",
     {"ab  cdefgh", "aefgh", "ab   fgh", "", "", ""}},
    {"the insert mode pushes the rest of the row right", "abcdef\x1b[1;3H\x1b[4hXY\x1b[4l",
     {"abXYcdef", "", "", "", "", ""}},
    {"a scroll inside left and right margins moves only their columns", lettered_rows + "\x1b[?69h\x1b[3;6s\x1b[S",
     {"AABBBBAA", "BBCCCCBB", "CCDDDDCC", "DDEEEEDD", "EEFFFFEE", "FF    FF"}},
    {"characters inserted inside the margins stay inside them", "abcdefgh\x1b[?69h\x1b[3;6s\x1b[1;3H\x1b[2@",
     {"ab  cdgh", "", "", "", "", ""}},
    {"erased to the end and from the start of a row", "abcdef\x1b[1;3H\x1b[K\r\nabcdef\x1b[2;3H\x1b[1K",
     {"ab", "   def", "", "", "", ""}},
    {"an erase below and above the cursor", numbered_rows + "\x1b[2;1H\x1b[1J\x1b[5;1H\x1b[J",
     {"", "", "3", "4", "", ""}},
    {"a selective erase keeps the protected characters", "\x1b[1\"qkeep\x1b[0\"q lose\x1b[?2K",
     {"keep", "", "", "", "", ""}},
    {"a double-width line loses its right half", "abcdefghijklmnopqrst\x1b#6", {"abcdefghij", "", "", "", "", ""}},
    {"a wide character that does not fit at the row's end goes to the next",
     "aaaaaaaaaaaaaaaaaaa\xe6\x97\xa5", {"aaaaaaaaaaaaaaaaaaa", "\xe6\x97\xa5", "", "", "", ""}},
    {"the alternate screen is shown blank", "main\x1b[?1049h", {"", "", "", "", "", ""}},
    {"leaving the alternate screen shows the primary again", "main\x1b[?1049h\x1b[3;3Hother\x1b[?1049l",
     {"main", "", "", "", "", ""}},
    {"the alternate screen is blank again when entered again",
     "\x1b[?1049hgone\x1b[?1049l\x1b[?1049h", {"", "", "", "", "", ""}},
};

// GoogleTest finds this by the namespace of its argument, so it has to stay beside the type. It
// makes a failing case print its description in place of the struct's raw bytes.
void PrintTo(const RowsCase& rows_case, std::ostream* out) { *out << rows_case.what; }

class CellsAfterOutput : public ::testing::TestWithParam<RowsCase> {};

// Checks the text against rows written out by hand, so a mistake shared with libvterm would still
// show.
TEST_P(CellsAfterOutput, ShowTheRowsATerminalShows) {
  ScreenCopy copy(small_columns, small_lines);
  copy.feed(GetParam().bytes);
  EXPECT_EQ(rows_of(copy), GetParam().rows);
}

// Runs the same cases against the reference, which adds what the text leaves out: colours,
// attributes and the cursor.
TEST_P(CellsAfterOutput, AgreeWithLibvtermsOwnScreen) {
  ScreenCopy copy(small_columns, small_lines);
  ReferenceScreen reference(small_columns, small_lines);
  copy.feed(GetParam().bytes);
  reference.feed(GetParam().bytes);
  expect_same_as_reference(reference, copy);
}

INSTANTIATE_TEST_SUITE_P(Sequences, CellsAfterOutput, ::testing::ValuesIn(rows_cases));

TEST(ScreenCells, ErasedAndScrolledInCellsTakeThePen) {
  ScreenCopy copy(small_columns, small_lines);
  // Sets bold and background 4 on the third row, writes X and erases the rest of the row. The
  // cells erased must look like the pen, not like an untouched screen.
  copy.feed("\x1b[3;1H\x1b[1;44mX\x1b[K");
  CellLook erased = copy.cell(2, 5);
  EXPECT_EQ(erased.text, " ");
  EXPECT_TRUE(erased.bold);
  EXPECT_EQ(erased.background.kind, CellColour::Kind::indexed);
  EXPECT_EQ(erased.background.index, 4);
  // With the pen at background 2, a line feed on the bottom row scrolls all rows up by one. The
  // new last row takes the pen, and the erased row moves from index 2 to index 1.
  copy.feed("\x1b[0;42m\x1b[6;1H\n");
  CellLook scrolled_in = copy.cell(5, 10);
  EXPECT_FALSE(scrolled_in.bold);
  EXPECT_EQ(scrolled_in.background.index, 2);
  // The erased row went up with the scroll, with its look.
  EXPECT_EQ(copy.cell(1, 5).background.index, 4);
  EXPECT_EQ(copy.row_text(1), "X");
  // The row now at index 2 came from index 3, which nothing had touched, so it keeps the standard
  // background.
  EXPECT_EQ(copy.cell(2, 5).background.kind, CellColour::Kind::standard);
}

TEST(ScreenCells, TheAlternateScreenIsErasedInThePenAndLeavesThePrimaryAsItWas) {
  ScreenCopy copy(small_columns, small_lines);
  // Writes in red, places the cursor on row 2, column 3, and sets background 3 before switching.
  // The alternate screen is cleared in that background, and the cursor stays where it was, at 1,2
  // counted from zero.
  copy.feed("\x1b[31mmain\x1b[2;3H\x1b[43m\x1b[?1049h");
  EXPECT_TRUE(copy.modes().alternate_screen);
  EXPECT_EQ(copy.cell(3, 3).background.index, 3);
  EXPECT_TRUE((copy.cursor() == CursorPlace{1, 2, true}));
  // Moves the cursor and hides it while the alternate screen is shown. Leaving must undo both,
  // which is why the last line expects the old place with the cursor visible.
  copy.feed("\x1b[0m\x1b[5;5Hother\x1b[?25l\x1b[?1049l");
  EXPECT_FALSE(copy.modes().alternate_screen);
  EXPECT_EQ(copy.row_text(0), "main");
  EXPECT_EQ(copy.cell(0, 0).foreground.index, 1);
  // The background of the alternate screen must not have leaked into the primary, whose cells
  // there were never written.
  EXPECT_EQ(copy.cell(3, 3).background.kind, CellColour::Kind::standard);
  EXPECT_EQ(copy.row_text(4), "");
  EXPECT_TRUE((copy.cursor() == CursorPlace{1, 2, true}));
}

// The bytes in before are fed at 20 by 6, then the screen is resized to columns by lines. The rows
// and the cursor are those expected after that, with the cursor counted from zero.
struct ResizeCase {
  const char* what;
  std::string before;
  int columns, lines;
  std::vector<std::string> rows;
  CursorPlace cursor;
};

// Going from 6 lines to 3 with the cursor on the last row, the primary screen drops 1, 2 and 3
// from the top and the cursor goes from row 5 to row 2. When the last three rows are blank and the
// cursor is above them, they go instead and nothing moves. The alternate screen is cut at the
// bottom in either case.
const ResizeCase resize_cases[] = {
    {"a larger screen keeps every row", numbered_rows, 24, 8, {"1", "2", "3", "4", "5", "6", "", ""}, {5, 1, true}},
    {"a narrower screen cuts the rows' ends", "abcdefghijklmnop\r\nxy", 10, 6, {"abcdefghij", "xy", "", "", "", ""},
     {1, 2, true}},
    {"a shorter primary screen loses its top rows to keep the cursor's", numbered_rows, 20, 3, {"4", "5", "6"},
     {2, 1, true}},
    {"a shorter primary screen loses only blank rows at its bottom", "1\r\n2\r\n3\x1b[2;1H", 20, 3, {"1", "2", "3"},
     {1, 0, true}},
    {"a shorter alternate screen is cut at the bottom", "\x1b[?1049h" + numbered_rows + "\x1b[2;2H", 20, 3,
     {"1", "2", "3"}, {1, 1, true}},
};

void PrintTo(const ResizeCase& resize_case, std::ostream* out) { *out << resize_case.what; }

class CellsAfterAResize : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(CellsAfterAResize, KeepWhatStillFits) {
  const ResizeCase& resize = GetParam();
  ScreenCopy copy(small_columns, small_lines);
  copy.feed(resize.before);
  copy.resize(resize.columns, resize.lines);
  EXPECT_EQ(rows_of(copy), resize.rows);
  EXPECT_TRUE(copy.cursor() == resize.cursor) << copy.cursor().row << "," << copy.cursor().column;
}

// Each case must be one in which libvterm keeps its cursor on the screen, since the cursors are
// compared too. The case where it does not has a test of its own below.
TEST_P(CellsAfterAResize, AgreeWithLibvtermsOwnScreen) {
  const ResizeCase& resize = GetParam();
  ScreenCopy copy(small_columns, small_lines);
  ReferenceScreen reference(small_columns, small_lines);
  copy.feed(resize.before);
  reference.feed(resize.before);
  copy.resize(resize.columns, resize.lines);
  reference.resize(resize.columns, resize.lines);
  expect_same_as_reference(reference, copy);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CellsAfterAResize, ::testing::ValuesIn(resize_cases));

TEST(ScreenCells, NewCellsOfALargerScreenAreBlanksInThePen) {
  ScreenCopy copy(small_columns, small_lines);
  // The pen changes only after the text, so the old cells keep the standard background and just
  // the added ones show index 5: columns 20 to 23 and rows 6 and 7.
  copy.feed("kept\x1b[45m");
  copy.resize(24, 8);
  EXPECT_EQ(copy.cell(0, 0).background.kind, CellColour::Kind::standard);
  EXPECT_EQ(copy.cell(0, 22).background.index, 5);
  EXPECT_EQ(copy.cell(7, 0).background.index, 5);
}

// libvterm's own screen leaves the cursor above the screen here, and a
// repaint would place it at row -1.
TEST(ScreenCells, AShorterScreenNeverPutsTheCursorAboveIt) {
  ScreenCopy copy(small_columns, small_lines);
  // The last row holds text, so it cannot be dropped as blank and the three top rows go. That
  // would move the cursor from row 1 to row -2; the copy holds it at row 0 and keeps its column.
  copy.feed("top\x1b[6;1Hbottom\x1b[2;3H");
  copy.resize(small_columns, 3);
  EXPECT_EQ(rows_of(copy), (std::vector<std::string>{"", "", "bottom"}));
  EXPECT_TRUE((copy.cursor() == CursorPlace{0, 2, true})) << copy.cursor().row << "," << copy.cursor().column;
  // A repaint counts from 1, so the cursor at 0,2 must come out as row 1, column 3, followed by
  // the sequence that shows it.
  EXPECT_NE(copy.repaint().find("\x1b[1;3H\x1b[?25h"), std::string::npos);
}

// The marks of combined characters are kept beside the cells; many that
// came and went leave those still shown as they were.
TEST(ScreenCells, CombiningMarksOutliveManyOthers) {
  ScreenCopy copy(small_columns, small_lines);
  ReferenceScreen reference(small_columns, small_lines);
  std::string bytes;
  // Each turn makes a different pair: the letter changes every time and the mark after every 26,
  // from U+0300 up to U+030B. All are written to the same cell of the second row, so each replaces
  // the one before and only the last stays.
  for (int i = 0; i < 300; ++i) {
    // Kept after a few that go, so that it is among those renumbered.
    if (i == 5) bytes += "\x1b[1;1He\xcc\x81";
    char32_t mark = U'\u0300' + static_cast<char32_t>(i / 26);
    bytes += "\x1b[2;1H";
    bytes += static_cast<char>('a' + i % 26);
    // Encodes the mark as two bytes of UTF-8, enough for code points up to U+07FF. U+0300 gives
    // 0xCC 0x80: its upper bits, 0x300 >> 6, are 0x0C, and its lower six are zero.
    bytes += static_cast<char>(0xC0 | (mark >> 6));
    bytes += static_cast<char>(0x80 | (mark & 0x3F));
  }
  copy.feed(bytes);
  reference.feed(bytes);
  // Written once at turn 5 and not touched by the 295 pairs that came after it.
  EXPECT_EQ(copy.cell(0, 0).text, "e\xcc\x81");
  EXPECT_EQ(copy.cell(1, 0).text, "n\xcc\x8b");  // the 300th: 'a' + 299 % 26, U+0300 + 299 / 26
  expect_same_as_reference(reference, copy);
}

struct StartCase {
  int row;
  const char* text;
  bool starts;
};

// A row's trailing blanks are no part of its text, so "  lead and trail " does not match although
// spaces were sent there. A wide character takes two cells but counts once in the text. Rows
// outside the screen, -1 and 6 here, behave as empty ones: they start with the empty text and with
// nothing else.
const StartCase start_cases[] = {
    {0, "", true},
    {0, "[Press", true},
    {0, "[Press return to continue]", true},
    {0, "[Press return to continue] ", false},
    {0, "Press", false},
    {1, "  lead", true},
    {1, "  lead and trail", true},
    {1, "  lead and trail ", false},
    {1, "  lead and trail   ", false},
    {2, "\xe6\x97\xa5", true},
    {2, "\xe6\x97\xa5\xe6\x9c\xac x", true},
    {2, "\xe6\x97\xa5\xe6\x9c\xac x ", false},
    {2, "\xe6\x97\xa5 ", false},
    {3, "", true},
    {3, " ", false},
    {4, "a ", true},
    {4, "a  b", false},
    {-1, "", true},
    {-1, "a", false},
    {small_lines, "", true},
};

TEST(ScreenCells, ARowStartsWithATextExactlyWhenItsTextDoes) {
  // Eighty columns, since the first line has 26 characters and would wrap on the small screen,
  // shifting every row below it.
  ScreenCopy copy(80, small_lines);
  copy.feed("[Press return to continue]\r\n  lead and trail   \r\n\xe6\x97\xa5\xe6\x9c\xac x\r\n\r\na b");
  for (const StartCase& start : start_cases) {
    EXPECT_EQ(copy.row_starts_with(start.row, start.text), start.starts) << start.row << " '" << start.text << "'";
    // The table says what is right; this line also holds the function to its definition in terms
    // of row_text(), should a new entry be wrong.
    EXPECT_EQ(copy.row_starts_with(start.row, start.text), copy.row_text(start.row).starts_with(start.text))
        << start.row << " '" << start.text << "'";
  }
}

// Pieces of output a program may send, with their numbers drawn at random.
std::string random_piece(std::mt19937& random, int columns, int lines) {
  // Both ends are included, so number(0, 1) is an even choice between two and the switch below
  // draws from 25 pieces.
  auto number = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  auto csi = [](const std::string& body) { return "\x1b[" + body; };
  switch (number(0, 24)) {
    case 0:
      return csi(std::to_string(number(1, lines)) + ";" + std::to_string(number(1, columns)) + "H");
    case 1:
      return csi(std::to_string(number(0, 2)) + "J");
    case 2:
      return csi(std::to_string(number(0, 2)) + "K");
    case 3:
      return csi(std::to_string(number(1, 4)) + "@");
    case 4:
      return csi(std::to_string(number(1, 4)) + "P");
    case 5:
      return csi(std::to_string(number(1, 3)) + "L");
    case 6:
      return csi(std::to_string(number(1, 3)) + "M");
    case 7:
      return csi(std::to_string(number(1, 3)) + (number(0, 1) ? "S" : "T"));
    case 8: {
      // The top stops one line short of the last so that a lower bottom can still be drawn. This
      // needs a screen of at least two lines.
      int top = number(1, lines - 1);
      return csi(std::to_string(top) + ";" + std::to_string(number(top + 1, lines)) + "r");
    }
    case 9: {
      // Margins are obeyed only after mode 69 is set, so both go out together. The left one leaves
      // room for a right one, like the rows of the scroll region.
      int left = number(1, columns - 1);
      return csi("?69h") + csi(std::to_string(left) + ";" + std::to_string(number(left + 1, columns)) + "s");
    }
    case 10:
      // Takes back the margins and the scroll region; without it, most of a long run would be
      // spent inside some narrow area.
      return csi("?69l") + csi("r");
    case 11:
      return csi(std::to_string(number(0, 9)) + ";" + std::to_string(number(30, 37)) + ";" +
                 std::to_string(number(40, 47)) + "m");
    case 12:
      return csi("38;5;" + std::to_string(number(0, 255)) + ";48;2;" + std::to_string(number(0, 255)) + ";7;" +
                 std::to_string(number(0, 255)) + "m");
    case 13:
      return csi(std::to_string(number(21, 29)) + "m");
    case 14:
      return number(0, 1) ? csi("?1049h") : csi("?1049l");
    case 15:
      return number(0, 1) ? csi("?5h") : csi("?5l");
    case 16:
      return "\xe6\x97\xa5\xe6\x9c\xac";
    case 17:
      return "e\xcc\x81\xcc\xa7";
    case 18:
      return number(0, 1) ? "\r\n" : "\x1bM";
    case 19:
      return csi(std::to_string(number(1, 5)) + "X");
    case 20:
      // Turns protection on or off for the characters that follow. The selective erases of the
      // next case skip protected ones, so the two pieces need each other.
      return number(0, 1) ? csi("1\"q") : csi("0\"q");
    case 21:
      return number(0, 1) ? csi("?2J") : csi("?1K");
    case 22:
      return number(0, 1) ? csi("4h") : csi("4l");
    case 23:
      // Makes the cursor's row double-width or single again.
      return number(0, 1) ? "\x1b#6" : "\x1b#5";
    default:
      // Up to three characters longer than a row, so that a run can go past the right edge even
      // from the first column.
      return std::string(static_cast<std::size_t>(number(1, columns + 3)), static_cast<char>('a' + number(0, 25)));
  }
}

TEST(ScreenCells, AgreeWithLibvtermsOwnScreenOnRandomOutput) {
  // A fixed seed repeats the same output on each run of one build. Another standard library may
  // draw other numbers from it, as uniform_int_distribution is not specified to the bit; both
  // screens are still fed alike.
  std::mt19937 random(20270104);
  int columns = 30, lines = 10;
  ScreenCopy copy(columns, lines);
  ReferenceScreen reference(columns, lines);
  for (int step = 0; step < 4000; ++step) {
    // True at steps 499, 999 and so on up to 3999, which makes eight resizes. The new size also
    // goes into columns and lines, from which the later pieces draw their positions.
    if (step % 500 == 499) {
      columns = std::uniform_int_distribution<int>(8, 40)(random);
      lines = std::uniform_int_distribution<int>(3, 14)(random);
      copy.resize(columns, lines);
      reference.resize(columns, lines);
      // The copy keeps the cursor on the screen where libvterm's own screen
      // may not; a place set at once keeps the two alike.
      copy.feed("\x1b[H");
      reference.feed("\x1b[H");
    }
    std::string piece = random_piece(random, columns, lines);
    copy.feed(piece);
    reference.feed(piece);
    // Comparing every cell is slow next to feeding, so it is done at every fortieth step, 100
    // times in all. A failure points to one of the forty pieces before it.
    if (step % 40 == 0) {
      SCOPED_TRACE("step " + std::to_string(step));
      expect_same_as_reference(reference, copy);
      // A fatal failure in the helper ends only the helper. Without this return, each later
      // comparison would most likely report the same difference again.
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  // Covers the pieces after step 3960, among them the resize at step 3999.
  expect_same_as_reference(reference, copy);
}

TEST(ScreenCells, AgreeWithLibvtermsOwnScreenOnTheRealGame) {
  TemporaryFolder folder;
  boost::asio::io_context io;
  ProcessRun game(io, seeded_game_plan(folder.path()));
  // Builds a new reference from the whole output so far and compares it with the screen that was
  // fed piece by piece as the output came. This works as long as output holds all the bytes and
  // the screen keeps its size.
  auto agree = [&game] {
    ReferenceScreen reference(game.screen.columns(), game.screen.lines());
    reference.feed(game.output);
    expect_same_as_reference(reference, game.screen);
  };
  // Handlers on io run only while something runs it, so between two waits neither the output nor
  // the screen changes and agree() sees both at the same point.
  ASSERT_TRUE(run_until(io, [&] { return shows_status_line(game.screen); })) << game.output;
  agree();
  game.process->write("?*");
  // Each key is followed by a wait for text that belongs to the next screen; comparing straight
  // after the write would look at the old one again.
  ASSERT_TRUE(run_until(io, [&] { return game.screen.shows("--Press space to continue--"); })) << game.output;
  agree();
  game.process->write(" ");
  ASSERT_TRUE(run_until(io, [&] { return game.screen.shows("show earlier messages"); })) << game.output;
  agree();
  game.process->write(" ");
  // Back to the map after the full-screen pages, so the last comparison also covers what the game
  // restores.
  ASSERT_TRUE(run_until(io, [&] { return shows_status_line(game.screen); })) << game.output;
  agree();
}

}  // namespace
}  // namespace grolt_server::testing
