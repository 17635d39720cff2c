// The score board and the archive on the real host with real games: a
// finished game's page with its record and a recording that plays to the
// game's last screen, the score board and its JSON in the game's order,
// hiding, and every text from a game shown as text.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "screen_copy.h"
#include "support/asciicast_reader.h"
#include "support/host_under_test.h"
#include "support/http_client.h"
#include "support/play_client.h"
#include "support/score_file_writer.h"
#include "tool_run.h"

namespace grolt_server::testing {
namespace {

constexpr const char* password = "correct horse";

// Each test has a scratch folder of its own and starts its own host in it, so no account, game or
// score passes from one test to the next. The start is not in SetUp because a test may need
// options of its own.
class archive_host : public ::testing::Test {
 protected:
  // The key file must be on the disk before the host is built, since the options name it; the
  // stream is a temporary and closes at the end of its statement, which flushes the key. The host
  // gets the same test_file_key that the tests use to write a score file and to replay a
  // recording. A failed ASSERT leaves only this function, and the test body runs on.
  void start(std::vector<std::string> options = {}) {
    std::ofstream(scratch_.path() / "file-key") << test_file_key << "\n";
    options.insert(options.end(), {"--file-key-file", (scratch_.path() / "file-key").string()});
    host_ = std::make_unique<HostUnderTest>(data_, std::move(options));
    ASSERT_TRUE(host_->listening()) << host_->log();
  }
  // Without a cookie no Cookie header is sent at all, so the call stands for a visitor who is not
  // signed in. A redirect comes back as its own reply, so a test can check its status and
  // location.
  HttpReply get(const std::string& target, const std::string& cookie = "") {
    HttpCall call;
    call.target = target;
    if (!cookie.empty()) call.headers.push_back({"Cookie", cookie});
    return http_call(host_->port(), call);
  }
  HttpReply post(const std::string& target, const std::string& cookie, const std::string& origin) {
    HttpCall call;
    call.method = "POST";
    call.target = target;
    if (!cookie.empty()) call.headers.push_back({"Cookie", cookie});
    if (!origin.empty()) call.headers.push_back({"Origin", origin});
    call.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
    return http_call(host_->port(), call);
  }
  // Plays a new game of the account to its quit, through the page.
  void play_to_quit(const std::string& cookie) {
    PlayClient page(host_->port(), cookie, host_->origin());
    page.send_size(80, 24);
    // Both marks must be on the screen together before the first key goes out. From here on each
    // key waits for the text it answers, so a slow game does not get a key at the wrong prompt.
    ASSERT_TRUE(page.wait_until([&] { return page.screen_shows("Level: 1") && page.screen_shows("@"); }))
        << screen_of(page) << host_->log();
    page.send_keys("i");
    ASSERT_TRUE(page.wait_for_screen("--Press space to continue--")) << screen_of(page);
    // The save question names the save by its full path.
    page.send_keys(" S");
    ASSERT_TRUE(page.wait_for_screen("ave file (")) << screen_of(page);
    // Refusing the offered file brings up a question for another name, and the escape then drops
    // that, so the game goes on unsaved. What stays is the question itself, with the full path in
    // it, and the first test needs it to see that the path is hidden.
    page.send_keys("n");
    ASSERT_TRUE(page.wait_for_screen("ile name:")) << screen_of(page);
    page.send_keys("\x1b");
    // Q must wait until the question for the name is gone, or it could be taken as a letter of
    // that name.
    ASSERT_TRUE(page.wait_until([&] { return !page.screen_shows("ile name:"); })) << screen_of(page);
    page.send_keys("Q");
    ASSERT_TRUE(page.wait_for_screen("Really quit?")) << screen_of(page);
    page.send_keys("y");
    ASSERT_TRUE(page.wait_for_screen("[Press return to continue]")) << screen_of(page);
    page.send_keys("\r");
    ASSERT_TRUE(page.wait_for_close()) << screen_of(page);
    ASSERT_TRUE(page.got_message("state ended"));
  }
  // The address of the newest game on the player's archive page.
  std::string first_game_address(const std::string& name) {
    std::string page = get("/players/" + name).body;
    std::string start = "href=\"/players/" + name + "/games/";
    // The page lists the newest game first, so the first match is the one wanted. An empty result
    // means that no game is listed, and the hiding test relies on that.
    std::size_t at = page.find(start);
    if (at == std::string::npos) return "";
    std::size_t digits = at + start.size();
    std::size_t end = page.find_first_not_of("0123456789", digits);
    if (end == digits || end == std::string::npos) return "";
    // The text href=" is six characters long, so the start moves on by six and the length shrinks
    // by six. From href="/players/Ede/games/12" this returns /players/Ede/games/12, which can be
    // asked for as it stands.
    return page.substr(at + 6, end - at - 6);
  }
  // Folder entries come in no set order and the first .rec wins, so this suits a player with a
  // single recording. Folders inside, such as .casts, are not entered. With no recording the path
  // is empty.
  std::filesystem::path only_recording(const std::string& name) {
    for (const auto& entry : std::filesystem::directory_iterator(data_ / "players" / name))
      if (entry.path().extension() == ".rec") return entry.path();
    return {};
  }

