// The hub: one game per account, started, restored or taken over by the
// player's page; idle games hung up and saved; the ending answered for a
// page that is gone; the host's stop.
#include "game_hub.h"

#include "game_launch.h"
#include "support/game_test_support.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace grolt_server::testing {
namespace {

// Follows a hub's games from attach to exit, with the real game or with small shell scripts that
// stand in for it. A test attaches a RecordingViewer as the player's page, turns io with run_until
// until the awaited output, state or file appears, and then checks three records: what the page
// received, the states it was told, and the events list of what the hub reported about each game.
// Tests that need other settings change them before their first attach. The files in the player's
// folder are the last witness: a save, or the record of an ending.
class GameHubTest : public HubTest {
 protected:
  // The real game is the default here. Tests that must decide when a game prints, saves or ignores
  // a signal put a shell script in its place before they attach.
  GameHubTest() { settings.grolt_program = seeded_game_script(folder.path()); }

  // The page shows the game's map and status line.
  bool playing(const RecordingViewer& page) const {
    // The state alone is not enough: a page can be told "playing" before anything is drawn for it,
    // so keys wait for the status line and the map's @ as well.
    return page.got_state("playing") && shows_status_line(page.page) && page.page.shows("@");
  }
};

TEST_F(GameHubTest, AttachStartsAGameWhoseOutputAndKeysGoThroughThePage) {
  auto page = attach("Ede");
  ASSERT_TRUE(run_until(io, [&] { return playing(*page); })) << page->received;
  // Even the page that starts the game begins with a repaint, whose first sequence leaves the
  // terminal's alternate screen, and not with the game's raw output.
  EXPECT_TRUE(page->first_output.starts_with("\x1b[?1049l")) << "the first output is a repaint";
  EXPECT_TRUE(saw("Ede started"));
  EXPECT_EQ(hub().running_games(), 1u);
  // This row comes from the hub and not from the page, so it shows that the hub follows the screen
  // itself. Rows count from 0: row 23 is the last of 24.
  EXPECT_TRUE(hub().screen_row("Ede", 23).starts_with("Level: 1"));
  hub().keys("Ede", page.get(), "v");
  EXPECT_TRUE(run_until(io, [&] { return page->page.shows("version 5.2"); })) << page->received;
}

TEST_F(GameHubTest, ASecondPageTakesTheGameOverWithTheSameScreen) {
  auto first = attach("Ede", "first window");
  ASSERT_TRUE(run_until(io, [&] { return playing(*first); })) << first->received;
  hub().keys("Ede", first.get(), "v");
  ASSERT_TRUE(run_until(io, [&] { return first->page.shows("version 5.2"); }));

  // What the first page shows at the moment it is taken over is the screen.
  ScreenCopy screen_when_taken(80, 24);
  // The copy is made inside the callback, at the moment the first page is told "taken". After
  // attach returns it would be too late to be sure that this is the screen the second page was
  // given.
  first->on_state = [&](std::string_view word) {
    if (word == "taken") screen_when_taken.feed(first->page.repaint());
  };
  auto second = attach("Ede", "second window");
  // Nothing is awaited between the attach and these checks: the first page has heard who took the
  // game, by the second page's label, and the second is already playing.
  ASSERT_EQ(first->states.back(), (std::pair<std::string, std::string>{"taken", "second window"}));
  ASSERT_TRUE(second->got_state("playing"));
  expect_same_screen(screen_when_taken, second->page);
  EXPECT_EQ(events, std::vector<std::string>{"Ede started"}) << "one game, not two";

  // Only the current page types: the first page's key never reaches the game.
  hub().keys("Ede", first.get(), "Q");
  // This key is sent after the first page's Q. Once its prompt is on the screen the game has read
  // past the place where the Q would have been, so a missing "really quit" means that the Q was
  // dropped.
  hub().keys("Ede", second.get(), "?");
  ASSERT_TRUE(run_until(io, [&] { return second->page.shows("you want help for"); })) << second->received;
  EXPECT_EQ(second->received.find("really quit"), std::string::npos);
  EXPECT_EQ(first->received.find("you want help for"), std::string::npos) << "it was detached";
}

TEST_F(GameHubTest, ThePageSizeIsClampedAndAResizeReachesTheGame) {
  // The sleep runs in the background because a shell runs a trap only between commands, while wait
  // is broken off by a trapped signal. The new size is therefore printed at once and not when the
  // sleep ends.
  settings.grolt_program = write_script(folder.path(), "trap 'echo \"size: $(stty size)\"' WINCH; "
                                                       "echo \"size: $(stty size)\"; "
                                                       "while :; do sleep 1 & wait $!; done");
  auto page = std::make_shared<RecordingViewer>(80, 32);
  // The page asks for 200 columns and 100 lines and the game gets 80 by 32, the size the viewer is
  // made with. stty prints the lines first, hence "32 80".
  ASSERT_TRUE(hub().attach_player("Ede", page, 200, 100, "here"));
  ASSERT_TRUE(run_until(io, [&] { return page->received.find("size: 32 80") != std::string::npos; }))
      << page->received;
  // Too small is clamped as well: 10 by 5 becomes 70 columns and 22 lines.
  hub().resize("Ede", page.get(), 10, 5);
  ASSERT_TRUE(run_until(io, [&] { return page->received.find("size: 22 70") != std::string::npos; }))
      << page->received;
  auto other = std::make_shared<RecordingViewer>();
  hub().resize("Ede", other.get(), 75, 25);  // not the player's page
  // The player's own resize comes after the stranger's, so when its answer arrives the hub has
  // already dealt with both.
  hub().resize("Ede", page.get(), 76, 26);
  ASSERT_TRUE(run_until(io, [&] { return page->received.find("size: 26 76") != std::string::npos; }))
      << page->received;
  EXPECT_EQ(page->received.find("size: 25 75"), std::string::npos);
}

TEST_F(GameHubTest, AGameWithNoPageIsHungUpWhenIdleAndRestoredByTheNextAttach) {
  settings.idle_seconds = 1;
  auto page = attach("Ede");
  ASSERT_TRUE(run_until(io, [&] { return playing(*page); })) << page->received;
  hub().keys("Ede", page.get(), "v");
  ASSERT_TRUE(run_until(io, [&] { return page->page.shows("version 5.2"); }));
  // The status line is kept as the mark of this game, to be compared with what the restored game
  // draws.
  std::string status_line = page->page.row_text(23);
  hub().detach("Ede", page.get());
  // Checked before io runs again, so the idle second cannot have passed yet: the detach by itself
  // must not end the game.
  EXPECT_EQ(hub().running_games(), 1u) << "a detached game goes on";
  ASSERT_TRUE(run_until(io, [&] { return saw("Ede saved"); })) << ::testing::PrintToString(events);
  EXPECT_EQ(hub().running_games(), 0u);
  EXPECT_TRUE(std::filesystem::exists(save_file(settings, "Ede")));
  EXPECT_FALSE(page->got_state("ended")) << "a detached page is told nothing";

  auto again = attach("Ede");
  ASSERT_TRUE(run_until(io, [&] { return playing(*again); })) << again->received;
  EXPECT_TRUE(saw("Ede restored"));
  // The restored game draws its status line after it starts playing.
  EXPECT_TRUE(run_until(io, [&] { return again->page.row_text(23) == status_line; }))
      << again->page.row_text(23) << " is not " << status_line;
  // The restored game has taken its save away, so the same save cannot be played from twice.
  EXPECT_FALSE(std::filesystem::exists(save_file(settings, "Ede")));
}

// The fake game tells of its hang-up with a file and saves only when the
// test lets it, so the page comes back while the game is saving.
TEST_F(GameHubTest, APageThatComesBackWhileItsGameSavesPlaysTheRestoredGame) {
  settings.idle_seconds = 1;
  // With -r the script plays a restored game and removes the save, otherwise a fresh one. Its trap
  // leaves the file hung-up, waits for go-on, then writes an empty save and exits with 1, which
  // together with a save file the hub reports as "saved". The names are relative because a game
  // runs in its player's folder.
  settings.grolt_program = write_script(
      folder.path(),
      "if [ \"$1\" = -r ]; then rm -f grolt52.sav; echo restored; else echo fresh; fi\n"
      "trap 'touch hung-up; while [ ! -e go-on ]; do sleep 0.05; done; : > grolt52.sav; exit 1' HUP\n"
      "while :; do sleep 1 & wait $!; done");
  std::filesystem::path home = player_folder(settings, "Ede");
  auto page = attach("Ede");
  ASSERT_TRUE(run_until(io, [&] { return page->received.find("fresh") != std::string::npos; }));
  hub().detach("Ede", page.get());
  ASSERT_TRUE(run_until(io, [&] { return std::filesystem::exists(home / "hung-up"); }));
  // The old process is still in its trap here, so the hub has to keep this page waiting: neither
  // the dying game nor a second one may be given to it.
  auto back = attach("Ede");
  EXPECT_FALSE(back->got_state("playing")) << "not before the save is written";
  std::ofstream(home / "go-on").close();
  ASSERT_TRUE(run_until(io, [&] { return back->received.find("restored") != std::string::npos; }))
      << back->received;
  EXPECT_TRUE(back->got_state("playing"));
  EXPECT_FALSE(back->got_state("ended"));
  // The order matters: "saved" before "restored" shows that the new process started only after the
  // old one had left its save.
  EXPECT_EQ(events, (std::vector<std::string>{"Ede started", "Ede saved", "Ede restored"}));
}

TEST_F(GameHubTest, TheEndingIsAnsweredForAPageThatIsGone) {
  auto page = attach("Ede");
  ASSERT_TRUE(run_until(io, [&] { return playing(*page); })) << page->received;
  hub().keys("Ede", page.get(), "Qy");
  // The wait also stops if the game has already ended, so that such a failure is named by the next
  // check and not by a timeout.
  ASSERT_TRUE(run_until(io, [&] { return page->page.shows("[Press return to continue]") || saw("Ede ended"); }))
      << page->received;
  ASSERT_FALSE(saw("Ede ended")) << "the game waits for its player";
  hub().detach("Ede", page.get());
  // Nobody is left to press return, so the hub has to bring the game past its prompt. The game
  // then ends properly: it leaves a record and no save.
  ASSERT_TRUE(run_until(io, [&] { return saw("Ede ended"); })) << ::testing::PrintToString(events);
  EXPECT_FALSE(std::filesystem::exists(save_file(settings, "Ede")));
  bool record_written = false;
  // The name of the record is not fixed here; a .txt file in the player's folder is enough.
  for (const auto& entry : std::filesystem::directory_iterator(player_folder(settings, "Ede"))) {
    if (entry.path().extension() == ".txt") record_written = true;
  }
  EXPECT_TRUE(record_written) << "the ending's record is in the player's folder";
}

TEST_F(GameHubTest, AGameThatEndsTellsItsPage) {
  auto page = attach("Ede");
  ASSERT_TRUE(run_until(io, [&] { return playing(*page); })) << page->received;
  hub().keys("Ede", page.get(), "Qy");
  ASSERT_TRUE(run_until(io, [&] { return page->page.shows("[Press return to continue]"); })) << page->received;
  // Here the page is still attached and answers the prompt itself, so it must be told "ended".
  hub().keys("Ede", page.get(), "\r");
  ASSERT_TRUE(run_until(io, [&] { return page->got_state("ended"); })) << page->received;
  EXPECT_TRUE(saw("Ede ended"));
  EXPECT_EQ(hub().running_games(), 0u);
}

TEST_F(GameHubTest, ASaveThatCannotBeRestoredIsAnErrorNotAnEnding) {
  make_game_folders(settings, "Ede");
  // A file that is present but is no save: the hub chooses a restore because the file exists, and
  // the game then fails to load it.
  std::ofstream(save_file(settings, "Ede")) << "no game in here";
  auto page = attach("Ede");
  ASSERT_TRUE(run_until(io, [&] { return page->got_state("error"); })) << page->received;
  EXPECT_FALSE(page->got_state("ended"));
  // The start counts as "restored" and, as the file is still there after the exit, the end counts
  // as "saved". Only the page hears of the error, and the player's file is kept.
  EXPECT_EQ(events, (std::vector<std::string>{"Ede restored", "Ede saved"}));
  EXPECT_TRUE(std::filesystem::exists(save_file(settings, "Ede")));
}

TEST_F(GameHubTest, NoMoreGamesThanAllowed) {
  settings.max_games = 1;
  auto ede = attach("Ede");
  ASSERT_TRUE(run_until(io, [&] { return playing(*ede); }));
  auto other = std::make_shared<RecordingViewer>();
  // The second account is refused at once, with "full" as its only state.
  EXPECT_FALSE(hub().attach_player("Ulf", other, 80, 24, "here"));
  EXPECT_EQ(other->states, (std::vector<std::pair<std::string, std::string>>{{"full", ""}}));
  // The limit is for new games: at one game of one allowed, the same player can still take over
  // the running game.
  auto ede_again = attach("Ede");
  EXPECT_TRUE(ede_again->got_state("playing")) << "the player's own game is no new one";
}

TEST_F(GameHubTest, ANameThatIsNoFolderNameIsRefused) {
  auto page = std::make_shared<RecordingViewer>();
  EXPECT_FALSE(hub().attach_player("../Ede", page, 80, 24, "here"));
  ASSERT_EQ(page->states.size(), 1u);
  EXPECT_EQ(page->states[0].first, "error");
  // From inside the players folder "../Ede" would lead to this path, one level up, so it must not
  // have been made.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "Ede"));
}

TEST_F(GameHubTest, AGameThatCannotStartIsAnError) {
  settings.grolt_program = folder.path() / "no-such-game";
  auto page = std::make_shared<RecordingViewer>();
  EXPECT_FALSE(hub().attach_player("Ede", page, 80, 24, "here"));
  ASSERT_EQ(page->states.size(), 1u);
  EXPECT_EQ(page->states[0].first, "error");
  // A failed start must not remain counted as a running game.
  EXPECT_EQ(hub().running_games(), 0u);
}

// An old game of a host that crashed still holds the player's lock while it
// saves itself: its save is waited for before the restore starts.
TEST_F(GameHubTest, AnOldGameStillSavingIsWaitedFor) {
  make_game_folders(settings, "Ede");
  // The test holds the lock in the old game's place. The folders are made first because the lock
  // is a file in the player's folder.
  std::optional<RunningLock> old_game = RunningLock::take(settings, "Ede");
  ASSERT_TRUE(old_game.has_value());
  // The page is accepted but not told "playing", and no event is reported: no game is started
  // while the lock is held.
  auto first = attach("Ede");
  EXPECT_FALSE(first->got_state("playing"));
  EXPECT_TRUE(events.empty());
  // A page of another size takes the waiting game over; the game gets its size.
  auto page = std::make_shared<RecordingViewer>(72, 26);
  ASSERT_TRUE(hub().attach_player("Ede", page, 72, 26, "elsewhere"));
  EXPECT_TRUE(first->got_state("taken"));
  // Letting go of the lock lets the waiting start go on. There is no save in the folder, so the
  // event is "started" and not "restored".
  old_game.reset();
  ASSERT_TRUE(run_until(io, [&] { return playing(*page); })) << page->received;
  EXPECT_TRUE(saw("Ede started"));
  EXPECT_FALSE(first->got_state("playing"));
}

TEST_F(GameHubTest, AnOldGameThatHoldsTheLockTooLongIsAnError) {
  // The wait is cut to 300 ms to keep the test short; the lock is held until the test ends, so the
  // wait must run out.
  settings.old_game_wait = std::chrono::milliseconds(300);
  make_game_folders(settings, "Ede");
  std::optional<RunningLock> old_game = RunningLock::take(settings, "Ede");
  auto page = attach("Ede");
  ASSERT_TRUE(run_until(io, [&] { return page->got_state("error"); }));
  EXPECT_FALSE(page->got_state("playing"));
  EXPECT_EQ(hub().running_games(), 0u);
}

TEST_F(GameHubTest, ShutDownHangsUpEveryGameAndEachIsSaved) {
  std::vector<std::shared_ptr<RecordingViewer>> pages;
  for (const char* name : {"Ede", "Ulf", "Ann"}) pages.push_back(attach(name));
  ASSERT_TRUE(run_until(io, [&] {
    return std::all_of(pages.begin(), pages.end(), [&](const auto& page) { return playing(*page); });
  }));
  // One of the three games has no page when the host stops; it must be hung up and saved like the
  // others.
  hub().detach("Ann", pages[2].get());
  // Empty until the callback has run, which tells "not yet done" from "done, with no names".
  std::optional<std::vector<std::string>> not_exited;
  hub().shut_down([&](std::vector<std::string> names) { not_exited = std::move(names); });
  ASSERT_TRUE(run_until(io, [&] { return not_exited.has_value(); }));
  EXPECT_TRUE(not_exited->empty());
  EXPECT_EQ(hub().running_games(), 0u);
  for (const char* name : {"Ede", "Ulf", "Ann"}) {
    EXPECT_TRUE(std::filesystem::exists(save_file(settings, name))) << name;
    EXPECT_TRUE(saw(std::string(name) + " saved")) << name;
  }
  // A game saved by the stop can be played on, so its page must not be told that it ended.
  for (const auto& page : pages) EXPECT_FALSE(page->got_state("ended"));
  auto late = std::make_shared<RecordingViewer>();
  // After the stop no game is started, not even for a player whose save is waiting.
  EXPECT_FALSE(hub().attach_player("Ede", late, 80, 24, "here"));
}

TEST_F(GameHubTest, ShutDownReportsAGameThatDidNotLeave) {
  // An empty trap makes the shell ignore the hang-up, and the sleeps it starts inherit that.
  // "ready" is printed after the trap is set, so the stop cannot come too early.
  settings.grolt_program = write_script(folder.path(), "trap '' HUP; echo ready; while :; do sleep 1; done");
  settings.exit_grace = std::chrono::milliseconds(300);
  auto page = attach("Ede");
  ASSERT_TRUE(run_until(io, [&] { return page->received.find("ready") != std::string::npos; }));
  std::optional<std::vector<std::string>> not_exited;
  hub().shut_down([&](std::vector<std::string> names) { not_exited = std::move(names); });
  ASSERT_TRUE(run_until(io, [&] { return not_exited.has_value(); }));
  // The callback names the game that outlasted the 300 ms grace, and the game is killed all the
  // same, so that none is left running.
  EXPECT_EQ(*not_exited, std::vector<std::string>{"Ede"});
  EXPECT_TRUE(saw("Ede killed"));
  EXPECT_EQ(hub().running_games(), 0u);
}

TEST_F(GameHubTest, ShutDownWithNoGameIsDoneAtOnce) {
  std::optional<std::vector<std::string>> not_exited;
  hub().shut_down([&](std::vector<std::string> names) { not_exited = std::move(names); });
  // With no game to wait for, the callback must still come, or a host that waits for it would
  // never finish stopping.
  ASSERT_TRUE(run_until(io, [&] { return not_exited.has_value(); }));
  EXPECT_TRUE(not_exited->empty());
}

}  // namespace
}  // namespace grolt_server::testing
