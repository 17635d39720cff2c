// Watching a game: the queue that catches a slow watcher up instead of
// keeping its backlog; the hub's watchers of a real game: the screen at
// once and every change, counted, read-only, told of the game's end; and
// the real host with players and watchers over real WebSockets, a watcher
// that reads nothing among them.
#include "game_hub.h"
#include "game_watchers.h"
#include "watch_socket.h"

#include "support/game_test_support.h"
#include "support/host_under_test.h"
#include "support/http_client.h"
#include "support/play_client.h"
#include "support/watch_client.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace grolt_server::testing {
namespace {

// The frames a queue hands out, in order, each written at once.
std::vector<std::string> write_all(WatcherQueue& queue) {
  std::vector<std::string> written;
  // start_writing() gives null both for an empty queue and while a frame is still out, so a caller
  // must have finished its own write with written() first; otherwise the result is empty although
  // frames wait.
  while (const WatcherQueue::Frame* frame = queue.start_writing()) {
    // The data is copied before written() is called, because that call ends the frame's turn and
    // the pointer should not be used after it.
    written.push_back(frame->data);
    queue.written();
  }
  return written;
}

TEST(WatcherQueue, HandsOutItsFramesInOrderOneWriteAtATime) {
  // The two frames take 10 and 6 bytes, well under the bound of 100, so this queue never falls
  // behind and only the order and the single write at a time are tested.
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
  // An empty queue alone is not ready to catch up: it must have fallen behind first, or a watcher
  // that kept pace would be painted again for nothing.
  EXPECT_FALSE(queue.ready_to_catch_up());
}

TEST(WatcherQueue, FallsBehindPastItsBoundAndForgetsAllButTheFrameBeingWritten) {
  WatcherQueue queue(10);
  queue.push({true, "12345"});
  // Starting the write matters here: it makes the first frame the one that survives when the queue
  // forgets the rest.
  ASSERT_NE(queue.start_writing(), nullptr);
  queue.push({true, "678"});
  queue.push({true, "abc"});  // 11 bytes
  EXPECT_TRUE(queue.behind());
  // The 5 bytes are "12345", which still counts while it is being written; "678" and "abc" were
  // dropped together, the frame that passed the bound with the one before it.
  EXPECT_EQ(queue.waiting_bytes(), 5u);
  // Frames pushed while behind are dropped, since the later repaint replaces them; keeping one
  // would draw a change on a screen that lacks the changes before it.
  queue.push({true, "ignored while behind"});
  EXPECT_FALSE(queue.ready_to_catch_up()) << "the frame being written is not out yet";
  queue.written();
  EXPECT_TRUE(queue.ready_to_catch_up());
  EXPECT_FALSE(queue.behind());
  EXPECT_TRUE(queue.empty());
  // This frame has 16 bytes against a bound of 10. Were it refused, a screen larger than the bound
  // would put the queue behind again at each attempt and the watcher would never be caught up.
  queue.push({true, "the screen again"});
  EXPECT_EQ(write_all(queue), std::vector<std::string>{"the screen again"})
      << "a frame into an empty queue is taken, even one over the bound";
}

TEST(WatcherQueue, TakesTheLastFrameEvenWhenBehind) {
  WatcherQueue queue(4);
  queue.push({true, "1234"});
  ASSERT_NE(queue.start_writing(), nullptr);
  // 4 bytes are out and this one makes 5, over the bound of 4, so the frame is dropped and does
  // not appear in the final list.
  queue.push({true, "5"});
  ASSERT_TRUE(queue.behind());
  // The last frame is taken whatever the bound, 11 bytes here, and ends the state of being behind:
  // no repaint is due once the game is over. It still waits its turn after the frame being
  // written.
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
  EXPECT_EQ(watched_page_name("/watch/Ede"), "Ede");
  EXPECT_EQ(watched_page_name("/watch/Ede/socket"), "");
  EXPECT_EQ(watched_page_name("/watch/"), "");
  EXPECT_EQ(watched_page_name("/watchEde"), "");
  // Columns come first and lines second, the order that resize() and screen_size() use too.
  EXPECT_EQ(size_message(80, 24), "size 80 24");
}

// A page of the hub that also keeps the watcher counts and screen sizes it
// is told, and takes each size on its terminal as a browser's would.
class WatchingViewer : public RecordingViewer {
 public:
  void watchers(std::size_t count) override { counts.push_back(count); }
  // The page must have the new size before the output that follows is drawn on it, or lines would
  // wrap and the cursor would land by the old size.
  void screen_size(int columns, int lines) override {
    sizes.emplace_back(columns, lines);
    page.resize(columns, lines);
  }
  // Each call adds an entry, so a test can compare the whole sequence and see a count told twice
  // or left out, not only the latest value.
  std::vector<std::size_t> counts;
  std::vector<std::pair<int, int>> sizes;
};

class HubWatchersTest : public ::testing::Test {
 protected:
  HubWatchersTest() : settings(settings_in(folder.path())) {
    // The program is set before the hub is made from these settings, which is why the hub is an
    // optional filled in here and not in the initializer list.
    settings.grolt_program = seeded_game_script(folder.path());
    hub.emplace(io, settings);
    hub->on_game_event = [this](const std::string& name, std::string_view how) {
      events.push_back(name + " " + std::string(how));
    };
  }

