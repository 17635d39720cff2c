// Watching a game: the queue that catches a slow watcher up instead of
// keeping its backlog, and the hub's watchers of a real game: the screen
// at once and every change, counted, read-only, told of the game's end.
#include "game_hub.h"
#include "game_watchers.h"
#include "watch_socket.h"

#include "support/game_test_support.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace grolt_server::testing {
namespace {

// The frames a queue hands out, in order, each written at once.
std::vector<std::string> write_all(WatcherQueue& queue) {
  std::vector<std::string> written;
  while (const WatcherQueue::Frame* frame = queue.start_writing()) {
    written.push_back(frame->data);
    queue.written();
  }
  return written;
}

TEST(WatcherQueue, HandsOutItsFramesInOrderOneWriteAtATime) {
  WatcherQueue queue(100);
  queue.push({false, "size 80 24"});
  queue.push({true, "screen"});
  const WatcherQueue::Frame* first = queue.start_writing();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->data, "size 80 24");
  EXPECT_FALSE(first->binary);
  EXPECT_EQ(queue.start_writing(), nullptr) << "a second write while the first is out";
  queue.written();
  EXPECT_EQ(write_all(queue), std::vector<std::string>{"screen"});
  EXPECT_EQ(queue.waiting_bytes(), 0u);
  EXPECT_FALSE(queue.ready_to_catch_up());
}

TEST(WatcherQueue, FallsBehindPastItsBoundAndForgetsAllButTheFrameBeingWritten) {
  WatcherQueue queue(10);
  queue.push({true, "12345"});
  ASSERT_NE(queue.start_writing(), nullptr);
  queue.push({true, "678"});
  queue.push({true, "abc"});  // 11 bytes
  EXPECT_TRUE(queue.behind());
  EXPECT_EQ(queue.waiting_bytes(), 5u);
  queue.push({true, "ignored while behind"});
  EXPECT_FALSE(queue.ready_to_catch_up()) << "the frame being written is not out yet";
  queue.written();
  EXPECT_TRUE(queue.ready_to_catch_up());
  EXPECT_FALSE(queue.behind());
  EXPECT_TRUE(queue.empty());
  queue.push({true, "the screen again"});
  EXPECT_EQ(write_all(queue), std::vector<std::string>{"the screen again"})
      << "a frame into an empty queue is taken, even one over the bound";
}

TEST(WatcherQueue, TakesTheLastFrameEvenWhenBehind) {
  WatcherQueue queue(4);
  queue.push({true, "1234"});
  ASSERT_NE(queue.start_writing(), nullptr);
  queue.push({true, "5"});
  ASSERT_TRUE(queue.behind());
  queue.push_last({false, "state ended"});
  EXPECT_FALSE(queue.behind());
  queue.written();
  EXPECT_EQ(write_all(queue), std::vector<std::string>{"state ended"});
}

TEST(WatchSocketPath, NamesTheWatchedPlayer) {
  EXPECT_EQ(watched_name("/watch/Ede/socket"), "Ede");
  EXPECT_EQ(watched_name("/watch/a-b_9/socket"), "a-b_9");
  EXPECT_EQ(watched_name("/watch//socket"), "");
  EXPECT_EQ(watched_name("/watch/E%20de/socket"), "");
  EXPECT_EQ(watched_name("/watch/../socket"), "");
  EXPECT_EQ(watched_name("/watch/Ede"), "");
  EXPECT_EQ(watched_name("/play/socket"), "");
  EXPECT_EQ(size_message(80, 24), "size 80 24");
}

// A page of the hub that also keeps the watcher counts and screen sizes it
// is told, and takes each size on its terminal as a browser's would.
class WatchingViewer : public RecordingViewer {
 public:
  void watchers(std::size_t count) override { counts.push_back(count); }
  void screen_size(int columns, int lines) override {
    sizes.emplace_back(columns, lines);
    page.resize(columns, lines);
  }
  std::vector<std::size_t> counts;
  std::vector<std::pair<int, int>> sizes;
};

class HubWatchersTest : public ::testing::Test {
 protected:
  HubWatchersTest() : settings(settings_in(folder.path())) {
    settings.grolt_program = seeded_game_script(folder.path());
    hub.emplace(io, settings);
    hub->on_game_event = [this](const std::string& name, std::string_view how) {
      events.push_back(name + " " + std::string(how));
    };
  }

  std::shared_ptr<WatchingViewer> play(const std::string& name) {
    auto page = std::make_shared<WatchingViewer>();
    hub->attach_player(name, page, 80, 24, "here");
    EXPECT_TRUE(run_until(io, [&] { return page->got_state("playing") && shows_status_line(page->page); }))
        << page->received;
    return page;
  }

  std::shared_ptr<WatchingViewer> watch(const std::string& name) {
    auto watcher = std::make_shared<WatchingViewer>();
    hub->attach_watcher(name, watcher);
    return watcher;
  }

  // Every row of the page is the row of the host's copy of the screen.
  bool shows_game(const std::string& name, const WatchingViewer& page) const {
    for (int row = 0; row < page.page.lines(); ++row) {
      if (page.page.row_text(row) != hub->screen_row(name, row)) return false;
    }
    return true;
  }

  TemporaryFolder folder;
  GameSettings settings;
  boost::asio::io_context io;
  std::optional<GameHub> hub;
  std::vector<std::string> events;
};

