/*
 * Builds the HTML and JSON texts from rows and games that the caller has already fetched; nothing
 * here reads the database or a file. Each page function appends to one string from top to bottom
 * and returns early when there is nothing to list. Links go through player_address and
 * game_address, whose paths must stay in the form the site's path parser reads. Names, results and
 * records pass through escape_html on their way into markup, while numbers go in as they are.
 */
#include "archive_pages.h"

#include <ctime>

#include "http_text.h"
#include "json_text.h"

namespace grolt_server {
namespace {

std::string number_text(std::int64_t number) { return std::to_string(number); }

// Hiding is a form and not a link because the site takes it only as a POST; a link would send a
// GET and be refused.
std::string hide_form(const ArchivedGame& game) {
  return "<form method=\"post\" action=\"" + escape_html(game_address(game)) +
         "/hide\"><button type=\"submit\">Hide</button></form>";
}

std::string player_link(std::string_view account, std::string_view shown) {
  return "<a href=\"" + escape_html(player_address(account)) + "\">" + escape_html(shown) + "</a>";
}

}  // namespace

// gmtime_r fills the caller's own struct, so calls on several threads do not share a result. It
// gives null when the year does not fit, and the date then reads "?". Second 0 gives "1970-01-01
// 00:00 UTC", 20 characters, well within the buffer.
std::string date_text(std::int64_t unix_seconds) {
  std::time_t time = static_cast<std::time_t>(unix_seconds);
  std::tm parts{};
  if (::gmtime_r(&time, &parts) == nullptr) return "?";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
  return text;
}

// The name goes in without any encoding, so it must be one that needs none in a path. Callers that
// put the address into HTML escape it there.
std::string player_address(std::string_view name) { return "/players/" + std::string(name); }

// Game 12 of ann is at /players/ann/games/12; the hide form and the cast add their endings to
// this.
std::string game_address(const ArchivedGame& game) {
  return player_address(game.player) + "/games/" + number_text(game.id);
}

std::string scores_main(const ScoreListing& listing, const std::vector<ScoreRow>& rows) {
  std::string body = "<h1>Scores</h1>\n<p class=\"hint\">The best games of this host, as the game ranks them. "
                     "<a href=\"/scores.json\">As JSON</a>.</p>\n";
  // A list that could not be read and a list without games get different sentences, so a failure
  // never looks like an empty board.
  if (!listing.read) return body + "<p class=\"error\" role=\"alert\">The score list cannot be read just now.</p>\n";
  if (rows.empty()) return body + "<p>No game has made the list yet.</p>\n";
  body += "<table class=\"scores\">\n<thead><tr><th>Rank</th><th>Player</th><th>Gold</th><th>Result</th><th>Level</th>"
          "</tr></thead>\n<tbody>\n";
  for (const ScoreRow& row : rows) {
    const ScoreEntry& entry = row.entry;
    // The link goes to the account's own spelling but shows the name as the score list has it. An
    // entry without an account is plain text, since it has no page to lead to.
    body += "<tr><td>" + number_text(entry.rank) + "</td><td>" +
            (row.account.empty() ? escape_html(entry.name) : player_link(row.account, entry.name)) + "</td><td>" +
            number_text(entry.score) + "</td><td>" + escape_html(entry.result) + "</td><td>" + number_text(entry.level) +
            "</td></tr>\n";
  }
  return body + "</tbody>\n</table>\n";
}

// The text has the same rows as the table. "archive" is in every row, as the address of the
// player's page or as null, so a reader need not test whether the key exists.
std::string scores_json(const std::vector<ScoreRow>& rows) {
  JsonWriter json;
  json.begin_object().key("scores").begin_array();
  for (const ScoreRow& row : rows) {
    const ScoreEntry& entry = row.entry;
    json.begin_object();
    json.key("rank").value(entry.rank).key("player").value(entry.name).key("gold").value(entry.score);
    json.key("ending").value(entry.ending).key("level").value(entry.level).key("result").value(entry.result);
    json.key("archive");
    if (row.account.empty())
      json.null();
    else
      json.value(player_address(row.account));
    json.end_object();
  }
  json.end_array().end_object();
  return json.text() + "\n";
}

std::string scores_unread_json() {
  JsonWriter json;
  json.begin_object().key("error").value("the score list cannot be read just now").end_object();
  return json.text() + "\n";
}

// The caller decides who the owner is; here the flag only adds the buttons and the hint, and the
// site checks the player again when a form arrives.
std::string player_main(std::string_view name, const std::vector<ArchivedGame>& games, bool playing, bool owner) {
  std::string shown = escape_html(name);
  std::string body = "<h1>" + shown + "'s games</h1>\n";
  if (playing)
    body += "<p>" + shown + " is playing now: <a href=\"/watch/" + shown + "\">watch the game</a>.</p>\n";
  if (games.empty()) return body + "<p>No finished game yet.</p>\n";
  body += "<table class=\"games\">\n<thead><tr><th>Date</th><th>Result</th><th>Level</th><th>Gold</th>";
  // The empty heading stands over the column of buttons. It depends on the same flag as the cell
  // in each row, so that headings and cells stay equal in number.
  body += owner ? "<th></th></tr></thead>\n<tbody>\n" : "</tr></thead>\n<tbody>\n";
  for (const ArchivedGame& game : games) {
    body += "<tr><td><a href=\"" + escape_html(game_address(game)) + "\">" + escape_html(date_text(game.ended)) +
            "</a></td><td>" + escape_html(game.facts.result) + "</td><td>" + number_text(game.facts.level) +
            "</td><td>" + number_text(game.facts.gold) + "</td>";
    if (owner) body += "<td>" + hide_form(game) + "</td>";
    body += "</tr>\n";
  }
  body += "</tbody>\n</table>\n";
  if (owner) body += "<p class=\"hint\">A hidden game leaves the archive; its files stay in your folder.</p>\n";
  return body;
}

std::string game_main(const ArchivedGame& game, std::string_view record_text, bool owner) {
  // Escaped once here, because it goes into two attributes below, data-cast and href.
  std::string cast = escape_html(game_address(game) + ".cast");
  std::string body = "<h1>" + escape_html(game.player) + "'s game of " + escape_html(date_text(game.ended)) + "</h1>\n";
  body += "<p class=\"hint\">" + escape_html(game.facts.result) + ", on level " + number_text(game.facts.level) +
          ", with " + number_text(game.facts.gold) + " gold.</p>\n";
  if (!game.recording.empty()) {
    body += "<div id=\"cast\" data-cast=\"" + cast + "\"></div>\n";
    body += "<noscript><p>The recording plays in the page with JavaScript; without it, <a href=\"" + cast +
            "\">download it</a> for a terminal's asciicast player.</p></noscript>\n";
  } else {
    body += "<p>This game left no recording.</p>\n";
  }
  body += "<h2>The record</h2>\n<pre class=\"record\">" + escape_html(record_text) + "</pre>\n";
  body += "<p>" + player_link(game.player, game.player) + ": every finished game.</p>\n";
  if (owner) body += hide_form(game) + "\n";
  // The tags come after the "cast" element, so it is already in the page when the scripts run, and
  // the player's script comes before the one that follows it. A game without a recording loads
  // none of them.
  if (!game.recording.empty())
    body += "<link rel=\"stylesheet\" href=\"/vendor/asciinema-player.css\">"
            "<script src=\"/vendor/asciinema-player.js\"></script><script src=\"/static/archive.js\"></script>\n";
  return body;
}

}  // namespace grolt_server
