// The archive: a finished game's files found in the player's folder when it
// ends, the ending's record read, the list newest first without hidden,
// saved or running games, the games table's new columns added to an old
// database, casts made once and kept, and every game's text escaped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "archive.h"
#include "archive_pages.h"
#include "cast_maker.h"
#include "database.h"
#include "games_table.h"
#include "support/game_test_support.h"
#include "support/host_under_test.h"

namespace grolt_server {
namespace {

using testing::TemporaryFolder;

// The last message is written like a line of the head, "name: value", to show that reading stops
// before it. Level and Depth differ as well, 2 and 3, so a test can tell which of them was taken.
constexpr const char* death_record =
    "Grolt: the record of a game\n\n"
    "Name: Ede\nDungeon: 4242\nEnded: killed by a bat\nDepth: 3 (deepest 4)\nGold: 135\nScore: 135\n"
    "Level: 2 (experience 13)\nHit points: 0 (of 14)\nStrength: 16 (of 16)\nArmour class: 6\n"
    "\nPack\na) some food\n\nLast messages\nthe bat bites you: key: value\n";

void write_file(const std::filesystem::path& file, const std::string& text, std::int64_t modified) {
  std::ofstream(file) << text;
  // The stream above is a temporary and is closed by now; a later write would set the file's time
  // afresh. The two entries are the access and the modification time, in whole seconds.
  timespec times[2] = {{modified, 0}, {modified, 0}};
  ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

TEST(archive_record, the_head_of_a_record_gives_the_ending_the_level_and_the_gold) {
  std::map<std::string, std::string> head = record_head(death_record);
  EXPECT_EQ(head.at("Name"), "Ede");
  EXPECT_EQ(head.at("Hit points"), "0 (of 14)");
  EXPECT_EQ(head.count("the bat bites you"), 0u) << "only the head is read";
  std::optional<RecordFacts> facts = record_facts(death_record);
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->result, "killed by a bat");
  // The level is the number at the start of Depth: "3 (deepest 4)" gives 3, neither the deepest
  // nor the 2 of the Level line.
  EXPECT_EQ(facts->level, 3);
  EXPECT_EQ(facts->gold, 135);
}

TEST(archive_record, a_record_without_its_facts_gives_none) {
  // In order: no text at all, no Ended line, a depth that is not a number, Gold after an empty
  // line and so outside the head, and an ending with nothing in it.
  const char* cases[] = {
      "",
      "Grolt: the record of a game\n\nName: Ede\nDepth: 3 (deepest 4)\nGold: 135\n",
      "Grolt: the record of a game\n\nName: Ede\nEnded: quit\nDepth: deep\nGold: 135\n",
      "Grolt: the record of a game\n\nName: Ede\nEnded: quit\nDepth: 1 (deepest 1)\n\nGold: 135\n",
      "Grolt: the record of a game\n\nName: Ede\nEnded: \nDepth: 1 (deepest 1)\nGold: 1\n",
  };
  for (const char* text : cases) EXPECT_FALSE(record_facts(text).has_value()) << text;
}

TEST(archive_record, no_folder_of_the_host_is_shown) {
  // The player's folder has to be replaced before the folder above it. If /d went first,
  // /d/players/Ede would already have become (the host's folder)/players/Ede, and ~ would no
  // longer fit.
  EXPECT_EQ(without_host_folders("Save file (/d/players/Ede/grolt52.sav)? /d/scores/grolt52.scr /d/players/Ede",
                                 "/d/players/Ede"),
            "Save file (~/grolt52.sav)? (the host's folder)/scores/grolt52.scr ~");
  EXPECT_EQ(without_host_folders("no folder here", "/d/players/Ede"), "no folder here");
}

class archive_store : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(player_folder_); }

  // A game of Ede's from start to its end, with the files it leaves.
  std::int64_t play_game(std::string_view how, std::int64_t started, const std::string& record_text) {
    // GamesTable reads now_ through its clock, so setting it puts the start at a chosen second.
    // The recording is dated 60 seconds later, the record 61 and the end 62, so both files fall
    // inside the game. An empty record_text stands for a game that left no record.
    now_ = started;
    games_.record("Ede", "started");
    std::string stamp = std::to_string(started);
    write_file(player_folder_ / ("grolt-" + stamp + "-Ede.rec"), "recording\n", started + 60);
    if (!record_text.empty()) write_file(player_folder_ / (stamp + "-Ede.txt"), record_text, started + 61);
    now_ = started + 62;
    // The files are noted while the game still counts as running, and only then is its end
    // recorded. A saved game skips this step, though it leaves a recording too.
    if (how == "ended") archive_.note_ending_files("Ede");
    games_.record("Ede", how);
    return games_.games_of("Ede").back().id;
  }

