// The screen copy: what it keeps of a terminal's output, and a repaint that
// draws the same screen on a blank terminal.
#include "screen_copy.h"

#include "support/game_test_support.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <string>

namespace grolt_server::testing {
namespace {

// Paints the copy's repaint on a fresh copy of its size.
void expect_repaint_draws_the_same(const ScreenCopy& original) {
  // The fresh copy takes its size from the original, since expect_same_screen stops at the first
  // size that differs, before it looks at a single cell.
  ScreenCopy fresh(original.columns(), original.lines());
  fresh.feed(original.repaint());
  expect_same_screen(original, fresh);
}

// The bytes are fed to the copy raw, while the label only names the case when a test fails.
struct OutputCase {
  const char* what;
  std::string bytes;
};

// Each case leaves one kind of state that a repaint has to reproduce, often without resetting it:
// "a pen left set" ends with bold, underline and both colours still on, so the pen comparison has
// something to find. Positions in the sequences count from 1. A hex escape in C++ takes in every
// hex digit that follows it, so text beginning with a digit or a to f right after one needs a
// split literal.
const OutputCase output_cases[] = {
    {"plain text on several rows", "hello\r\nworld\x1b[5;10Hmiddle"},
    {"bold, italic, blink, reverse, strike", "\x1b[1mB\x1b[0;3mI\x1b[0;5mK\x1b[0;7mR\x1b[0;9mS\x1b[0m plain"},
    {"single, double and curly underline", "\x1b[4ma\x1b[21mb\x1b[4:3mc\x1b[24md"},
    {"the sixteen colours", "\x1b[31mr\x1b[42mg\x1b[93mY\x1b[104mB\x1b[39;49md"},
    {"256 colours", "\x1b[38;5;200mx\x1b[48;5;17my\x1b[38;5;9mz"},
    {"rgb colours", "\x1b[38;2;10;20;30mx\x1b[48;2;200;100;0my"},
    {"an erase with a background colour", "\x1b[44m\x1b[2J\x1b[10;10Hz\x1b[0m"},
    {"wide and combining characters", "\xe6\x97\xa5\xe6\x9c\xac e\xcc\x81 \xc3\xa9"},
    {"line drawing characters", "\x1b(0lqqk\r\nx  x\r\nmqqj\x1b(B"},
    {"the cursor hidden, left in the middle", "abc\x1b[12;40H\x1b[?25l"},
    {"the bottom right cell written", "\x1b[24;80HZ"},
    {"a scrolled screen", "one\r\ntwo\x1b[24;1H\r\n\r\nthree"},
    {"the alternate screen", "normal\x1b[?1049h\x1b[2;2Halternate"},
    {"back from the alternate screen", "normal\x1b[?1049hgone\x1b[?1049l"},
    {"keys in application mode", "\x1b[?1h\x1b=keys"},
    {"reverse video", "\x1b[?5hinverted"},
    {"a pen left set", "\x1b[1;4;35;46mset"},
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of OutputCase.
// Without it a failure would not show the label.
void PrintTo(const OutputCase& output, std::ostream* out) { *out << output.what; }

class RepaintOfOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(RepaintOfOutput, DrawsTheSameScreenOnAFreshCopy) {
  // The table relies on this size: "\x1b[24;80HZ" reaches the bottom right cell only on 80 by 24.
  ScreenCopy original(80, 24);
  original.feed(GetParam().bytes);
  expect_repaint_draws_the_same(original);
}

// Every entry of the table becomes a test of its own, so a new sequence needs only a new entry.
INSTANTIATE_TEST_SUITE_P(Sequences, RepaintOfOutput, ::testing::ValuesIn(output_cases));

TEST(ScreenCopy, KeepsAttributesAndColoursOfEachCell) {
  ScreenCopy copy(80, 24);
  // The leading 0 in the second and third sequences resets the pen, which is why B is neither bold
  // nor red. Code 31 gives palette index 1, and 48;5;123 gives background index 123.
  copy.feed("\x1b[1;31mA\x1b[0;4;48;5;123mB\x1b[0;38;2;1;2;3mC");
  CellLook a = copy.cell(0, 0), b = copy.cell(0, 1), c = copy.cell(0, 2);
  EXPECT_EQ(a.text, "A");
  EXPECT_TRUE(a.bold);
  EXPECT_EQ(a.foreground.kind, CellColour::Kind::indexed);
  EXPECT_EQ(a.foreground.index, 1);
  EXPECT_FALSE(b.bold);
  EXPECT_EQ(b.underline, 1);
  EXPECT_EQ(b.background.kind, CellColour::Kind::indexed);
  EXPECT_EQ(b.background.index, 123);
  EXPECT_EQ(b.foreground.kind, CellColour::Kind::standard);
  EXPECT_EQ(c.foreground.kind, CellColour::Kind::rgb);
  EXPECT_EQ(c.foreground.red, 1);
  EXPECT_EQ(c.foreground.green, 2);
  EXPECT_EQ(c.foreground.blue, 3);
  // A cell that was never written reads as one space, not as empty text.
  EXPECT_EQ(copy.cell(0, 3).text, " ");
}

TEST(ScreenCopy, RowTextKeepsLeadingBlanksAndDropsTrailingOnes) {
  ScreenCopy copy(80, 24);
  // Row 4, column 3 on the wire is row index 3 with two blanks before the text. The three spaces
  // at the end are really written, and are dropped all the same.
  copy.feed("\x1b[4;3Hhello  there\x1b[0m   ");
  EXPECT_EQ(copy.row_text(3), "  hello  there");
  EXPECT_EQ(copy.row_text(0), "");
  // Valid rows are 0 to 23 here; one past either end gives empty text.
  EXPECT_EQ(copy.row_text(24), "");
  EXPECT_EQ(copy.row_text(-1), "");
  EXPECT_TRUE(copy.shows("lo  th"));
  EXPECT_FALSE(copy.shows("hello there"));
}

TEST(ScreenCopy, FollowsTheCursorAndItsVisibility) {
  ScreenCopy copy(80, 24);
  copy.feed("\x1b[7;9H\x1b[?25l");
  // The wire's 7;9 becomes 6,8 because CursorPlace counts from 0. The extra parentheses keep the
  // macro from splitting its argument at the commas in the braces.
  EXPECT_TRUE((copy.cursor() == CursorPlace{6, 8, false}));
  copy.feed("\x1b[?25h\x1b[H");
  EXPECT_TRUE((copy.cursor() == CursorPlace{0, 0, true}));
}

TEST(ScreenCopy, ARepaintAfterAResizeHasTheNewSize) {
  ScreenCopy copy(80, 24);
  copy.feed("\x1b[20;70Hkept\x1b[24;1Hbottom");
  // Narrower and taller at once: "kept" filled columns 70 to 73, so it crosses the new right edge,
  // and row 30 exists only after the resize.
  copy.resize(72, 30);
  EXPECT_EQ(copy.columns(), 72);
  EXPECT_EQ(copy.lines(), 30);
  copy.feed("\x1b[30;1Hnew bottom");
  EXPECT_EQ(copy.row_text(29), "new bottom");
  expect_repaint_draws_the_same(copy);
}

// A repaint drawn on a terminal that already shows something else replaces
// all of it.
TEST(ScreenCopy, ARepaintCoversWhateverWasThere) {
  ScreenCopy original(80, 24);
  original.feed("\x1b[3;3Hthe game");
  ScreenCopy used(80, 24);
  // This leaves the alternate screen, a red background, application cursor keys, a hidden cursor
  // and a bold blinking pen, all of which the repaint has to undo.
  used.feed("\x1b[?1049h\x1b[41m\x1b[2Jold junk\x1b[?1h\x1b[?25l\x1b[1;5m");
  used.feed(original.repaint());
  expect_same_screen(original, used);
}

TEST(ScreenCopy, ARepaintOfTheRealGameDrawsTheSameScreen) {
  TemporaryFolder folder;
  boost::asio::io_context io;
  ProcessRun game(io, seeded_game_plan(folder.path()));
  // The wait is an ASSERT because the keys below make sense only once the game has drawn its first
  // screen; a failure prints the raw output so far.
  ASSERT_TRUE(run_until(io, [&] { return shows_status_line(game.screen); })) << game.output;
  expect_repaint_draws_the_same(game.screen);
  game.process->write("v");
  ASSERT_TRUE(run_until(io, [&] { return game.screen.shows("version 5.2"); })) << game.output;
  expect_repaint_draws_the_same(game.screen);
  game.process->write("?*");
  ASSERT_TRUE(run_until(io, [&] { return game.screen.shows("--Press space to continue--"); })) << game.output;
  expect_repaint_draws_the_same(game.screen);
}

}  // namespace
}  // namespace grolt_server::testing