  // The order of these three matters: data_ is made from scratch_, so scratch_ comes first, and
  // host_ comes last so that it is destroyed first, while the folder it works in is still there.
  ScratchFolder scratch_;
  std::filesystem::path data_ = scratch_.path() / "data";
  std::unique_ptr<HostUnderTest> host_;
};

// Two ways to the same last screen are compared: the cast the host serves, fed to a ScreenCopy,
// and the game's own replay of the recording with --screen. If the cast lost or changed output
// that matters to the last screen, a row differs.
TEST_F(archive_host, a_finished_game_shows_its_record_and_its_recording_plays_to_the_games_last_screen) {
  start();
  std::string cookie = sign_up(host_->port(), "Ede", password);
  ASSERT_FALSE(cookie.empty()) << host_->log();
  play_to_quit(cookie);

  HttpReply list = get("/players/ede");
  ASSERT_EQ(list.status, 200) << list.body;
  EXPECT_NE(list.body.find("<td>quit</td><td>1</td><td>0</td>"), std::string::npos) << list.body;
  std::string game = first_game_address("Ede");
  ASSERT_FALSE(game.empty()) << list.body;
  HttpReply latest = get("/players/Ede/games/latest");
  EXPECT_EQ(latest.status, 303);
  EXPECT_EQ(latest.header("location"), game);

  HttpReply page = get(game);
  ASSERT_EQ(page.status, 200) << page.body;
  EXPECT_NE(page.body.find("<pre class=\"record\">Grolt: the record of a game\n\nName: Ede\n"), std::string::npos)
      << page.body;
  EXPECT_NE(page.body.find("data-cast=\"" + game + ".cast\""), std::string::npos) << page.body;
  EXPECT_NE(page.header("content-security-policy").find("script-src 'self' 'wasm-unsafe-eval';"), std::string::npos);
  EXPECT_EQ(page.body.find(data_.string()), std::string::npos) << "no folder of the host";
  // The save question raised in play_to_quit is in the record, with the player's folder written as
  // ~. Finding it shows that the path was replaced, not that the messages were dropped.
  EXPECT_NE(page.body.find("ave file (~/grolt52.sav)?"), std::string::npos) << page.body;

  HttpReply cast_reply = get(game + ".cast");
  ASSERT_EQ(cast_reply.status, 200) << cast_reply.body << host_->log();
  EXPECT_EQ(cast_reply.header("content-type"), "application/x-asciicast");
  EXPECT_EQ(cast_reply.body.find(data_.string()), std::string::npos) << "no folder of the host";
  std::optional<Asciicast> cast = read_asciicast(cast_reply.body);
  ASSERT_TRUE(cast.has_value()) << cast_reply.body;
  ASSERT_EQ(cast->width, 80);
  ASSERT_EQ(cast->height, 24);
  ScreenCopy drawn(cast->width, cast->height);
  drawn.feed(cast->output);

  ToolPlan replay;
  replay.program = GROLT_BINARY;
  replay.arguments = {"--replay", only_recording("Ede").string(), "--screen"};
  replay.environment = {"LANG=C.UTF-8", std::string("GROLT_FILE_KEY=") + test_file_key};
  replay.working_folder = scratch_.path();
  ToolResult last_screen = run_tool(replay);
  ASSERT_TRUE(last_screen.succeeded()) << last_screen.reason;
  std::istringstream rows(last_screen.output);
  std::string row;
  for (int line = 0; line < cast->height; ++line) {
    ASSERT_TRUE(std::getline(rows, row)) << last_screen.output;
    while (!row.empty() && row.back() == ' ') row.pop_back();
    EXPECT_EQ(drawn.row_text(line), row) << "row " << line;
  }
  EXPECT_TRUE(drawn.shows("You quit with 0 gold pieces"));

  // The cast is made once and kept in the player's cache.
  EXPECT_EQ(get(game + ".cast").body, cast_reply.body);
  std::string id = game.substr(game.rfind('/') + 1);
  EXPECT_TRUE(std::filesystem::exists(data_ / "players/Ede/.casts" / ("game-" + id + ".cast")));
}

// A kept cast is sent from the disk as it is read, so a long game's cast is
// never held whole for a slow client; what reaches the page is the file,
// byte for byte, with the host's headers. A link in its place is not followed:
// the cast is made again.
TEST_F(archive_host, a_kept_cast_is_sent_whole_from_the_disk_and_a_link_in_its_place_is_not_followed) {
  start();
  std::string cookie = sign_up(host_->port(), "Ede", password);
  ASSERT_FALSE(cookie.empty()) << host_->log();
  play_to_quit(cookie);
  std::string game = first_game_address("Ede");
  ASSERT_FALSE(game.empty());
  ASSERT_EQ(get(game + ".cast").status, 200) << host_->log();
  std::filesystem::path kept = data_ / "players/Ede/.casts" / ("game-" + game.substr(game.rfind('/') + 1) + ".cast");
  ASSERT_TRUE(std::filesystem::exists(kept));

  // Larger than any buffer on the way, and not one repeated block.
  std::string large = "{\"version\": 2, \"width\": 80, \"height\": 24}\n";
  // 5u << 20 is 5,242,880 bytes. Every line carries its own number, from [0.5, "o", "step 0"] on,
  // so a block that is sent twice or out of place changes the body even where the length stays
  // right.
  for (int i = 0; large.size() < (5u << 20); ++i) large += "[" + std::to_string(i) + ".5, \"o\", \"step " + std::to_string(i) + "\"]\n";
  {
    std::ofstream out(kept, std::ios::binary | std::ios::trunc);
    out << large;
  }
  HttpReply reply = get(game + ".cast");
  ASSERT_EQ(reply.status, 200) << host_->log();
  EXPECT_EQ(reply.header("content-length"), std::to_string(large.size()));
  EXPECT_EQ(reply.header("content-type"), "application/x-asciicast");
  EXPECT_EQ(reply.header("x-content-type-options"), "nosniff");
  EXPECT_FALSE(reply.header("content-security-policy").empty());
  // EXPECT_TRUE on the comparison, and not EXPECT_EQ, keeps a failure from printing two bodies of
  // five megabytes.
  EXPECT_TRUE(reply.body == large) << "the body differs from the kept cast (" << reply.body.size() << " bytes)";

  std::filesystem::path elsewhere = scratch_.path() / "elsewhere.cast";
  std::filesystem::rename(kept, elsewhere);
  // The link leads to a file that can be read, so a host that followed it would answer 200 as
  // well. Only the body tells the two apart: the cast made again is that of the short game just
  // played.
  std::filesystem::create_symlink(elsewhere, kept);
  HttpReply remade = get(game + ".cast");
  EXPECT_EQ(remade.status, 200) << host_->log();
  EXPECT_TRUE(remade.body != large) << "the link was followed";
  EXPECT_FALSE(std::filesystem::is_symlink(kept)) << "the cast is made again in the link's place";
}

TEST_F(archive_host, the_score_board_and_its_json_list_a_death_and_a_quit_in_the_games_order) {
  start();
  ASSERT_FALSE(sign_up(host_->port(), "Ede", password).empty());
  // The killer 'B' shows as "a bat"; the quit has none, and its field is 0. The second name has no
  // account and holds markup, so one entry checks the missing link and the escaping at once.
  write_score_file(data_ / "scores/grolt52.scr", test_file_key,
                   {{"Ede", 150, ending_killed, 'B', 3}, {"<i>Stranger</i>", 12, ending_quit, 0, 1}});
  HttpReply board = get("/scores");
  ASSERT_EQ(board.status, 200) << board.body << host_->log();
  std::size_t death = board.body.find("<td><a href=\"/players/Ede\">Ede</a></td><td>150</td><td>killed on level 3 by a bat</td><td>3</td>");
  std::size_t quit = board.body.find("<td>&lt;i&gt;Stranger&lt;/i&gt;</td><td>12</td><td>quit on level 1</td><td>1</td>");
  ASSERT_NE(death, std::string::npos) << board.body;
  ASSERT_NE(quit, std::string::npos) << board.body;
  EXPECT_LT(death, quit);
  HttpReply json = get("/scores.json");
  ASSERT_EQ(json.status, 200);
  EXPECT_EQ(json.header("content-type"), "application/json");
  EXPECT_EQ(json.body,
            "{\"scores\":[{\"rank\":1,\"player\":\"Ede\",\"gold\":150,\"ending\":\"killed\",\"level\":3,"
            "\"result\":\"killed on level 3 by a bat\",\"archive\":\"/players/Ede\"},"
            "{\"rank\":2,\"player\":\"\\u003ci\\u003eStranger\\u003c/i\\u003e\",\"gold\":12,\"ending\":\"quit\","
            "\"level\":1,\"result\":\"quit on level 1\",\"archive\":null}]}\n");
}

TEST_F(archive_host, a_score_file_the_game_cannot_read_gives_a_short_answer_that_names_no_folder) {
  start();
  std::ofstream(data_ / "scores/grolt52.scr") << "damaged";
  HttpReply board = get("/scores");
  EXPECT_EQ(board.status, 503);
  EXPECT_NE(board.body.find("The score list cannot be read just now."), std::string::npos) << board.body;
  HttpReply json = get("/scores.json");
  EXPECT_EQ(json.status, 503);
  for (const HttpReply* reply : {&board, &json}) EXPECT_EQ(reply->body.find(data_.string()), std::string::npos);
  EXPECT_NE(host_->log().find("the score board: "), std::string::npos);
}

TEST_F(archive_host, only_the_signed_in_owner_from_the_hosts_own_page_may_hide_a_game_and_its_files_stay) {
  start();
  std::string ede = sign_up(host_->port(), "Ede", password);
  std::string bo = sign_up(host_->port(), "Bo", password);
  play_to_quit(ede);
  std::string game = first_game_address("Ede");
  ASSERT_FALSE(game.empty());
  EXPECT_NE(get("/players/Ede", ede).body.find("action=\"" + game + "/hide\""), std::string::npos);
  EXPECT_EQ(get("/players/Ede", bo).body.find("/hide\""), std::string::npos);
  // The four posts are each wrong in one way only: a foreign origin, no origin, another player,
  // nobody signed in. As the rest is right, each 403 can be put down to that one thing. The GET
  // after them is refused for its method.
  EXPECT_EQ(post(game + "/hide", ede, "http://elsewhere.example").status, 403);
  EXPECT_EQ(post(game + "/hide", ede, "").status, 403);
  EXPECT_EQ(post(game + "/hide", bo, host_->origin()).status, 403);
  EXPECT_EQ(post(game + "/hide", "", host_->origin()).status, 403);
  EXPECT_EQ(get(game + "/hide", ede).status, 405);
  EXPECT_EQ(get(game).status, 200) << "still there";
  HttpReply hidden = post(game + "/hide", ede, host_->origin());
  EXPECT_EQ(hidden.status, 303);
  EXPECT_EQ(hidden.header("location"), "/players/Ede");
  EXPECT_TRUE(first_game_address("Ede").empty());
  EXPECT_EQ(get(game).status, 404);
  EXPECT_EQ(get(game + ".cast").status, 404);
  EXPECT_EQ(post(game + "/hide", ede, host_->origin()).status, 404);
  EXPECT_FALSE(only_recording("Ede").empty());
}

TEST_F(archive_host, a_game_in_progress_is_not_in_the_archive_and_links_to_its_watch_page) {
  start();
  std::string cookie = sign_up(host_->port(), "Ede", password);
  PlayClient page(host_->port(), cookie, host_->origin());
  page.send_size(80, 24);
  ASSERT_TRUE(page.wait_for_screen("Level: 1")) << screen_of(page);
  HttpReply list = get("/players/Ede");
  EXPECT_NE(list.body.find("<a href=\"/watch/Ede\">watch the game</a>"), std::string::npos) << list.body;
  EXPECT_NE(list.body.find("No finished game yet."), std::string::npos) << list.body;
  // 1 is the number to expect for the first game in a new database, so this asks for the running
  // game itself and not for one that was never played.
  EXPECT_EQ(get("/players/Ede/games/1").status, 404);
  EXPECT_EQ(get("/players/Ede/games/1.cast").status, 404);
}

TEST_F(archive_host, record_text_from_a_game_shows_as_text_and_html_like_names_are_refused_at_sign_up) {
  // A game whose ending's record holds markup in its messages and cause.
  std::filesystem::path game = scratch_.path() / "markup-game";
  // A script takes the game's place. It leaves a record and a recording in the folder it is run
  // in, prints one line and ends without waiting for a key. The doubled backslashes leave \n in
  // the script, where printf turns it into a line break.
  std::ofstream(game) << "#!/bin/sh\n"
                         "printf 'Grolt: the record of a game\\n\\nName: Ede\\nEnded: killed by a <script>alert(1)</script>\\n"
                         "Depth: 2 (deepest 2)\\nGold: 7\\n\\nLast messages\\n<script>alert(2)</script>\\n' > 1-Ede.txt\n"
                         "echo 'grolt recording' > grolt-1-Ede.rec\n"
                         "printf 'the end\\r\\n'\n";
  std::filesystem::permissions(game, std::filesystem::perms::owner_all);
  start({"--grolt", game.string()});
  HttpReply refused = post_form(host_->port(), "/signup", {{"name", "<b>Ede</b>"}, {"password", password}}, "",
                                host_->origin());
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body.find("<b>"), std::string::npos) << refused.body;
  EXPECT_EQ(get("/players/%3Cb%3EEde%3C%2Fb%3E").status, 404);

