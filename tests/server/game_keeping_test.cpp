// No game is lost: a game without a page is hung up and saves itself, a
// host that is stopped saves every game, a host that is killed leaves games
// that save themselves; each then restores, on the same screen.
#include <gtest/gtest.h>
#include <signal.h>

#include "database.h"
#include "games_table.h"
#include "support/host_under_test.h"
#include "support/http_client.h"
#include "support/play_client.h"

namespace grolt_server::testing {
namespace {

constexpr const char* password = "correct horse";
constexpr int columns = 80;
constexpr int lines = 24;

bool shows_a_game(const PlayClient& page) { return page.screen_shows("Level: 1") && page.screen_shows("@"); }

// The map and the status line: everything but the message line.
std::vector<std::string> map_and_status(const PlayClient& page) {
  std::vector<std::string> rows = page.rows();
  if (!rows.empty()) rows.erase(rows.begin());
  return rows;
}

std::vector<std::string> hows(const std::filesystem::path& data, const std::string& player) {
  Database db(data / "grolt.db");
  GamesTable games(db, unix_seconds_now);
  std::vector<std::string> found;
  for (const GameRow& row : games.games_of(player)) found.push_back(row.how);
  return found;
}

class game_keeping : public ::testing::Test {
 protected:
  std::filesystem::path data() const { return scratch_.path() / "data"; }
  std::filesystem::path save_of(const std::string& name) const { return data() / "players" / name / "grolt52.sav"; }

  // Looks at the pack in a game the page has started (a dungeon of its own
  // each time, so the map tells one game from another); the screen the page
  // shows then.
  std::vector<std::string> look_at_pack(PlayClient& page) {
    EXPECT_TRUE(page.wait_until([&] { return shows_a_game(page); })) << screen_of(page);
    page.send_keys("i");
    EXPECT_TRUE(page.wait_for_screen("--Press space to continue--")) << screen_of(page);
    page.send_keys(" ");
    EXPECT_TRUE(page.wait_until([&] { return !page.screen_shows("--Press space") && shows_a_game(page); }));
    return map_and_status(page);
  }

  // Opens a page on each restored game: it must show what the page before showed.
  void expect_restored(HostUnderTest& host, const std::vector<std::string>& cookies,
                       const std::vector<std::vector<std::string>>& before) {
    std::vector<std::unique_ptr<PlayClient>> pages;
    for (const std::string& cookie : cookies) {
      pages.push_back(std::make_unique<PlayClient>(host.port(), cookie, host.origin()));
      ASSERT_EQ(pages.back()->upgrade_status(), 101);
      pages.back()->send_size(columns, lines);
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
      PlayClient& page = *pages[i];
      std::string expected;
      for (const std::string& row : before[i]) expected += row + "\n";
      EXPECT_TRUE(page.wait_until([&] { return map_and_status(page) == before[i]; }))
          << screen_of(page) << "\nbefore:\n"
          << expected;
    }
  }

  ScratchFolder scratch_;
};

TEST_F(game_keeping, a_game_without_a_page_is_hung_up_and_the_next_play_restores_it) {
  HostUnderTest host(data(), {"--idle-seconds", "1"});
  ASSERT_TRUE(host.listening()) << host.log();
  std::string cookie = sign_up(host.port(), "Ede", password);
  std::vector<std::string> before;
  {
    PlayClient page(host.port(), cookie, host.origin());
    page.send_size(columns, lines);
    before = look_at_pack(page);
    page.close();
  }
  ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(save_of("Ede")); })) << host.log();
  ASSERT_TRUE(wait_for([&] { return hows(data(), "Ede") == std::vector<std::string>{"saved"}; })) << host.log();
  expect_restored(host, {cookie}, {before});
  EXPECT_EQ(hows(data(), "Ede"), (std::vector<std::string>{"saved", "running"}));
  // The restore takes the save: it is played on once.
  EXPECT_FALSE(std::filesystem::exists(save_of("Ede")));
}

TEST_F(game_keeping, stopping_the_host_saves_five_games_in_progress_and_each_restores) {
  const std::vector<std::string> players = {"Ann", "Bo", "Cy", "Di", "Ed"};
  std::vector<std::string> cookies;
  std::vector<std::vector<std::string>> screens;
  {
    HostUnderTest host(data(), {"--sign-ups-per-hour", "10"});
    ASSERT_TRUE(host.listening()) << host.log();
    std::vector<std::unique_ptr<PlayClient>> pages;
    // The games start side by side.
    for (const std::string& name : players) {
      cookies.push_back(sign_up(host.port(), name, password));
      pages.push_back(std::make_unique<PlayClient>(host.port(), cookies.back(), host.origin()));
      pages.back()->send_size(columns, lines);
    }
    for (auto& page : pages) screens.push_back(look_at_pack(*page));
    host.signal(SIGTERM);
    HostExit exit = host.wait_for_exit();
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.status, 0) << host.log();
    EXPECT_EQ(host.log().find("did not exit"), std::string::npos) << host.log();
  }
  for (const std::string& name : players) {
    EXPECT_TRUE(std::filesystem::exists(save_of(name))) << name;
    EXPECT_EQ(hows(data(), name), std::vector<std::string>{"saved"}) << name;
  }
  HostUnderTest host(data());
  ASSERT_TRUE(host.listening()) << host.log();
  expect_restored(host, cookies, screens);
}

TEST_F(game_keeping, a_killed_host_leaves_games_that_save_themselves_and_the_next_host_restores_them) {
  const std::vector<std::string> players = {"Ann", "Bo", "Cy"};
  std::vector<std::string> cookies;
  std::vector<std::vector<std::string>> screens;
  {
    HostUnderTest host(data());
    ASSERT_TRUE(host.listening()) << host.log();
    std::vector<std::unique_ptr<PlayClient>> pages;
    // The games start side by side.
    for (const std::string& name : players) {
      cookies.push_back(sign_up(host.port(), name, password));
      pages.push_back(std::make_unique<PlayClient>(host.port(), cookies.back(), host.origin()));
      pages.back()->send_size(columns, lines);
    }
    for (auto& page : pages) screens.push_back(look_at_pack(*page));
    host.signal(SIGKILL);
    ASSERT_TRUE(host.wait_for_exit().exited);
  }
  for (const std::string& name : players) {
    EXPECT_TRUE(wait_for([&] { return std::filesystem::exists(save_of(name)); })) << name;
    // The killed host could not mark them.
    EXPECT_EQ(hows(data(), name), std::vector<std::string>{"running"}) << name;
  }
  HostUnderTest host(data());
  ASSERT_TRUE(host.listening()) << host.log();
  for (const std::string& name : players) EXPECT_EQ(hows(data(), name), std::vector<std::string>{"saved"}) << name;
  expect_restored(host, cookies, screens);
}

}  // namespace
}  // namespace grolt_server::testing
