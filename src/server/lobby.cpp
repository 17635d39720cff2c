/*
 * Keeps the lists of running and ended games and renders them as JSON and as HTML. refresh
 * rebuilds the lists from the hub; the timer loop in look_again calls it every interval and passes
 * the JSON to the listeners if the lists differ from those last told. Requests for a page or for
 * JSON, and new listeners, refresh the same lists in between. Nothing here takes a lock, so calls
 * on one Lobby must not overlap on several threads.
 */
#include "lobby.h"

#include <ctime>

#include "http_text.h"
#include "json_text.h"

namespace grolt_server {
namespace {

// A game hidden from the archive drops out of the ended list at the
// latest after this many looks.
constexpr int looks_between_ended_reads = 30;

std::int64_t seconds_since(std::chrono::steady_clock::time_point then, std::chrono::steady_clock::time_point now) {
  // Part seconds are cut off, so 1999 ms counts as 1, and a THEN later than NOW gives 0 instead of
  // a negative time.
  return std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(now - then).count());
}

std::string watch_link(std::string_view name) { return "/watch/" + std::string(name); }
std::string archive_link(std::string_view name) { return "/players/" + std::string(name); }

// Escapes TEXT itself, so callers pass plain text; text escaped beforehand would be escaped twice.
std::string cell(std::string_view text) { return "<td>" + escape_html(text) + "</td>"; }

std::string link_cell(std::string_view href, std::string_view text) {
  return "<td><a href=\"" + escape_html(href) + "\">" + escape_html(text) + "</a></td>";
}

std::string hit_points_text(const StatusFields& fields) {
  return std::to_string(fields.hit_points) + "(" + std::to_string(fields.max_hit_points) + ")";
}

}  // namespace

std::string time_since_text(std::chrono::seconds since) {
  // Smaller units are dropped, not rounded: 119 s gives "1 min", 3600 s gives "1 h", and 7500 s is
  // 125 minutes, so "2 h 5 min". Negative times count as 0.
  std::int64_t seconds = std::max<std::int64_t>(0, since.count());
  if (seconds < 60) return std::to_string(seconds) + " s";
  std::int64_t minutes = seconds / 60;
  if (minutes < 60) return std::to_string(minutes) + " min";
  std::string text = std::to_string(minutes / 60) + " h";
  if (minutes % 60 != 0) text += " " + std::to_string(minutes % 60) + " min";
  return text;
}

std::string utc_time_text(std::int64_t unix_seconds) {
  std::time_t time = static_cast<std::time_t>(unix_seconds);
  std::tm parts{};
  // Fails when the year does not fit the tm fields; callers then show an empty text.
  if (!::gmtime_r(&time, &parts)) return "";
  char text[32];
  // strftime returns 0 and leaves the buffer unspecified if the text does not fit, so the string
  // is built from the length and not from a terminator.
  std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
  return std::string(text, length);
}

std::vector<EndedGameLine> ended_game_lines(const std::vector<ArchivedGame>& games) {
  std::vector<EndedGameLine> lines;
  for (const ArchivedGame& game : games) {
    lines.push_back({game.player, game.ended, game.facts.result, game.facts.level, game.facts.gold,
                     archive_link(game.player) + "/games/" + std::to_string(game.id)});
  }
  return lines;
}

std::string lobby_json(const std::vector<LobbyGame>& games, const std::vector<EndedGameLine>& ended,
                       std::chrono::steady_clock::time_point now) {
  JsonWriter json;
  json.begin_object().key("games").begin_array();
  for (const LobbyGame& game : games) {
    json.begin_object().key("name").value(game.name).key("watch").value(watch_link(game.name));
    if (game.fields) {
      json.key("level").value(game.fields->level).key("gold").value(game.fields->gold);
      json.key("hp").value(game.fields->hit_points).key("hp_max").value(game.fields->max_hit_points);
    } else {
      // A game whose status was never read still has all its keys, with null for the unknown
      // values.
      json.key("level").null().key("gold").null().key("hp").null().key("hp_max").null();
    }
    json.key("idle_seconds").value(seconds_since(game.last_key, now));
    // The cast is needed: an unsigned size converts equally well to several overloads of value,
    // and the call would be ambiguous.
    json.key("watchers").value(static_cast<std::int64_t>(game.watchers));
    json.end_object();
  }
  json.end_array().key("ended").begin_array();
  for (const EndedGameLine& game : ended) {
    json.begin_object().key("player").value(game.player).key("archive").value(archive_link(game.player));
    json.key("ended").value(game.ended_unix).key("ended_text").value(utc_time_text(game.ended_unix));
    json.key("result").value(game.result).key("level").value(game.level).key("gold").value(game.gold);
    json.key("link").value(game.link);
    json.end_object();
  }
  json.end_array().end_object();
  return json.text();
}