  std::string cookie = sign_up(host_->port(), "Ede", password);
  PlayClient page(host_->port(), cookie, host_->origin());
  page.send_size(80, 24);
  ASSERT_TRUE(page.wait_for_close()) << screen_of(page) << host_->log();
  std::string address = first_game_address("Ede");
  ASSERT_FALSE(address.empty()) << get("/players/Ede").body;
  for (const std::string& target : {std::string("/players/Ede"), address}) {
    HttpReply reply = get(target);
    EXPECT_EQ(reply.body.find("<script>alert"), std::string::npos) << reply.body;
    EXPECT_NE(reply.body.find("killed by a &lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos) << reply.body;
  }
  EXPECT_NE(get(address).body.find("&lt;script&gt;alert(2)&lt;/script&gt;"), std::string::npos);
}

TEST_F(archive_host, the_archives_addresses_refuse_what_they_do_not_serve) {
  start();
  std::string cookie = sign_up(host_->port(), "Ede", password);
  // Among these are a second way to write a number (01), a word in place of one, a path that goes
  // on after the number, a file named straight from the player's folder, a game that does not
  // exist, and a slash written as %2F to climb out of the folder.
  const char* missing[] = {"/players/Nobody", "/players/Ede/games/01", "/players/Ede/games/x",
                           "/players/Ede/games/1/record", "/players/Ede/grolt52.sav", "/players/Ede/games/99999",
                           "/players/..%2Fscores", "/players/Ede/games/", "/vendor/asciinema-player.min.js"};
  for (const char* target : missing) EXPECT_EQ(get(target, cookie).status, 404) << target;
  // The cookie and the origin are right here, so the 405 is about the method alone.
  EXPECT_EQ(post("/scores", cookie, host_->origin()).status, 405);
  EXPECT_EQ(post("/players/Ede", cookie, host_->origin()).status, 405);
  EXPECT_EQ(get("/players/Ede").status, 200) << "the archive is public";
  EXPECT_EQ(get("/scores").status, 200) << "as is the score board";
}

}  // namespace
}  // namespace grolt_server::testing
