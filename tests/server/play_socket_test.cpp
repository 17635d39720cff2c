// The real host with real games over real WebSockets: a page plays keys and
// reads the screen, a second page takes the game over.
#include <gtest/gtest.h>

#include "support/host_under_test.h"
#include "support/http_client.h"
#include "support/play_client.h"

namespace grolt_server::testing {
namespace {

// Each run starts its own host on a fresh scratch folder, signs up a player and opens the play
// socket with the cookie from that sign-up. The tests then act as a browser page would: they send
// a size and keys, and judge by the screen, the messages received and the close code. Since the
// game answers in its own time, each step waits for the screen or the close that the previous one
// causes before going on. shows_a_game is the shared sign that a game is up.
constexpr const char* password = "correct horse";

// The map and the status line of a game in play.
bool shows_a_game(const PlayClient& page) { return page.screen_shows("Level: 1") && page.screen_shows("@"); }

TEST(play_socket, a_page_plays_keys_and_reads_the_map_and_the_status_line) {
  ScratchFolder scratch;
  HostUnderTest host(scratch.path() / "data");
  ASSERT_TRUE(host.listening()) << host.log();
  std::string cookie = sign_up(host.port(), "Ede", password);
  ASSERT_FALSE(cookie.empty()) << host.log();
  PlayClient page(host.port(), cookie, host.origin());
  ASSERT_EQ(page.upgrade_status(), 101) << host.log();
  page.send_size(80, 24);
  ASSERT_TRUE(page.wait_until([&] { return shows_a_game(page); })) << screen_of(page) << host.log();
  EXPECT_TRUE(page.got_message("state playing"));
  EXPECT_TRUE(page.got_message("watchers 0"));
  // The inventory is a screen of its own, and Escape leaves it.
  page.send_keys("i");
  ASSERT_TRUE(page.wait_for_screen("--Press space to continue--")) << screen_of(page);
  page.send_keys(" ");
  // Waits for both signs together: the prompt may be gone before the map and the status line are
  // drawn again.
  ASSERT_TRUE(page.wait_until([&] { return !page.screen_shows("--Press space") && shows_a_game(page); }))
      << screen_of(page);
}

TEST(play_socket, a_second_page_takes_the_game_over_with_the_same_screen) {
  ScratchFolder scratch;
  HostUnderTest host(scratch.path() / "data");
  ASSERT_TRUE(host.listening()) << host.log();
  std::string cookie = sign_up(host.port(), "Ede", password);
  PlayClient first(host.port(), cookie, host.origin());
  first.send_size(80, 24);
  ASSERT_TRUE(first.wait_until([&] { return shows_a_game(first); })) << screen_of(first);
  // Signs in as "ede" to the account made as "Ede", so this also relies on names being matched
  // without regard to case.
  std::string other_cookie =
      session_cookie(post_form(host.port(), "/signin", {{"name", "ede"}, {"password", password}}));
  ASSERT_FALSE(other_cookie.empty());
  PlayClient second(host.port(), other_cookie, host.origin());
  second.send_size(80, 24);
  ASSERT_TRUE(second.wait_until([&] { return shows_a_game(second); })) << screen_of(second);
  // The close is awaited first, so the message and the close code checked next have already
  // arrived.
  ASSERT_TRUE(first.wait_for_close()) << screen_of(first);
  EXPECT_TRUE(first.got_message("state taken from 127.0.0.1"));
  EXPECT_EQ(first.close_code(), 1000);
  // The first page keeps the last screen it drew, which is what the second must have been given.
  EXPECT_EQ(screen_of(second), screen_of(first));
  // The game answers the page that took it.
  second.send_keys("i");
  EXPECT_TRUE(second.wait_for_screen("--Press space to continue--")) << screen_of(second);
}

TEST(play_socket, a_game_that_ends_shows_the_score_list_and_then_the_page_is_told_it_ended) {
  ScratchFolder scratch;
  HostUnderTest host(scratch.path() / "data");
  ASSERT_TRUE(host.listening()) << host.log();
  PlayClient page(host.port(), sign_up(host.port(), "Ede", password), host.origin());
  page.send_size(80, 24);
  ASSERT_TRUE(page.wait_until([&] { return shows_a_game(page); })) << screen_of(page);
  // Quitting takes three answers, each sent only once its prompt shows: Q, then y, then Return to
  // leave the closing screen.
  page.send_keys("Q");
  ASSERT_TRUE(page.wait_for_screen("Really quit?")) << screen_of(page);
  page.send_keys("y");
  ASSERT_TRUE(page.wait_for_screen("[Press return to continue]")) << screen_of(page);
  page.send_keys("\r");
  ASSERT_TRUE(page.wait_for_close()) << screen_of(page);
  EXPECT_TRUE(page.screen_shows("Top Ten Groltists")) << screen_of(page);
  EXPECT_TRUE(page.got_message("state ended"));
  EXPECT_EQ(page.close_code(), 1000);
  // A game that was quit leaves no save behind to be resumed.
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "data/players/Ede/grolt52.sav"));
}

