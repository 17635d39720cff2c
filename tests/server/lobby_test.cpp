// The lobby: its lists as JSON and as the front page's HTML, every text of
// a game escaped; a lobby on the hub of real games, whose fields are the
// game's status line and whose listeners hear of every change; and the
// real host's front page, watch page and lobby socket.
#include "lobby.h"

#include "support/game_test_support.h"
#include "support/host_under_test.h"
#include "support/http_client.h"
#include "support/play_client.h"
#include "support/watch_client.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace grolt_server::testing {
namespace {

using std::chrono::seconds;

// Checks the lobby at three depths. Fixed lists with a fixed clock are turned into JSON and HTML
// and compared as text; then a lobby on a hub with a seeded game tells a recording listener of its
// changes while the test drives the io context; last, a host process is asked over HTTP and
// WebSocket. The lower two read the expected numbers from the game's own status line, so that they
// do not depend on the code under test. Waits come before comparisons there, because the game
// draws in its own time.
struct SinceCase {
  int seconds;
  const char* text;
};

// The values sit on both sides of each change of unit. Parts are cut, not rounded: 3599 s is 59
// min, and 3900 s is 1 h and 300 s, so 1 h 5 min. A time in the future counts as 0 s.
constexpr SinceCase since_cases[] = {
    {0, "0 s"}, {59, "59 s"}, {60, "1 min"}, {3599, "59 min"}, {3600, "1 h"}, {3900, "1 h 5 min"}, {-4, "0 s"},
};

TEST(LobbyText, TheTimeSinceTheLastKey) {
  for (const SinceCase& test : since_cases)
    EXPECT_EQ(time_since_text(seconds(test.seconds)), test.text) << test.seconds;
  EXPECT_EQ(utc_time_text(1798776000), "2027-01-01 04:00 UTC");
}

class LobbyListsTest : public ::testing::Test {
 protected:
  // Taken once and handed to the functions under test, so the ages below come out as exactly 75
  // and 4 seconds however slowly the test runs.
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  // Ann's game has no status fields yet, which must give null in the JSON and empty cells in the
  // HTML.
  std::vector<LobbyGame> games{
      {"Ede", StatusFields{3, 120, 9, 12}, now - seconds(75), 2},
      {"Ann", std::nullopt, now - seconds(4), 0},
  };
  // Bo's result carries markup to be escaped, and Cy's game has no page to link to. Cy's time is
  // 1000 s before Bo's 04:00, so it shows as 03:43.
  std::vector<EndedGameLine> ended{
      {"Bo", 1798776000, "killed by a <script>alert(1)</script> & co", 4, 310, "/players/Bo/games/7"},
      {"Cy", 1798775000, "quit", 1, 0, ""},
  };
};

TEST_F(LobbyListsTest, TheJsonHasEveryFieldAndEscapesTheTexts) {
  std::string json = lobby_json(games, ended, now);
  EXPECT_EQ(json,
            "{\"games\":["
            "{\"name\":\"Ede\",\"watch\":\"/watch/Ede\",\"level\":3,\"gold\":120,\"hp\":9,\"hp_max\":12,"
            "\"idle_seconds\":75,\"watchers\":2},"
            "{\"name\":\"Ann\",\"watch\":\"/watch/Ann\",\"level\":null,\"gold\":null,\"hp\":null,\"hp_max\":null,"
            "\"idle_seconds\":4,\"watchers\":0}],"
            "\"ended\":["
            "{\"player\":\"Bo\",\"archive\":\"/players/Bo\",\"ended\":1798776000,\"ended_text\":\"2027-01-01 04:00 "
            "UTC\",\"result\":\"killed by a \\u003cscript\\u003ealert(1)\\u003c/script\\u003e \\u0026 co\","
            "\"level\":4,\"gold\":310,\"link\":\"/players/Bo/games/7\"},"
            "{\"player\":\"Cy\",\"archive\":\"/players/Cy\",\"ended\":1798775000,\"ended_text\":\"2027-01-01 03:43 "
            "UTC\",\"result\":\"quit\",\"level\":1,\"gold\":0,\"link\":\"\"}]}");
}

TEST_F(LobbyListsTest, TheHtmlListsEveryGameWithItsLinksAndEscapesTheTexts) {
  std::string html = lobby_html(games, ended, now);
  // The 75 seconds the JSON gives as a number are shown here as "1 min ago", with the rest cut
  // off.
  EXPECT_NE(html.find("<tr data-watch=\"/watch/Ede\"><td><a href=\"/watch/Ede\">Ede</a></td><td>3</td><td>120</td>"
                      "<td>9(12)</td><td>1 min ago</td><td>2</td></tr>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<td><a href=\"/watch/Ann\">Ann</a></td><td></td><td></td><td></td><td>4 s ago</td>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<td><a href=\"/players/Bo/games/7\">killed by a &lt;script&gt;alert(1)&lt;/script&gt; "
                      "&amp; co</a></td>"),
            std::string::npos)
      << html;
  // With an empty link the result is plain text, not an anchor that leads nowhere.
  EXPECT_NE(html.find("<td>quit</td>"), std::string::npos) << html;
  // The page's own script tag has a src attribute, so a bare "<script>" could only come from a
  // text that was not escaped.
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  // The hint is in the page even when there are games, only hidden.
  EXPECT_NE(html.find("<p id=\"no-games\" class=\"hint\" hidden>"), std::string::npos);
  EXPECT_NE(html.find("<script src=\"/static/lobby.js\"></script>"), std::string::npos);
}

TEST_F(LobbyListsTest, EmptyListsSaySo) {
  std::string html = lobby_html({}, {}, now);
  EXPECT_NE(html.find("<p id=\"no-games\" class=\"hint\">No game is in progress.</p>"), std::string::npos);
  EXPECT_NE(html.find("<p id=\"no-ended\" class=\"hint\">No game has ended yet.</p>"), std::string::npos);
  EXPECT_EQ(lobby_json({}, {}, now), "{\"games\":[],\"ended\":[]}");
}

TEST(LobbyLists, AnArchivedGameLinksToItsArchivePage) {
  ArchivedGame game;
  game.id = 12;
  game.player = "Bo";
  game.ended = 1798776000;
  game.facts = {"killed by a bat", 3, 77};
  // The link is put together from the player's name and the game's id, here Bo and 12.
  std::vector<EndedGameLine> lines = ended_game_lines({game});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0] == (EndedGameLine{"Bo", 1798776000, "killed by a bat", 3, 77, "/players/Bo/games/12"}));
}