  // Members are made in this order, and the later ones need the earlier: the paths come from
  // folder_, and games_ and archive_ share db_. The clock given to games_ holds this and not a
  // copy of the time, so a change of now_ counts from the next call.
  TemporaryFolder folder_;
  std::filesystem::path players_ = folder_.path() / "players";
  std::filesystem::path player_folder_ = players_ / "Ede";
  std::int64_t now_ = 1'800'000'000;
  Database db_{folder_.path() / "grolt.db"};
  GamesTable games_{db_, [this] { return now_; }};
  Archive archive_{db_, players_};
};

TEST_F(archive_store, an_ended_game_keeps_the_newest_recording_and_record_written_since_it_started) {
  // Files of an earlier game, and a newer one of another kind.
  write_file(player_folder_ / "grolt-1-Ede.rec", "old", now_ - 500);
  write_file(player_folder_ / "1-Ede.txt", death_record, now_ - 400);
  write_file(player_folder_ / "grolt52.cfg", "options", now_ + 200);
  // The old recording and record are dated 500 and 400 seconds before the start, and the options
  // file is newer than everything else. So neither the kind of a file nor its time is enough alone
  // to choose it.
  std::int64_t id = play_game("ended", now_, death_record);
  std::vector<ArchivedGame> finished = archive_.finished_games("Ede");
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].id, id);
  EXPECT_EQ(finished[0].recording, "grolt-1800000000-Ede.rec");
  EXPECT_EQ(finished[0].record, "1800000000-Ede.txt");
  EXPECT_EQ(finished[0].ended, 1'800'000'062);
  EXPECT_EQ(finished[0].facts.result, "killed by a bat");
  EXPECT_EQ(finished[0].facts.level, 3);
  EXPECT_EQ(finished[0].facts.gold, 135);
  EXPECT_EQ(archive_.record_text(finished[0]), death_record);
}

TEST_F(archive_store, a_record_shows_the_players_folder_as_home) {
  std::string record = std::string(death_record) + "Save file (" + player_folder_.string() + "/grolt52.sav)? \n";
  std::int64_t id = play_game("ended", now_, record);
  std::optional<std::string> shown = archive_.record_text(*archive_.finished_game("Ede", id));
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->find(folder_.path().string()), std::string::npos) << *shown;
  EXPECT_NE(shown->find("Save file (~/grolt52.sav)? "), std::string::npos) << *shown;
}