// The game's program named relative to the host's working folder still
// starts in a player's folder.
TEST(play_socket, a_game_program_named_by_a_relative_path_starts) {
  ScratchFolder scratch;
  std::string relative = std::filesystem::relative(GROLT_BINARY, std::filesystem::current_path()).string();
  // Guards the premise: with an absolute path the test would pass without trying a relative one.
  ASSERT_NE(relative.front(), '/');
  HostUnderTest host(scratch.path() / "data", {"--grolt", relative});
  ASSERT_TRUE(host.listening()) << host.log();
  PlayClient page(host.port(), sign_up(host.port(), "Ede", password), host.origin());
  page.send_size(80, 24);
  ASSERT_TRUE(page.wait_until([&] { return shows_a_game(page); })) << screen_of(page) << host.log();
}

// Signing out, or changing the password elsewhere, ends the page playing
// under that sign-in; the game waits and another sign-in goes on with it.
TEST(play_socket, the_end_of_a_sign_in_ends_its_page_and_the_game_waits) {
  // One way of ending a sign-in: the form to post, which of the two sign-ins posts it, and the
  // HTTP status expected in answer. Signing out must come from the playing sign-in itself, while
  // the password is changed from the other one, which has to survive the change.
  struct ending_case {
    const char* what;
    const char* path;
    std::vector<std::pair<std::string, std::string>> form;
    bool by_the_playing_sign_in;
    int answer;
  };
  const std::vector<ending_case> cases = {
      {"signed out", "/signout", {}, true, 303},
      {"password changed elsewhere", "/password", {{"password", password}, {"new_password", "another secret"}}, false,
       200},
  };
  for (const ending_case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    HostUnderTest host(scratch.path() / "data");
    ASSERT_TRUE(host.listening()) << host.log();
    std::string playing = sign_up(host.port(), "Ede", password);
    std::string other = session_cookie(post_form(host.port(), "/signin", {{"name", "Ede"}, {"password", password}}));
    ASSERT_FALSE(other.empty());
    PlayClient page(host.port(), playing, host.origin());
    page.send_size(80, 24);
    ASSERT_TRUE(page.wait_until([&] { return shows_a_game(page); })) << screen_of(page);
    // Leaves the game on the inventory screen as a mark: a game started anew would show the map,
    // so finding this prompt later proves that the same game went on.
    page.send_keys("i");
    ASSERT_TRUE(page.wait_for_screen("--Press space to continue--")) << screen_of(page);

    // The cookie that posts the form: the page's own for signing out, the other one for the
    // password change.
    std::string ender = c.by_the_playing_sign_in ? playing : other;
    EXPECT_EQ(post_form(host.port(), c.path, c.form, ender, host.origin()).status, c.answer) << host.log();
    ASSERT_TRUE(page.wait_for_close()) << screen_of(page);
    EXPECT_TRUE(page.got_message("state signedout"));
    EXPECT_EQ(page.close_code(), 1000);

    // The game was neither ended nor saved: the other sign-in finds it as it was.
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "data/players/Ede/grolt52.sav"));
    // Both rows come out at the `other` cookie here, the sign-in that is still valid.
    PlayClient next(host.port(), c.by_the_playing_sign_in ? other : ender, host.origin());
    next.send_size(80, 24);
    ASSERT_TRUE(next.wait_for_screen("--Press space to continue--")) << screen_of(next) << host.log();
    EXPECT_EQ(screen_of(next), screen_of(page));
    // The sign-in that goes on must not be ended along with the first.
    EXPECT_FALSE(next.closed());
  }
}

}  // namespace
}  // namespace grolt_server::testing
