// Faults of the drill that are quick to show without a load: a game the
// host hung up that found no room for its save is gone, and the host says
// so instead of calling it ended; a save past the host's file-size limit
// fails as on a full disk, and the game goes on.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database.h"
#include "game_hub.h"
#include "game_launch.h"
#include "games_table.h"
#include "support/game_test_support.h"

namespace grolt_server::testing {
namespace {

class drill : public HubTest {
 protected:
  // A new hub's page on the fake game of that hang-up, once its trap is set.
  std::shared_ptr<RecordingViewer> attach_fake_game(const char* on_hang_up);
};

// What a game does when the host hangs it up, and what the host must say.
struct HangUpCase {
  const char* game_on_hang_up;  // the fake game's shell trap
  const char* reported;
};
constexpr HangUpCase hang_up_cases[] = {
    {": > grolt52.sav; exit 1", "saved"},  // the hang-up save written
    {"exit 1", "unsaved"},                  // no room for the save
    {"exit 0", "ended"},                    // hung up at its ending: the result entered
};

// "fresh" once the trap is set, so that a hang-up after it finds the trap.
std::string fake_game(const char* on_hang_up) {
  return std::string("trap '") + on_hang_up + "' HUP\necho fresh\nwhile :; do sleep 1 & wait $!; done";
}

std::shared_ptr<RecordingViewer> drill::attach_fake_game(const char* on_hang_up) {
  hub_.reset();
  events.clear();
  std::filesystem::remove(save_file(settings, "Ede"));
  settings.grolt_program = write_script(folder.path(), fake_game(on_hang_up));
  auto page = attach("Ede");
  run_until(io, [&] { return page->received.find("fresh") != std::string::npos; });
  return page;
}

TEST_F(drill, a_game_hung_up_when_idle_is_reported_by_what_it_left) {
  settings.idle_seconds = 1;
  for (const HangUpCase& c : hang_up_cases) {
    SCOPED_TRACE(c.game_on_hang_up);
    auto page = attach_fake_game(c.game_on_hang_up);
    ASSERT_NE(page->received.find("fresh"), std::string::npos);
    hub().detach("Ede", page.get());
    ASSERT_TRUE(run_until(io, [&] { return hub().running_games() == 0; }));
    EXPECT_EQ(events, (std::vector<std::string>{"Ede started", std::string("Ede ") + c.reported}));
  }
}

TEST_F(drill, a_game_hung_up_by_the_hosts_stop_is_reported_by_what_it_left) {
  for (const HangUpCase& c : hang_up_cases) {
    SCOPED_TRACE(c.game_on_hang_up);
    auto page = attach_fake_game(c.game_on_hang_up);
    ASSERT_NE(page->received.find("fresh"), std::string::npos);
    bool stopped = false;
    hub().shut_down([&](const std::vector<std::string>&) { stopped = true; });
    ASSERT_TRUE(run_until(io, [&] { return stopped; }));
    EXPECT_EQ(events, (std::vector<std::string>{"Ede started", std::string("Ede ") + c.reported}));
  }
}

// The fake game saves nothing on its hang-up once the test lets it go on,
// so the page comes back while the game tries.
TEST_F(drill, a_page_that_comes_back_while_its_game_finds_no_room_to_save_is_told) {
  settings.idle_seconds = 1;
  settings.grolt_program = write_script(
      folder.path(),
      "trap 'touch hung-up; while [ ! -e go-on ]; do sleep 0.05; done; exit 1' HUP\necho fresh\n"
      "while :; do sleep 1 & wait $!; done");
  std::filesystem::path home = player_folder(settings, "Ede");
  auto page = attach("Ede");
  ASSERT_TRUE(run_until(io, [&] { return page->received.find("fresh") != std::string::npos; }));
  hub().detach("Ede", page.get());
  ASSERT_TRUE(run_until(io, [&] { return std::filesystem::exists(home / "hung-up"); }));
  auto back = attach("Ede");
  std::ofstream(home / "go-on").close();
  ASSERT_TRUE(run_until(io, [&] { return saw("Ede unsaved"); })) << ::testing::PrintToString(events);
  ASSERT_FALSE(back->states.empty());
  EXPECT_EQ(back->states.back(), (std::pair<std::string, std::string>{"error", "the game could not be saved"}));
}

// The real game, with files of at most 16 KB: its save (some 27 KB) cannot
// be written, as on a full disk.
TEST_F(drill, the_real_game_that_cannot_write_its_save_is_reported_unsaved) {
  settings.idle_seconds = 1;
  settings.grolt_program = seeded_game_script(folder.path());
  settings.limits.file_size_bytes = 16 * 1024;
  auto page = attach("Ede");
  ASSERT_TRUE(run_until(io, [&] { return page->got_state("playing") && page->page.shows("@"); })) << page->received;
  hub().detach("Ede", page.get());
  ASSERT_TRUE(run_until(io, [&] { return hub().running_games() == 0; }));
  EXPECT_EQ(events, (std::vector<std::string>{"Ede started", "Ede unsaved"}));
  EXPECT_FALSE(std::filesystem::exists(save_file(settings, "Ede")));
}

// The same limit for a save the player asks for: the write fails as on a
// full disk, the player is told, and the game goes on with nothing left
// half-written (the limit's signal would otherwise end the game mid-write).
TEST_F(drill, a_save_past_the_file_size_limit_is_told_and_the_game_goes_on) {
  settings.grolt_program = seeded_game_script(folder.path());
  settings.limits.file_size_bytes = 16 * 1024;
  std::filesystem::path save = save_file(settings, "Ede");
  auto page = attach("Ede");
  auto told_or_gone = [&](std::string_view text) {
    return run_until(io, [&] { return page->page.shows(text) || page->states.size() > 1; });
  };
  ASSERT_TRUE(run_until(io, [&] { return page->got_state("playing") && shows_status_line(page->page); }));
  hub().keys("Ede", page.get(), "S");
  ASSERT_TRUE(told_or_gone("Save file ("));
  hub().keys("Ede", page.get(), "y");
  ASSERT_TRUE(told_or_gone("File too large"));
  EXPECT_TRUE(page->page.shows("File too large")) << page->page.row_text(0);
  EXPECT_EQ(page->states.size(), 1u) << "the game did not end";
  EXPECT_EQ(hub().running_games(), 1u);
  EXPECT_FALSE(std::filesystem::exists(save.string() + ".saving")) << "no half-written file is left";
  EXPECT_FALSE(std::filesystem::exists(save));
  // A new name is asked for; Escape goes back to the game, which answers keys.
  hub().keys("Ede", page.get(), " ");
  ASSERT_TRUE(told_or_gone("File name:"));
  hub().keys("Ede", page.get(), "\x1b\x0c");
  ASSERT_TRUE(run_until(io, [&] { return !page->page.shows("File name:") || page->states.size() > 1; }));
  EXPECT_TRUE(shows_status_line(page->page));
  EXPECT_EQ(page->states.size(), 1u) << "the game did not end";
  EXPECT_EQ(events, (std::vector<std::string>{"Ede started"}));
}

TEST_F(drill, the_games_table_closes_the_row_of_a_game_that_could_not_be_saved) {
  Database db(folder.path() / "grolt.db");
  GamesTable games(db, [] { return std::int64_t{1'800'000'000}; });
  games.record("Ede", "started");
  games.record("Ede", "unsaved");
  std::vector<GameRow> rows = games.games_of("Ede");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows.front().how, "unsaved");
}

}  // namespace
}  // namespace grolt_server::testing