  std::shared_ptr<WatchingViewer> play(const std::string& name) {
    auto page = std::make_shared<WatchingViewer>();
    hub->attach_player(name, page, 80, 24, "here");
    // Waits for the drawn status line as well as the state, so that a test starts with a game that
    // has painted its first screen. A failure is only recorded, and the page is returned all the
    // same.
    EXPECT_TRUE(run_until(io, [&] { return page->got_state("playing") && shows_status_line(page->page); }))
        << page->received;
    return page;
  }

  // Runs no handlers of io, so whatever the watcher holds right after this call was handed over
  // inside attach_watcher itself. Several tests rely on that and check without waiting.
  std::shared_ptr<WatchingViewer> watch(const std::string& name) {
    auto watcher = std::make_shared<WatchingViewer>();
    hub->attach_watcher(name, watcher);
    return watcher;
  }

  // Every row of the page is the row of the host's copy of the screen.
  bool shows_game(const std::string& name, const WatchingViewer& page) const {
    // The page's own line count sets how many rows are compared, and only their text is: after a
    // resize to 22 lines, rows 0 to 21. Attributes and cursor need expect_same_screen.
    for (int row = 0; row < page.page.lines(); ++row) {
      if (page.page.row_text(row) != hub->screen_row(name, row)) return false;
    }
    return true;
  }