class RecordingListener : public LobbyListener {
 public:
  // The view is copied into a string, since it need not stay valid after the call.
  void lobby_changed(std::string_view json) override { told.emplace_back(json); }
  std::vector<std::string> told;
};

// The status line's numbers as the game printed them, read here apart from
// the lobby's own reader.
std::string fields_in_json(const std::string& status_line) {
  std::smatch match;
  static const std::regex status(R"(^Level: (\d+) +Gold: (\d+) +Hp: +(\d+)\( *(\d+)\))");
  if (!std::regex_search(status_line, match, status)) return "no status line: " + status_line;
  return "\"level\":" + match[1].str() + ",\"gold\":" + match[2].str() + ",\"hp\":" + match[3].str() +
         ",\"hp_max\":" + match[4].str();
}

class LobbyOnTheHubTest : public ::testing::Test {
 protected:
  // The program is set before the hub is made from the settings, which is why hub and lobby are
  // optionals filled in here. The lambda hands out the list as it is at that moment, so a test can
  // end a game by adding to it.
  LobbyOnTheHubTest() : settings(settings_in(folder.path())) {
    settings.grolt_program = seeded_game_script(folder.path());
    hub.emplace(io, settings);
    lobby.emplace(io, *hub, [this] { return ended; }, std::chrono::milliseconds(20));
  }