std::string lobby_html(const std::vector<LobbyGame>& games, const std::vector<EndedGameLine>& ended,
                       std::chrono::steady_clock::time_point now) {
  std::string html = "<section id=\"lobby\">\n<h2>Games in progress</h2>\n";
  html += "<table id=\"games\"><thead><tr><th>Player</th><th>Level</th><th>Gold</th><th>Hit points</th>"
          "<th>Last key</th><th>Watchers</th></tr></thead>\n<tbody>\n";
  for (const LobbyGame& game : games) {
    html += "<tr data-watch=\"" + escape_html(watch_link(game.name)) + "\">";
    html += link_cell(watch_link(game.name), game.name);
    // Without fields, three empty cells keep the later columns under their headings.
    html += game.fields ? cell(std::to_string(game.fields->level)) + cell(std::to_string(game.fields->gold)) +
                              cell(hit_points_text(*game.fields))
                        : cell("") + cell("") + cell("");
    html += cell(time_since_text(std::chrono::seconds(seconds_since(game.last_key, now))) + " ago");
    html += cell(std::to_string(game.watchers));
    html += "</tr>\n";
  }
  html += "</tbody></table>\n";
  // The hint is written even when there are rows, only hidden, so the element is present on every
  // page.
  html += std::string("<p id=\"no-games\" class=\"hint\"") + (games.empty() ? "" : " hidden") +
          ">No game is in progress.</p>\n";
  html += "<h2>Ended games</h2>\n";
  html += "<table id=\"ended\"><thead><tr><th>Player</th><th>Ended</th><th>Result</th><th>Level</th>"
          "<th>Gold</th></tr></thead>\n<tbody>\n";
  for (const EndedGameLine& game : ended) {
    html += "<tr>" + link_cell(archive_link(game.player), game.player) + cell(utc_time_text(game.ended_unix));
    html += game.link.empty() ? cell(game.result) : link_cell(game.link, game.result);
    html += cell(std::to_string(game.level)) + cell(std::to_string(game.gold)) + "</tr>\n";
  }
  html += "</tbody></table>\n";
  html += std::string("<p id=\"no-ended\" class=\"hint\"") + (ended.empty() ? "" : " hidden") +
          ">No game has ended yet.</p>\n";
  html += "<script src=\"/static/lobby.js\"></script>\n</section>\n";
  return html;
}

// HUB is kept by reference and must outlive the lobby. ENDED_GAMES may be empty, in which case
// refresh lists no ended games. No timer runs before start.
Lobby::Lobby(boost::asio::io_context& io, const GameHub& hub, EndedGames ended_games,
             std::chrono::milliseconds interval)
    : hub_(hub), ended_games_(std::move(ended_games)), interval_(interval), timer_(io) {}

void Lobby::start() { look_again(); }

void Lobby::stop() {
  // The pending wait then completes with an error, and its handler returns without arming the
  // timer again.
  timer_.cancel();
  listeners_.clear();
}

void Lobby::add(std::shared_ptr<LobbyListener> listener) {
  if (!listener) return;
  // The newcomer gets the current lists before it joins. The told lists stay untouched, so it may
  // hear the same state again at the next look.
  refresh();
  listener->lobby_changed(lobby_json(games_, ended_, std::chrono::steady_clock::now()));
  // The others hear of what this one was just told at the next look.
  listeners_.push_back(std::move(listener));
}

void Lobby::remove(const LobbyListener* listener) {
  // Matches by address, so removing a listener that is not held does nothing.
  std::erase_if(listeners_, [listener](const auto& held) { return held.get() == listener; });
}

std::string Lobby::json() {
  refresh();
  return lobby_json(games_, ended_, std::chrono::steady_clock::now());
}

std::string Lobby::html() {
  refresh();
  return lobby_html(games_, ended_, std::chrono::steady_clock::now());
}

void Lobby::look_again() {
  // The timer is armed again only after a look is done, so looks never overlap. The handler holds
  // a bare this, so the lobby must still exist when it runs.
  timer_.expires_after(interval_);
  timer_.async_wait([this](boost::system::error_code error) {
    if (error) return;
    refresh();
    // The comparison covers the time point of the last key, not the idle seconds: a key press is
    // sent, but time passing alone is not.
    if (games_ != told_games_ || ended_ != told_ended_) {
      told_games_ = games_;
      told_ended_ = ended_;
      std::string json = lobby_json(games_, ended_, std::chrono::steady_clock::now());
      // A listener may go away while it is told.
      std::vector<std::shared_ptr<LobbyListener>> listeners = listeners_;
      for (const std::shared_ptr<LobbyListener>& listener : listeners) listener->lobby_changed(json);
    }
    look_again();
  });
}

void Lobby::refresh() {
  std::vector<LobbyGame> games;
  std::map<std::string, StatusFields> fields;
  for (const GameInProgress& game : hub_.games_in_progress()) {
    std::optional<StatusFields> read = read_status_fields(game.status_line);
    // An unreadable status line falls back on the fields from the previous refresh, so the figures
    // do not vanish.
    if (!read) {
      if (auto last = last_fields_.find(game.name); last != last_fields_.end()) read = last->second;
    }
    if (read) fields[game.name] = *read;
    games.push_back({game.name, read, game.last_key, game.watchers});
  }
  // The sizes are compared first, because this form of std::equal would otherwise read past the
  // end of games_. read_once_ forces the first read of the ended games even if nothing is running.
  // The same names in another order also count as a change.
  bool names_changed = !read_once_ || games.size() != games_.size() ||
                       !std::equal(games.begin(), games.end(), games_.begin(),
                                   [](const LobbyGame& a, const LobbyGame& b) { return a.name == b.name; });
  // Replaced as a whole, so the fields of games no longer in the hub are forgotten.
  last_fields_ = std::move(fields);
  games_ = std::move(games);
  // A game that ended has left the games in progress.
  if (names_changed || ++looks_since_ended_read_ >= looks_between_ended_reads) {
    looks_since_ended_read_ = 0;
    ended_ = ended_games_ ? ended_games_() : std::vector<EndedGameLine>();
    if (ended_.size() > lobby_ended_games) ended_.resize(lobby_ended_games);
  }
  read_once_ = true;
}

}  // namespace grolt_server