  // The order of these members matters: settings is built from the folder's path, and the hub,
  // declared after io, is destroyed before the io_context it works with.
  TemporaryFolder folder;
  GameSettings settings;
  boost::asio::io_context io;
  std::optional<GameHub> hub;
  std::vector<std::string> events;
};

TEST_F(HubWatchersTest, AWatcherIsShownTheScreenAtOnceAndThenEveryChange) {
  auto player = play("Ede");
  // Puts a text on the screen before anyone watches. The watcher can then show it only if the host
  // paints the present screen for it, not merely passes on later output.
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
  // Each change is told to everyone present, the newcomer included: the first watcher makes the
  // player's list 0, 1 and its own 1; the second adds a 2 to both and starts its own list with 2.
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
  // Both calls name the same game, so the page pointer alone tells the hub whether a key comes
  // from the player or from a watcher.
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
  // The change must be in the hub's copy of the screen before catch_up, so that the repaint has
  // something to show that the watcher's page lacks.
  ASSERT_TRUE(run_until(io, [&] { return shows_game("Ede", *player); }));
  hub->catch_up("Ede", watcher.get());
  // One size came with attach_watcher and the second with catch_up. No handler of io runs in
  // between, so the repaint is complete when catch_up returns.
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
  // The new size is told within the resize call, while the redrawn screen comes only when the game
  // answers, hence the wait below. The status line is asked for too, because two pages not yet
  // redrawn could also agree.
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
  // Q asks for confirmation and y gives it. The game then waits for Return on its closing page, so
  // the watchers hear of the end only after that key below.
  hub->keys("Ede", ede.get(), "Qy");
  ASSERT_TRUE(run_until(io, [&] { return ede->page.shows("[Press return to continue]"); })) << ede->received;
  hub->keys("Ede", ede.get(), "\r");
  ASSERT_TRUE(run_until(io, [&] { return ede_watcher->got_state("ended"); })) << ede_watcher->received;
  EXPECT_FALSE(ede_watcher->got_state("saved"));

  // A second game in the same hub takes the other way out, so each watcher is checked both for the
  // state it must be told and for the one it must not.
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
  // Row 23 is the bottom one of 24, counted from 0, where the game keeps its status line.
  EXPECT_EQ(before[0].status_line, hub->screen_row("Ede", 23));
  hub->keys("Ede", player.get(), "v");
  std::vector<GameInProgress> after = hub->games_in_progress();
  // Nothing runs io between the two lists, so the time of the last key is set when the hub takes
  // the key, not when the game answers it.
  EXPECT_GT(after[0].last_key, before[0].last_key);
}

// --- the real host ----------------------------------------------------------

constexpr const char* password = "correct horse";

bool same_screen(const ScreenCopy& one, const ScreenCopy& other) {
  // The sizes are compared first because the loops below run over the size of one screen and would
  // otherwise ask the other for cells it does not have.
  if (one.columns() != other.columns() || one.lines() != other.lines()) return false;
  for (int row = 0; row < one.lines(); ++row) {
    for (int column = 0; column < one.columns(); ++column) {
      if (!(one.cell(row, column) == other.cell(row, column))) return false;
    }
  }
  return one.cursor() == other.cursor();
}

std::string text_of(const ScreenCopy* screen) {
  // A watcher has no screen until the host has named a size, and the failure messages that use
  // this may be built before then.
  if (!screen) return "(no screen)\n";
  std::string text;
  for (int row = 0; row < screen->lines(); ++row) text += screen->row_text(row) + "\n";
  return text;
}

class watching : public ::testing::Test {
 protected:
  std::filesystem::path data() const { return scratch_.path() / "data"; }
  // Every game from one dungeon number, so that each run sees the same.
  std::vector<std::string> seeded_games() const {
    // The script lies in the scratch folder beside the data folder, so each test has its own copy
    // and the games it starts leave nothing for the next test.
    return {"--grolt", seeded_game_script(scratch_.path()).string()};
  }

  std::unique_ptr<PlayClient> play(HostUnderTest& host, const std::string& name) {
    std::string cookie = sign_up(host.port(), name, password);
    auto page = std::make_unique<PlayClient>(host.port(), cookie, host.origin());
    EXPECT_EQ(page->upgrade_status(), 101);
    page->send_size(80, 24);
    // The status line and the player's figure together show that the first screen is drawn; either
    // alone could arrive in an earlier part of the output.
    EXPECT_TRUE(page->wait_until([&] { return page->screen_shows("Level: 1") && page->screen_shows("@"); }));
    return page;
  }

  std::unique_ptr<WatchClient> watch(HostUnderTest& host, const std::string& name, int receive_buffer = 0) {
    // The socket is opened without the cookie a player needs. Only the upgrade has been checked on
    // return: the caller must wait on the watcher before it looks at a screen or a message.
    auto watcher = std::make_unique<WatchClient>(host.port(), "/watch/" + name + "/socket", host.origin(),
                                                 receive_buffer);
    EXPECT_EQ(watcher->upgrade_status(), 101);
    return watcher;
  }