TEST_F(HubWatchersTest, AWatcherIsShownTheScreenAtOnceAndThenEveryChange) {
  auto player = play("Ede");
  hub->keys("Ede", player.get(), "v");
  ASSERT_TRUE(run_until(io, [&] { return player->page.shows("version 5.2"); }));
  auto watcher = watch("Ede");
  ASSERT_EQ(watcher->sizes, (std::vector<std::pair<int, int>>{{80, 24}}));
  EXPECT_TRUE(watcher->got_state("playing"));
  expect_same_screen(player->page, watcher->page);
  for (std::string_view key : {"h", "j", "l", "k", "i", " ", "\x12"}) {
    hub->keys("Ede", player.get(), key);
    EXPECT_TRUE(run_until(io, [&] { return shows_game("Ede", *player) && shows_game("Ede", *watcher); }))
        << "after " << key;
  }
  // Cells, attributes, cursor and modes, not only the text.
  expect_same_screen(player->page, watcher->page);
}

TEST_F(HubWatchersTest, ThePlayerAndTheWatchersAreToldHowManyWatch) {
  auto player = play("Ede");
  EXPECT_EQ(player->counts, std::vector<std::size_t>{0});
  auto first = watch("Ede");
  auto second = watch("Ede");
  EXPECT_EQ(player->counts, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(first->counts, (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(second->counts, std::vector<std::size_t>{2});
  hub->detach("Ede", first.get());
  EXPECT_EQ(player->counts.back(), 1u);
  EXPECT_EQ(second->counts.back(), 1u);
  EXPECT_EQ(first->counts.size(), 2u) << "a watcher gone is told nothing more";
  std::vector<GameInProgress> games = hub->games_in_progress();
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].watchers, 1u);
}

TEST_F(HubWatchersTest, AWatchersKeysGoNowhere) {
  auto player = play("Ede");
  auto watcher = watch("Ede");
  hub->keys("Ede", watcher.get(), "Q");
  hub->keys("Ede", player.get(), "?");
  // Had the Q reached the game, the ? would have answered its question.
  ASSERT_TRUE(run_until(io, [&] { return player->page.shows("you want help for"); })) << player->received;
  ASSERT_TRUE(run_until(io, [&] { return watcher->page.shows("you want help for"); })) << watcher->received;
}

TEST_F(HubWatchersTest, AWatcherCaughtUpIsShownTheWholeScreenAgain) {
  auto player = play("Ede");
  auto watcher = watch("Ede");
  // What the watcher's page drew is lost, as when its socket forgot a backlog.
  watcher->page.feed("\x1b[2J\x1b[Hnothing of the game");
  hub->keys("Ede", player.get(), "i");
  ASSERT_TRUE(run_until(io, [&] { return shows_game("Ede", *player); }));
  hub->catch_up("Ede", watcher.get());
  EXPECT_EQ(watcher->sizes.size(), 2u);
  EXPECT_EQ(watcher->counts.back(), 1u);
  expect_same_screen(player->page, watcher->page);
  hub->catch_up("Ede", player.get());
  EXPECT_TRUE(player->sizes.size() == 1u) << "the player's page is no watcher";
}

TEST_F(HubWatchersTest, AResizeOfThePlayerGivesTheWatchersTheNewSizeAndScreen) {
  auto player = play("Ede");
  auto watcher = watch("Ede");
  hub->resize("Ede", player.get(), 70, 22);
  EXPECT_EQ(watcher->sizes.back(), (std::pair<int, int>{70, 22}));
  ASSERT_TRUE(run_until(io, [&] { return shows_game("Ede", *watcher) && shows_status_line(watcher->page); }))
      << watcher->received;
  hub->resize("Ede", watcher.get(), 80, 32);
  EXPECT_EQ(watcher->sizes.back(), (std::pair<int, int>{70, 22})) << "a watcher cannot resize the game";
}

TEST_F(HubWatchersTest, NobodyIsWatchedWhenNoGameIsInProgress) {
  auto watcher = watch("Nobody");
  EXPECT_TRUE(watcher->got_state("none"));
  EXPECT_TRUE(watcher->received.empty());
  EXPECT_TRUE(hub->games_in_progress().empty());
}

TEST_F(HubWatchersTest, WatchersAreToldWhetherTheGameEndedOrWasSaved) {
  auto ede = play("Ede");
  auto ede_watcher = watch("Ede");
  hub->keys("Ede", ede.get(), "Qy");
  ASSERT_TRUE(run_until(io, [&] { return ede->page.shows("[Press return to continue]"); })) << ede->received;
  hub->keys("Ede", ede.get(), "\r");
  ASSERT_TRUE(run_until(io, [&] { return ede_watcher->got_state("ended"); })) << ede_watcher->received;
  EXPECT_FALSE(ede_watcher->got_state("saved"));

  auto ann = play("Ann");
  auto ann_watcher = watch("Ann");
  hub->keys("Ann", ann.get(), "S");
  ASSERT_TRUE(run_until(io, [&] { return ann->page.shows("Save file"); })) << ann->received;
  hub->keys("Ann", ann.get(), "y");
  ASSERT_TRUE(run_until(io, [&] { return ann_watcher->got_state("saved"); })) << ann_watcher->received;
  EXPECT_FALSE(ann_watcher->got_state("ended"));
}

TEST_F(HubWatchersTest, TheGamesInProgressHaveTheirStatusLineAndLastKey) {
  auto player = play("Ede");
  std::vector<GameInProgress> before = hub->games_in_progress();
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].name, "Ede");
  EXPECT_TRUE(before[0].status_line.starts_with("Level: 1  Gold: ")) << before[0].status_line;
  EXPECT_EQ(before[0].status_line, hub->screen_row("Ede", 23));
  hub->keys("Ede", player.get(), "v");
  std::vector<GameInProgress> after = hub->games_in_progress();
  EXPECT_GT(after[0].last_key, before[0].last_key);
}

}  // namespace
}  // namespace grolt_server::testing