TEST_F(archive_store, only_finished_games_with_a_record_are_listed_newest_first) {
  std::string quit = "Grolt: the record of a game\n\nName: Ede\nEnded: quit\nDepth: 1 (deepest 1)\nGold: 0\n";
  std::int64_t first = play_game("ended", 1'800'000'000, death_record);
  play_game("saved", 1'800'001'000, "");
  // The first game's record is still in the folder, dated 1,800,000,061, but this game starts at
  // 1,800,002,000, so that record may not be taken for its own. Without one the game stays out of
  // the list.
  play_game("ended", 1'800'002'000, "");  // a game that wrote no record
  std::int64_t last = play_game("ended", 1'800'003'000, quit);
  std::vector<ArchivedGame> finished = archive_.finished_games("Ede");
  ASSERT_EQ(finished.size(), 2u);
  EXPECT_EQ(finished[0].id, last);
  EXPECT_EQ(finished[0].facts.result, "quit");
  EXPECT_EQ(finished[1].id, first);
  EXPECT_EQ(archive_.recent_endings(1).size(), 1u);
  EXPECT_EQ(archive_.recent_endings(1)[0].id, last);
  EXPECT_FALSE(archive_.is_playing("Ede"));
  games_.record("Ede", "started");
  EXPECT_TRUE(archive_.is_playing("Ede"));
  EXPECT_EQ(archive_.finished_games("Ede").size(), 2u);
}

TEST_F(archive_store, a_hidden_game_leaves_the_archive_and_its_files_stay) {
  std::int64_t id = play_game("ended", now_, death_record);
  // The number is right and only the name is wrong, so a game has to be matched by both together.
  EXPECT_FALSE(archive_.hide("Bo", id)) << "another player's game";
  EXPECT_FALSE(archive_.hide("Ede", id + 1));
  ASSERT_TRUE(archive_.hide("Ede", id));
  EXPECT_FALSE(archive_.hide("Ede", id)) << "hidden already";
  EXPECT_TRUE(archive_.finished_games("Ede").empty());
  EXPECT_FALSE(archive_.finished_game("Ede", id).has_value());
  EXPECT_TRUE(archive_.recent_endings(20).empty());
  EXPECT_TRUE(std::filesystem::exists(player_folder_ / "1800000000-Ede.txt"));
  EXPECT_TRUE(std::filesystem::exists(player_folder_ / "grolt-1800000000-Ede.rec"));
}

TEST_F(archive_store, a_record_that_became_a_link_is_not_followed) {
  std::int64_t id = play_game("ended", now_, death_record);
  std::filesystem::path record = player_folder_ / "1800000000-Ede.txt";
  std::filesystem::remove(record);
  write_file(folder_.path() / "secret", "the host's secret", now_);
  std::filesystem::create_symlink(folder_.path() / "secret", record);
  // The game is still found, and only its text is withheld. The link leads to a file that can be
  // read, so the absent text means that the link was not followed.
  std::optional<ArchivedGame> game = archive_.finished_game("Ede", id);
  ASSERT_TRUE(game.has_value());
  EXPECT_FALSE(archive_.record_text(*game).has_value());
}

TEST(archive_schema, a_database_from_before_the_archive_gets_its_columns_and_keeps_its_games) {
  TemporaryFolder folder;
  std::filesystem::path file = folder.path() / "grolt.db";
  {
    Database db(file);
    GamesTable games(db, [] { return std::int64_t{1'800'000'000}; });
    games.record("Ede", "started");
    games.record("Ede", "saved");
  }
  // The first opening with an archive has to bring in the columns that are lacking, the second has
  // to find them there and leave them alone. The row must come through both, not hidden and with
  // no recording.
  for (int opening = 0; opening < 2; ++opening) {
    Database db(file);
    Archive archive(db, folder.path() / "players");
    GamesTable games(db, unix_seconds_now);
    std::vector<GameRow> rows = games.games_of("Ede");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].how, "saved");
    Statement hidden = db.prepare("SELECT hidden, recording FROM games");
    ASSERT_TRUE(hidden.step());
    EXPECT_EQ(hidden.number(0), 0);
    EXPECT_TRUE(hidden.is_null(1));
  }
}

class cast_making : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(player_folder_);
    std::ofstream(player_folder_ / "grolt-1-Ede.rec") << "recording\n";
  }
  std::filesystem::path fake_game(const std::string& before_writing) {
    return testing::write_script(folder_.path(), "echo \"$@\" >> " + (folder_.path() / "runs").string() + "; " +
                                                     before_writing + "; printf '{\"version\": 2}\\n[0.5, \"o\", \"\\\\u001b[?1049hX\"]\\n' > \"$4\"");
  }

  TemporaryFolder folder_;
  GameSettings settings_ = testing::settings_in(folder_.path());
  std::filesystem::path player_folder_ = folder_.path() / "players" / "Ede";
};

TEST_F(cast_making, a_cast_is_made_by_the_game_in_the_players_cache_once_and_kept) {
  settings_.grolt_program = fake_game("true");
  CastMaker casts(settings_);
  CastResult made = casts.cast_of("Ede", 7, "grolt-1-Ede.rec");
  ASSERT_TRUE(made.file.has_value()) << made.reason;
  EXPECT_EQ(*made.file, player_folder_ / ".casts" / "game-7.cast");
  std::ifstream in(*made.file);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "{\"version\": 2}");
  std::getline(in, line);
  EXPECT_EQ(line, "[0.5, \"o\", \"X\"]") << "kept without the switch of screen";
  std::ifstream runs(folder_.path() / "runs");
  std::getline(runs, line);
  // The names are relative, so the game is run in the player's folder. It writes to a .part file,
  // and the finished cast stands under .cast, so a cast half written is not taken for a kept one.
  EXPECT_EQ(line, "--replay grolt-1-Ede.rec --asciicast .casts/game-7.part");
  EXPECT_EQ(casts.cast_of("Ede", 7, "grolt-1-Ede.rec").file, made.file);
  EXPECT_EQ(casts.runs(), 1);
  EXPECT_EQ(std::filesystem::status(player_folder_ / ".casts").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

TEST_F(cast_making, the_kept_cast_shows_no_folder_of_the_host) {
  // The %s is filled from HOME, so this also shows that the game is run with the player's folder
  // as its home: that folder is the one that becomes ~.
  settings_.grolt_program = testing::write_script(
      folder_.path(), "printf '{\"version\": 2}\\n[0.5, \"o\", \"Save file (%s/grolt52.sav)? \"]\\n' \"$HOME\" > \"$4\"");
  CastResult made = CastMaker(settings_).cast_of("Ede", 7, "grolt-1-Ede.rec");
  ASSERT_TRUE(made.file.has_value()) << made.reason;
  std::optional<std::string> cast = read_cast_file(*made.file);
  ASSERT_TRUE(cast.has_value());
  EXPECT_EQ(*cast, "{\"version\": 2}\n[0.5, \"o\", \"Save file (~/grolt52.sav)? \"]\n");
}

TEST_F(cast_making, requests_at_once_for_one_cast_make_it_once) {
  std::filesystem::path go = folder_.path() / "go";
  // The script holds the first run open until the file go appears, so the second request comes
  // while the cast is still being made.
  settings_.grolt_program = fake_game("while [ ! -e " + go.string() + " ]; do sleep 0.01; done");
  CastMaker casts(settings_);
  CastResult first, second;
  std::thread one([&] { first = casts.cast_of("Ede", 7, "grolt-1-Ede.rec"); });
  ASSERT_TRUE(testing::wait_for([&] { return casts.runs() == 1; }));
  std::thread other([&] { second = casts.cast_of("Ede", 7, "grolt-1-Ede.rec"); });
  // A second game, if one started, would show here at once.
  EXPECT_FALSE(testing::wait_for([&] { return casts.runs() > 1; }, std::chrono::milliseconds(500)));
  std::ofstream(go) << "go";
  // Both results are written by the threads, so they may be read only after both joins.
  one.join();
  other.join();
  ASSERT_TRUE(first.file.has_value()) << first.reason;
  EXPECT_EQ(second.file, first.file);
  EXPECT_EQ(casts.runs(), 1);
}

TEST_F(cast_making, a_recording_the_game_refuses_gives_no_cast_and_leaves_no_part) {
  // The script writes part of a cast before it fails, so there is something to clear away, and its
  // message on the error stream has to come through in the reason.
  settings_.grolt_program = testing::write_script(
      folder_.path(), "echo partial > \"$4\"; echo 'grolt: grolt-1-Ede.rec: key 3: the recording is damaged' >&2; exit 1");
  CastMaker casts(settings_);
  CastResult made = casts.cast_of("Ede", 7, "grolt-1-Ede.rec");
  EXPECT_FALSE(made.file.has_value());
  EXPECT_NE(made.reason.find("the recording is damaged"), std::string::npos) << made.reason;
  EXPECT_FALSE(std::filesystem::exists(player_folder_ / ".casts" / "game-7.part"));
  EXPECT_FALSE(std::filesystem::exists(player_folder_ / ".casts" / "game-7.cast"));
}

TEST_F(cast_making, names_that_could_lead_out_of_the_players_folder_are_refused_before_any_game_runs) {
  settings_.grolt_program = fake_game("true");
  CastMaker casts(settings_);
  // The cases are a way up to another player, the wrong ending, a folder in the name, a player
  // that leads out, no player, and a recording without a number.
  const std::pair<const char*, const char*> cases[] = {
      {"Ede", "../grolt-1-Bo.rec"}, {"Ede", "grolt-1-Ede.sav"}, {"Ede", ".casts/grolt-1.rec"},
      {"../Bo", "grolt-1-Ede.rec"}, {"", "grolt-1-Ede.rec"},     {"Ede", "grolt-.rec"},
  };
  for (const auto& [player, recording] : cases)
    EXPECT_FALSE(casts.cast_of(player, 7, recording).file.has_value()) << player << " " << recording;
  EXPECT_EQ(casts.runs(), 0);
}

TEST(cast_text, the_switches_of_screen_are_left_out_so_the_cast_ends_on_the_games_last_screen) {
  const std::pair<std::string, std::string> cases[] = {
      {R"([0.0, "o", "\u001b[?1049h\u001b[H\u001b[2J"])", R"([0.0, "o", "\u001b[H\u001b[2J"])"},
      {R"([2.5, "o", "\u001b[24;1H\u001b[?1049l\r\u001b[?1l\u001b>"])", R"([2.5, "o", "\u001b[24;1H\r\u001b[?1l\u001b>"])"},
      {R"("\u001b[?1049l\u001b[?1049h")", R"("")"},
      // A backslash the game printed, then the letters: text, not an escape.
      {R"("\\u001b[?1049l")", R"("\\u001b[?1049l")"},
      {R"("\\\u001b[?1049l")", R"("\\")"},
      {R"("\u001b[?1049x\u001b[?104")", R"("\u001b[?1049x\u001b[?104")"},
  };
  for (const auto& [cast, kept] : cases) EXPECT_EQ(without_screen_switches(cast), kept) << cast;
}

TEST(archive_pages, every_text_from_a_game_is_escaped) {
  ArchivedGame game;
  game.id = 3;
  game.player = "Ede";
  game.ended = 1'800'000'000;
  game.recording = "grolt-1-Ede.rec";
  game.facts = {"killed by a <script>alert(1)</script>", 3, 10};
  std::string record = "Name: Ede\nLast messages\n<script>alert('record')</script> & \"quotes\"\n";
  std::vector<std::string> pages = {
      player_main("Ede", {game}, false, true),
      game_main(game, record, true),
  };
  // The fields are set apart by tabs: rank, gold, name, ending, level and result. The name and the
  // result both hold markup, as either could bring it onto the page.
  ScoreListing listing = parse_score_lines("1\t10\t<img src=x onerror=alert(1)>\tkilled\t3\tkilled on level 3 by a <b>\n");
  pages.push_back(scores_main(listing, {{listing.entries.at(0), ""}}));
  for (const std::string& page : pages) {
    EXPECT_EQ(page.find("<script>alert"), std::string::npos) << page;
    EXPECT_EQ(page.find("<img"), std::string::npos) << page;
    EXPECT_EQ(page.find("<b>"), std::string::npos) << page;
  }
  EXPECT_NE(pages[1].find("&lt;script&gt;alert(&#39;record&#39;)&lt;/script&gt; &amp; &quot;quotes&quot;"),
            std::string::npos)
      << pages[1];
  std::string json = scores_json({{listing.entries.at(0), ""}});
  EXPECT_EQ(json.find('<'), std::string::npos) << json;
}

TEST(archive_pages, the_score_board_links_only_the_hosts_accounts_and_names_no_folder) {
  ScoreListing listing = parse_score_lines("1\t150\tede\tkilled\t3\tkilled on level 3 by a bat\n2\t12\tStranger\tquit\t1\tquit on level 1\n");
  // The second part of a row is the account's name. The score says ede and the account is Ede, so
  // the link uses Ede and the text keeps ede; a row without an account gets no link, and null in
  // the JSON.
  std::vector<ScoreRow> rows = {{listing.entries.at(0), "Ede"}, {listing.entries.at(1), ""}};
  std::string page = scores_main(listing, rows);
  EXPECT_NE(page.find("<a href=\"/players/Ede\">ede</a>"), std::string::npos) << page;
  EXPECT_EQ(page.find("/players/Stranger"), std::string::npos) << page;
  EXPECT_EQ(scores_json(rows),
            "{\"scores\":[{\"rank\":1,\"player\":\"ede\",\"gold\":150,\"ending\":\"killed\",\"level\":3,"
            "\"result\":\"killed on level 3 by a bat\",\"archive\":\"/players/Ede\"},"
            "{\"rank\":2,\"player\":\"Stranger\",\"gold\":12,\"ending\":\"quit\",\"level\":1,"
            "\"result\":\"quit on level 1\",\"archive\":null}]}\n");
  ScoreListing unread;
  unread.reason = "the score file /secret/folder/grolt52.scr is damaged";
  EXPECT_EQ(scores_main(unread, {}).find("/secret"), std::string::npos);
}

TEST(archive_pages, only_the_owner_gets_the_hide_buttons_and_a_running_game_links_to_its_watch_page) {
  ArchivedGame game;
  game.id = 3;
  game.player = "Ede";
  game.record = "1-Ede.txt";
  game.facts = {"quit", 1, 0};
  // The last two arguments are whether a game is running and whether the visitor is the owner. The
  // calls start with both and take away one at a time, so each part of the page is tied to its own
  // argument.
  EXPECT_NE(player_main("Ede", {game}, true, true).find("action=\"/players/Ede/games/3/hide\""), std::string::npos);
  EXPECT_EQ(player_main("Ede", {game}, true, false).find("/hide"), std::string::npos);
  EXPECT_NE(player_main("Ede", {game}, true, false).find("href=\"/watch/Ede\""), std::string::npos);
  EXPECT_EQ(player_main("Ede", {game}, false, false).find("/watch/"), std::string::npos);
  EXPECT_EQ(game_main(game, "", false).find("/hide"), std::string::npos);
  // The recording was not set above, so this is a game that has a record but nothing to play.
  EXPECT_EQ(game_main(game, "", false).find("asciinema"), std::string::npos) << "no recording, no player";
}

}  // namespace
}  // namespace grolt_server