  ScratchFolder scratch_;
};

// Reads every socket in turn until the condition holds.
bool wait_on_all(PlayClient& player, const std::vector<WatchClient*>& watchers, const std::function<bool()>& happened,
                 std::chrono::steady_clock::duration deadline = std::chrono::seconds(30)) {
  // A client reads only while it is waited on, so each gets a slice of one millisecond in turn; a
  // long wait on one would leave the others unread. The deadline is looked at between rounds, and
  // a condition that already holds returns true without reading.
  auto give_up = std::chrono::steady_clock::now() + deadline;
  while (!happened()) {
    if (std::chrono::steady_clock::now() >= give_up) return false;
    player.wait_until(happened, std::chrono::milliseconds(1));
    for (WatchClient* watcher : watchers) watcher->wait_until(happened, std::chrono::milliseconds(1));
  }
  return true;
}

bool shows_same(const ScreenCopy* one, const ScreenCopy* other) {
  // A missing screen equals nothing, not even another missing one, so a wait on this cannot
  // succeed before both sides have been painted.
  return one && other && same_screen(*one, *other);
}

bool all_show(const PlayClient& player, const std::vector<WatchClient*>& watchers) {
  // Each watcher is compared with the player, so when this holds the watchers also agree with one
  // another. An empty list would count as a success.
  return std::all_of(watchers.begin(), watchers.end(),
                     [&](const WatchClient* watcher) { return shows_same(player.screen(), watcher->screen()); });
}

TEST_F(watching, three_watchers_of_two_games_see_every_key_as_the_players_see_it) {
  HostUnderTest host(data(), seeded_games());
  ASSERT_TRUE(host.listening()) << host.log();
  auto ann = play(host, "Ann");
  auto bo = play(host, "Bo");
  auto ann_first = watch(host, "Ann");
  auto ann_second = watch(host, "Ann");
  auto bo_only = watch(host, "Bo");
  std::vector<WatchClient*> ann_watchers = {ann_first.get(), ann_second.get()};
  std::vector<WatchClient*> bo_watchers = {bo_only.get()};
  // Everyone is brought to the same screen before the first key, so a later difference belongs to
  // the key just sent.
  ASSERT_TRUE(wait_on_all(*ann, ann_watchers, [&] { return all_show(*ann, ann_watchers); }))
      << text_of(ann->screen()) << text_of(ann_first->screen());
  ASSERT_TRUE(wait_on_all(*bo, bo_watchers, [&] { return all_show(*bo, bo_watchers); }));
  EXPECT_TRUE(ann->wait_for_message("watchers 2")) << ::testing::PrintToString(ann->messages());
  EXPECT_TRUE(bo->wait_for_message("watchers 1")) << ::testing::PrintToString(bo->messages());
  EXPECT_TRUE(ann_first->got_message("state playing"));

  // Each key changes the screen and takes no time in the game, so that no
  // monster of the dungeon comes to interrupt with a --More--.
  const std::vector<std::string> keys = {"v", "i", " ", "?", "\x1b", "v", "i", " ", "?", "\x1b"};
  // Ten keys make twenty turns: even turns are Ann's and odd ones Bo's, and turn / 2 gives both
  // the same key. Turns 6 and 7, for example, send keys[3], the question mark, to one game and
  // then the other.
  for (std::size_t turn = 0; turn < keys.size() * 2; ++turn) {
    bool ann_turn = turn % 2 == 0;
    PlayClient& player = ann_turn ? *ann : *bo;
    const std::vector<WatchClient*>& watchers = ann_turn ? ann_watchers : bo_watchers;
    // Taken before the key is sent. Without the test for a change, the wait below would end at
    // once on the old screen, which all of them already show; it also means that every key in the
    // list must alter the screen.
    std::vector<std::string> before = player.rows();
    player.send_keys(keys[turn / 2]);
    EXPECT_TRUE(wait_on_all(player, watchers, [&] { return player.rows() != before && all_show(player, watchers); }))
        << (ann_turn ? "Ann" : "Bo") << " after key " << turn / 2 << "\n"
        << text_of(player.screen()) << text_of(watchers[0]->screen());
  }

  // What each watcher put together is what the host paints for a new one.
  for (auto [player, name, watchers] : {std::tuple{ann.get(), "Ann", ann_watchers}, {bo.get(), "Bo", bo_watchers}}) {
    // A newcomer is painted from the host's own copy, while the others built their screens from
    // the stream of changes. Comparing the two finds an error that the player's page and the
    // watchers might share.
    auto fresh = watch(host, name);
    ASSERT_TRUE(fresh->wait_until([&] { return fresh->got_message("state playing"); }));
    std::vector<WatchClient*> all = watchers;
    all.push_back(fresh.get());
    // The game may still be writing its last key's answer: every socket is read.
    EXPECT_TRUE(wait_on_all(*player, all, [&] { return all_show(*player, all); }));
    for (WatchClient* watcher : watchers) expect_same_screen(*fresh->screen(), *watcher->screen());
    expect_same_screen(*fresh->screen(), *player->screen());
  }

  // A watcher's keys go nowhere: had this Q reached the game, the ? would
  // have answered its question.
  if (ann->screen_shows("--More--")) {
    ann->send_keys(" ");
    ASSERT_TRUE(ann->wait_until([&] { return !ann->screen_shows("--More--"); }));
  }
  ann_first->send_text("key Q");
  ann->send_keys("?");
  EXPECT_TRUE(ann->wait_for_screen("you want help for")) << text_of(ann->screen());
  ann->send_keys("\x1b");
  // A key right after the Escape would make one escape sequence with it.
  ASSERT_TRUE(ann->wait_until([&] { return !ann->screen_shows("you want help for"); }));

  // When the game ends, its watchers are told so.
  ann->send_keys("Qy");
  ASSERT_TRUE(ann->wait_for_screen("[Press return to continue]")) << text_of(ann->screen());
  ann->send_keys("\r");
  ASSERT_TRUE(ann->wait_for_message("state ended"));
  for (WatchClient* watcher : ann_watchers) {
    // Reading on until the close makes sure that every frame sent before it has arrived, so the
    // message can be looked for without another wait.
    EXPECT_TRUE(watcher->wait_until([&] { return watcher->closed(); }));
    EXPECT_TRUE(watcher->got_message("state ended")) << ::testing::PrintToString(watcher->messages());
  }
  EXPECT_TRUE(bo->wait_for_message("watchers 1"));
  EXPECT_FALSE(bo_only->closed());
}

// The time from a key to the player's screen showing its answer.
std::chrono::microseconds answer_time(PlayClient& player, std::string_view key, std::string_view shown, bool present) {
  auto sent = std::chrono::steady_clock::now();
  player.send_keys(key);
  // The text's presence must differ from what it was before the key, or the wait ends at once and
  // measures nothing. Callers therefore alternate: "i" until the prompt appears, a space until it
  // is gone.
  bool answered = player.wait_until([&] { return player.screen_shows(shown) == present; });
  EXPECT_TRUE(answered) << "key " << key;
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - sent);
}