  // Attaches a page for NAME and runs the context until its game plays and shows a status line. It
  // uses EXPECT because ASSERT cannot be used in a function that returns a value, so after a
  // failure the page is still returned.
  std::shared_ptr<RecordingViewer> play(const std::string& name) {
    auto page = std::make_shared<RecordingViewer>();
    hub->attach_player(name, page, 80, 24, "here");
    EXPECT_TRUE(run_until(io, [&] { return page->got_state("playing") && shows_status_line(page->page); }));
    return page;
  }

  // The order of the members matters: the settings are built from the folder, the hub uses the
  // context, and the lobby refers to both hub and context. Destruction runs the other way round,
  // lobby first.
  TemporaryFolder folder;
  GameSettings settings;
  boost::asio::io_context io;
  std::optional<GameHub> hub;
  std::vector<EndedGameLine> ended;
  std::optional<Lobby> lobby;
};

TEST_F(LobbyOnTheHubTest, TheFieldsAreTheGamesStatusLineAndEveryChangeIsTold) {
  auto listener = std::make_shared<RecordingListener>();
  lobby->add(listener);
  // A listener is told the present state as soon as it is added, before the lobby is started. The
  // calls to back() further down rely on this list not being empty.
  ASSERT_EQ(listener->told, std::vector<std::string>{"{\"games\":[],\"ended\":[]}"});
  auto page = play("Ede");
  // A front page made before the lobby looks again keeps the news from none.
  EXPECT_NE(lobby->html().find("<a href=\"/watch/Ede\">Ede</a>"), std::string::npos);
  lobby->start();
  // The game may be drawing its status line still.
  std::string status_line;
  ASSERT_TRUE(run_until(io, [&] {
    // Rows count from 0, so 23 is the last of the 24, where the status line stands.
    status_line = hub->screen_row("Ede", 23);
    return !fields_in_json(status_line).starts_with("no status line");
  }));
  EXPECT_TRUE(run_until(io, [&] { return listener->told.back().find(fields_in_json(status_line)) != std::string::npos; }))
      << listener->told.back() << "\n" << status_line;
  EXPECT_NE(lobby->html().find("<a href=\"/watch/Ede\">Ede</a>"), std::string::npos);

  // The inventory covers the status line: the fields last read stay.
  hub->keys("Ede", page.get(), "i");
  ASSERT_TRUE(run_until(io, [&] { return !shows_status_line(page->page); })) << page->received;
  // Counted only after the inventory shows, so that the next telling is newer than the screen
  // without a status line and must still carry the old fields.
  std::size_t told = listener->told.size();
  ASSERT_TRUE(run_until(io, [&] { return listener->told.size() > told; })) << "the key's time is news";
  EXPECT_NE(listener->told.back().find(fields_in_json(status_line)), std::string::npos) << listener->told.back();

  auto watcher = std::make_shared<RecordingViewer>();
  hub->attach_watcher("Ede", watcher);
  ASSERT_TRUE(run_until(io, [&] { return listener->told.back().find("\"watchers\":1") != std::string::npos; }));
  told = listener->told.size();
  // Nothing changes for a while: nothing is told.
  run_until(io, [] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(listener->told.size(), told);

  // Added before the game quits, so that the telling of its end can already list it.
  ended.push_back({"Ede", 1798776000, "quit", 1, 0, "/players/Ede/games/1"});
  // The space closes the inventory, Q asks to quit and y confirms it.
  hub->keys("Ede", page.get(), " Qy");
  ASSERT_TRUE(run_until(io, [&] { return page->page.shows("[Press return to continue]"); })) << page->received;
  hub->keys("Ede", page.get(), "\r");
  ASSERT_TRUE(run_until(io, [&] {
    // With no game in the list no idle time is written, so the clock passed here does not affect
    // the comparison.
    return listener->told.back() ==
           lobby_json({}, {{"Ede", 1798776000, "quit", 1, 0, "/players/Ede/games/1"}}, std::chrono::steady_clock::now());
  })) << listener->told.back();
  lobby->remove(listener.get());
  EXPECT_EQ(lobby->listeners(), 0u);
}

// --- the real host ----------------------------------------------------------

std::string status_line_of(const PlayClient& page) {
  for (const std::string& row : page.rows())
    if (row.starts_with("Level: ")) return row;
  return "";
}

TEST(lobby_of_the_host, lists_a_game_live_and_on_the_front_page_and_then_its_ending) {
  ScratchFolder scratch;
  HostUnderTest host(scratch.path() / "data");
  ASSERT_TRUE(host.listening()) << host.log();
  WatchClient lobby(host.port(), "/lobby/socket", host.origin());
  ASSERT_EQ(lobby.upgrade_status(), 101);
  ASSERT_TRUE(lobby.wait_until([&] { return !lobby.messages().empty(); }));
  EXPECT_EQ(lobby.messages().front(), "{\"games\":[],\"ended\":[]}");

  std::string cookie = sign_up(host.port(), "Ann", "correct horse");
  PlayClient ann(host.port(), cookie, host.origin());
  ann.send_size(80, 24);
  ASSERT_TRUE(ann.wait_until([&] { return ann.screen_shows("Level: 1") && ann.screen_shows("@"); }));
  // "Level: 1" can be on the screen before the rest of the line is, so the fields are read only
  // once the whole line matches.
  ASSERT_TRUE(ann.wait_until([&] { return !fields_in_json(status_line_of(ann)).starts_with("no status line"); }));
  std::string fields = fields_in_json(status_line_of(ann));
  ASSERT_TRUE(lobby.wait_until([&] { return lobby.messages().back().find(fields) != std::string::npos; }))
      << lobby.messages().back() << "\n" << status_line_of(ann);
  EXPECT_NE(lobby.messages().back().find("{\"name\":\"Ann\",\"watch\":\"/watch/Ann\","), std::string::npos);

  // Without a session, and without JavaScript, the front page lists it too.
  HttpReply front = http_call(host.port(), {"GET", "/", {}, ""});
  ASSERT_EQ(front.status, 200);
  EXPECT_NE(front.body.find("<td><a href=\"/watch/Ann\">Ann</a></td><td>1</td>"), std::string::npos) << front.body;
  EXPECT_NE(front.body.find("<script src=\"/static/lobby.js\"></script>"), std::string::npos);
  // This policy lets scripts load from the host only and blocks inline ones, so the pages must
  // bring theirs by src.
  EXPECT_NE(front.header("content-security-policy").find("script-src 'self';"), std::string::npos);

  HttpReply watch_page = http_call(host.port(), {"GET", "/watch/Ann", {}, ""});
  ASSERT_EQ(watch_page.status, 200);
  EXPECT_NE(watch_page.body.find("<div id=\"terminal\" data-player=\"Ann\"></div>"), std::string::npos);
  EXPECT_NE(watch_page.body.find("<script src=\"/static/watch.js\"></script>"), std::string::npos);
  EXPECT_EQ(watch_page.body.find("<script>"), std::string::npos);
  // The name decodes to "A<b>", which must end in a 404 and not in a page that repeats it.
  EXPECT_EQ(http_call(host.port(), {"GET", "/watch/A%3Cb%3E", {}, ""}).status, 404);
  WatchClient foreign(host.port(), "/lobby/socket", "http://elsewhere.example");
  EXPECT_EQ(foreign.upgrade_status(), 403);

  ann.send_keys("Qy");
  ASSERT_TRUE(ann.wait_for_screen("[Press return to continue]"));
  ann.send_keys("\r");
  ASSERT_TRUE(ann.wait_for_message("state ended"));
  // One message must show both: the game gone from the first list and Ann at the head of the
  // second.
  ASSERT_TRUE(lobby.wait_until([&] {
    return lobby.messages().back().starts_with("{\"games\":[],\"ended\":[{\"player\":\"Ann\"");
  })) << lobby.messages().back();
  EXPECT_NE(lobby.messages().back().find("\"result\":\"quit\""), std::string::npos) << lobby.messages().back();
  // Fetched again, because the first reply was made while the game was still running.
  front = http_call(host.port(), {"GET", "/", {}, ""});
  EXPECT_NE(front.body.find("<td><a href=\"/players/Ann\">Ann</a></td>"), std::string::npos) << front.body;
}

}  // namespace
}  // namespace grolt_server::testing