TEST_F(watching, a_watcher_that_reads_nothing_for_ten_seconds_delays_no_player_and_is_caught_up) {
  std::vector<std::string> options = seeded_games();
  // A bound of 65536 bytes is small enough for ten seconds of full screens to pass it once the
  // watcher's socket takes no more.
  options.insert(options.end(), {"--max-page-queue-bytes", "65536"});
  HostUnderTest host(data(), options);
  ASSERT_TRUE(host.listening()) << host.log();
  auto ann = play(host, "Ann");
  // The receive buffer of 4096 bytes fills early, so the backlog builds up in the host's queue,
  // which is what is under test, and not in the system's buffers.
  auto stalled = watch(host, "Ann", 4096);
  auto reading = watch(host, "Ann");
  // The stalled watcher reads its first painting here and is not waited on again until the ten
  // seconds are over.
  ASSERT_TRUE(stalled->wait_until([&] { return stalled->got_message("state playing"); }));
  ASSERT_TRUE(ann->wait_for_message("watchers 2"));

  // For ten seconds the stalled watcher's socket is not read at all; the
  // player opens and closes the pack, a screenful each time.
  std::vector<std::chrono::microseconds> times;
  auto stall_ends = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < stall_ends) {
    times.push_back(answer_time(*ann, "i", "--Press space to continue--", true));
    times.push_back(answer_time(*ann, " ", "--Press space to continue--", false));
    // A key without an answer has already cost its full wait of thirty seconds, so the test stops
    // here and does not go on measuring.
    if (::testing::Test::HasFailure()) return;
  }
  // Sorted, the times give the median at half the count and the 99th percentile at count * 99 /
  // 100, rounded down: of 250 times, index 247. That index stays below the count, and the loop has
  // added at least two times.
  std::sort(times.begin(), times.end());
  auto median = times[times.size() / 2];
  auto worst = times.back();
  std::cout << "[ figures  ] " << times.size() << " keys while a watcher read nothing: median "
            << median.count() / 1000.0 << " ms, 99th percentile " << times[times.size() * 99 / 100].count() / 1000.0
            << " ms, worst " << worst.count() / 1000.0 << " ms\n";
  // The slowest single key is held to the limit, not the median, since one write that waited for
  // the stalled watcher would show only there.
  EXPECT_LE(worst, std::chrono::milliseconds(100));

  // The reading watcher kept up all along; the stalled one fell behind, and
  // once it reads again it is shown the screen as it is.
  ASSERT_TRUE(wait_on_all(*ann, {reading.get()}, [&] { return shows_same(ann->screen(), reading->screen()); }));
  // The only size frame is the one from joining: this watcher's queue never passed its bound, so
  // the host had no cause to paint it again.
  EXPECT_EQ(reading->repaints(), 1);
  auto reading_again = std::chrono::steady_clock::now();
  // The first repaint came with joining, so the second is the catching up. It can come only after
  // this wait has read enough for the host's pending write to finish.
  ASSERT_TRUE(stalled->wait_until([&] { return stalled->repaints() >= 2; })) << host.log();
  std::cout << "[ figures  ] the stalled watcher was shown the game's screen again "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - reading_again)
                   .count()
            << " ms after it read again, with " << stalled->output_bytes() << " bytes of output in all\n";
  EXPECT_NE(host.log().find("fell behind"), std::string::npos) << host.log();
  ASSERT_TRUE(wait_on_all(*ann, {stalled.get()}, [&] { return shows_same(ann->screen(), stalled->screen()); }))
      << text_of(stalled->screen());
  // Caught up, it follows every change again.
  std::vector<std::string> before = ann->rows();
  ann->send_keys("i");
  // The player's page must show the pack first; otherwise the comparison below could succeed on
  // the screen from before the key.
  ASSERT_TRUE(ann->wait_for_screen("--Press space to continue--"));
  EXPECT_TRUE(wait_on_all(*ann, {stalled.get()}, [&] { return shows_same(ann->screen(), stalled->screen()); }))
      << text_of(stalled->screen());
}

TEST_F(watching, the_watch_socket_asks_the_host_s_origin_and_tells_when_nobody_plays) {
  HostUnderTest host(data());
  ASSERT_TRUE(host.listening()) << host.log();
  // The origin alone decides this refusal: nobody plays as Ann here, yet the answer is 403 and not
  // a word about the game.
  WatchClient foreign(host.port(), "/watch/Ann/socket", "http://elsewhere.example");
  EXPECT_EQ(foreign.upgrade_status(), 403);
  // With the right origin, a name outside the permitted characters is refused before the upgrade
  // as an address that does not exist.
  WatchClient bad_name(host.port(), "/watch/A%3Cb/socket", host.origin());
  EXPECT_EQ(bad_name.upgrade_status(), 404);
  // A well-formed name without a game is no error: the upgrade succeeds, the state is told in a
  // frame, and the host then closes with 1000, the normal closure of the WebSocket protocol.
  auto nobody = watch(host, "Ann");
  ASSERT_TRUE(nobody->wait_until([&] { return nobody->closed(); }));
  EXPECT_TRUE(nobody->got_message("state none")) << ::testing::PrintToString(nobody->messages());
  EXPECT_EQ(nobody->close_code(), 1000);
}

}  // namespace
}  // namespace grolt_server::testing
