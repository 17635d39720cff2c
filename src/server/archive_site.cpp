/*
 * Answers the requests for the score board, the players' pages, their games and the files of the
 * cast player. The address is parsed into one Place with a name and an id; answer then checks the
 * method, looks up the account and hands over to the method for that place. Reading the score list
 * and making a cast run on the worker pool while the coroutine waits, and the account and archive
 * queries run in the coroutine itself. Refusals are ordinary responses, so each path ends in one
 * answer.
 */
#include "archive_site.h"

#include <boost/asio/use_awaitable.hpp>
#include <charconv>

#include "access_log.h"
#include "archive_pages.h"
#include "http_text.h"
#include "pool_work.h"
#include "static_files.h"

namespace grolt_server {
namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
namespace {

// The same policy as every page's, but asciinema-player builds its terminal
// from WebAssembly, which the browser compiles only with 'wasm-unsafe-eval'.
// It allows no inline script and no eval of text.
constexpr std::string_view cast_page_policy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; connect-src 'self'; "
    "img-src 'self'; object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

enum class Place { none, scores, scores_json, player, game, cast, hide, latest, player_script, player_style };

struct ArchivePath {
  Place place = Place::none;
  std::string name;
  std::int64_t id = 0;
};

struct VendorFile {
  std::string_view path;
  std::string_view file;  // under the web folder
};

// The parser and vendor_file both count on this order, the script at 0 and the style sheet at 1.
// The assertion below checks only how many there are.
constexpr VendorFile vendor_files[] = {
    {"/vendor/asciinema-player.js", "node_modules/asciinema-player/dist/bundle/asciinema-player.min.js"},
    {"/vendor/asciinema-player.css", "node_modules/asciinema-player/dist/bundle/asciinema-player.css"},
};
static_assert(std::size(vendor_files) == 2);

// At most 18 digits always fit 64 bits, whose largest value has 19, so the conversion cannot
// overflow and its result needs no test. A leading zero is refused, which rules out 0 itself and
// leaves each game one address: "12" is read, "012" is not.
bool read_id(std::string_view text, std::int64_t& id) {
  if (text.empty() || text.size() > 18 || text.front() == '0') return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  std::from_chars(text.data(), text.data() + text.size(), id);
  return true;
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// What follows /players/NAME/games/: ID, ID.cast, ID/hide or latest.
ArchivePath game_path(std::string name, std::string_view rest) {
  // The place stays none until the id has been read, so "x/hide" or ".cast" is no page at all.
  ArchivePath path{Place::none, std::move(name), 0};
  Place place = Place::game;
  if (rest == "latest") {
    path.place = Place::latest;
    return path;
  }
  // Both endings have five characters: "12.cast" and "12/hide" each leave "12" for read_id.
  if (ends_with(rest, ".cast")) {
    place = Place::cast;
    rest.remove_suffix(5);
  } else if (ends_with(rest, "/hide")) {
    place = Place::hide;
    rest.remove_suffix(5);
  }
  if (read_id(rest, path.id)) path.place = place;
  return path;
}

// Traced for /players/ann/games/12/hide: the prefix goes, "ann" is the text up to the next slash,
// "/games/" goes, and game_path gets "12/hide". A slash after the name with nothing behind it
// matches neither form and gives none.
ArchivePath parse_archive_path(std::string_view path) {
  constexpr std::string_view players = "/players/", games = "/games/";
  if (path == "/scores") return {Place::scores, "", 0};
  if (path == "/scores.json") return {Place::scores_json, "", 0};
  if (path == vendor_files[0].path) return {Place::player_script, "", 0};
  if (path == vendor_files[1].path) return {Place::player_style, "", 0};
  if (path.substr(0, players.size()) != players) return {};
  path.remove_prefix(players.size());
  // Without a further slash find gives npos, and the whole rest is the name.
  std::string name(path.substr(0, path.find('/')));
  if (!is_player_name(name)) return {};
  path.remove_prefix(name.size());
  if (path.empty()) return {Place::player, name, 0};
  if (path.substr(0, games.size()) != games) return {};
  return game_path(std::move(name), path.substr(games.size()));
}

// Either the open file or the reason why there is none; the reason is for the log.
struct CastAnswer {
  std::optional<beast::file> body;
  std::string reason;
};

// The work is made here, outside the coroutines: GCC 12 frees a lambda's
// captured strings wrongly when the lambda is made inside a co_await.
auto listing_on_workers(asio::thread_pool& pool, ScoreBoard& scores) {
  // The score board is captured by reference, so it must outlive the work on the pool.
  return on_pool(pool, [&scores] { return scores.listing(); });
}

auto cast_on_workers(asio::thread_pool& pool, CastMaker& casts, const ArchivedGame& game) {
  // The game's fields are copied into the work, which therefore does not depend on the caller's
  // game while it runs on another thread. The file is opened there as well, to keep that wait off
  // the coroutine's thread.
  return on_pool(pool, [&casts, player = game.player, id = game.id, recording = game.recording] {
    CastResult made = casts.cast_of(player, id, recording);
    CastAnswer answer{made.file ? open_cast_file(*made.file) : std::nullopt, made.reason};
    // A cast that was made but could not be opened comes with no reason of its own, so it gets one
    // here.
    if (made.file && !answer.body) answer.reason = "the cast cannot be read";
    return answer;
  });
}

// After a 303 the browser fetches the location with GET, so reloading the page after a game was
// hidden does not send the form again. no-store matters for "latest", whose target changes with
// the next finished game.
Response see_other(const Request& request, const std::string& location) {
  Response response{http::status::see_other, request.version()};
  response.set(http::field::location, location);
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  response.set(http::field::cache_control, "no-store");
  response.body() = "See " + location + "\n";
  return response;
}

Response json_response(const Request& request, http::status status, std::string body) {
  Response response{status, request.version()};
  response.set(http::field::content_type, "application/json");
  response.set(http::field::cache_control, "no-store");
  response.body() = std::move(body);
  return response;
}

}  // namespace

bool ArchiveSite::serves(std::string_view path) { return parse_archive_path(path).place != Place::none; }

Response ArchiveSite::page(const Request& request, std::string_view title, std::string_view main) {
  return page_response(request, http::status::ok, layout_(std::string(title) + " - Grolt", main));
}

asio::awaitable<Answer> ArchiveSite::answer(const Request& request, std::optional<Account> signed_in, bool same_origin) {
  ArchivePath path = parse_archive_path(path_of(request.target()));
  bool post = request.method() == http::verb::post;
  if (path.place == Place::none) co_return refusal(request.version(), http::status::not_found, "There is no such page.");
  // Hiding needs POST and every other place GET. A GET on hide or a POST on a page fails the first
  // test; HEAD on a page passes it and fails the second.
  if ((path.place == Place::hide) != post || (!post && request.method() != http::verb::get)) {
    Response response = refusal(request.version(), http::status::method_not_allowed, "This method is not allowed here.");
    response.set(http::field::allow, path.place == Place::hide ? "POST" : "GET");
    co_return response;
  }
  // These places carry no player's name, so they are answered before the account lookup, which
  // would find nobody.
  if (path.place == Place::scores || path.place == Place::scores_json)
    co_return co_await score_board(request, path.place == Place::scores_json);
  if (path.place == Place::player_script || path.place == Place::player_style)
    co_return vendor_file(request, path_of(request.target()));
  std::optional<StoredAccount> account = accounts_.find(path.name);
  if (!account) co_return refusal(request.version(), http::status::not_found, "There is no such player.");
  // From here on the account's stored spelling is used and not the one in the address, because the
  // games are looked up by this text.
  const std::string& name = account->account.name;
  // Ownership goes by the account's id and is false for a visitor who is not signed in.
  bool owner = signed_in && signed_in->id == account->account.id;
  if (path.place == Place::player) co_return player_page(request, name, owner);
  if (path.place == Place::hide) co_return hide(request, name, path.id, signed_in, same_origin);
  // Without a finished game "latest" leads to the player's page instead of a refusal.
  if (path.place == Place::latest) {
    std::vector<ArchivedGame> games = archive_.finished_games(name);
    co_return see_other(request, games.empty() ? player_address(name) : game_address(games.front()));
  }
  std::optional<ArchivedGame> game = archive_.finished_game(name, path.id);
  if (!game) co_return refusal(request.version(), http::status::not_found, "There is no such game.");
  if (path.place == Place::cast) co_return co_await cast(request, *game);
  co_return game_page(request, *game, owner);
}

asio::awaitable<Response> ArchiveSite::score_board(const Request& request, bool as_json) {
  ScoreListing listing = co_await listing_on_workers(workers_, scores_);
  // The reason goes to the log, while the visitor gets a general sentence with status 503.
  if (!listing.read) log_event("-", "the score board: " + listing.reason);
  std::vector<ScoreRow> rows;
  for (const ScoreEntry& entry : listing.entries) {
    ScoreRow row{entry, ""};
    // Names in the score list need not belong to accounts. Only one that has the form of a
    // player's name is looked up, and an entry without an account keeps an empty one, which shows
    // it without a link.
    if (is_player_name(entry.name))
      if (std::optional<StoredAccount> account = accounts_.find(entry.name)) row.account = account->account.name;
    rows.push_back(std::move(row));
  }
  http::status status = listing.read ? http::status::ok : http::status::service_unavailable;
  if (as_json) co_return json_response(request, status, listing.read ? scores_json(rows) : scores_unread_json());
  Response response = page(request, "Scores", scores_main(listing, rows));
  // page always answers with 200, so the status of a failed read has to be set afterwards.
  response.result(status);
  co_return response;
}

// A game that never had a recording is a lasting 404, while a cast that cannot be made or opened
// is a 503, since a later try may work.
asio::awaitable<Answer> ArchiveSite::cast(const Request& request, const ArchivedGame& game) {
  if (game.recording.empty()) co_return refusal(request.version(), http::status::not_found, "This game left no recording.");
  CastAnswer answer = co_await cast_on_workers(workers_, casts_, game);
  if (!answer.body) {
    log_event("-", game.player + "'s game " + std::to_string(game.id) + ": no cast: " + answer.reason);
    co_return refusal(request.version(), http::status::service_unavailable, "The recording cannot be played just now.");
  }
  Response response{http::status::ok, request.version()};
  response.set(http::field::content_type, "application/x-asciicast");
  // no-cache lets the browser keep the cast but makes it ask again before using it.
  response.set(http::field::cache_control, "no-cache");
  co_return Answer(std::move(response), std::move(*answer.body));
}

Response ArchiveSite::player_page(const Request& request, const std::string& name, bool owner) {
  return page(request, name + "'s games", player_main(name, archive_.finished_games(name), archive_.is_playing(name), owner));
}

Response ArchiveSite::game_page(const Request& request, const ArchivedGame& game, bool owner) {
  // A missing record does not fail the page: a sentence takes its place, and the facts and the
  // recording are still shown.
  std::optional<std::string> record = archive_.record_text(game);
  Response response = page(request, game.player + "'s game",
                           game_main(game, record ? *record : "The record of this game is gone.", owner));
  // set replaces a value the field already has, so the wider policy holds only for pages that load
  // the cast player.
  if (!game.recording.empty()) response.set("Content-Security-Policy", cast_page_policy);
  return response;
}

Response ArchiveSite::hide(const Request& request, const std::string& name, std::int64_t id,
                           const std::optional<Account>& signed_in, bool same_origin) {
  // The origin is tested before anything else, so a form sent from another site changes nothing
  // even when the browser is signed in.
  if (!same_origin)
    return refusal(request.version(), http::status::forbidden, "Forms are taken only from this host's own pages.");
  if (!signed_in || signed_in->name != name)
    return refusal(request.version(), http::status::forbidden, "Only the player may hide a game.");
  // An unknown game and one already hidden get the same answer, so sending the form twice ends in
  // a 404 the second time.
  if (!archive_.hide(name, id)) return refusal(request.version(), http::status::not_found, "There is no such game.");
  return see_other(request, player_address(name));
}

Response ArchiveSite::vendor_file(const Request& request, std::string_view path) {
  // Only the two parsed addresses lead here, so whatever is not the first is the second. The
  // file's path comes from the table and no part of it from the request.
  const VendorFile& vendor = path == vendor_files[0].path ? vendor_files[0] : vendor_files[1];
  std::optional<StaticFile> file = read_static_file(web_folder_ / vendor.file);
  if (!file) return refusal(request.version(), http::status::not_found, "There is no such file.");
  Response response{http::status::ok, request.version()};
  response.set(http::field::content_type, file->content_type);
  response.set(http::field::cache_control, "no-cache");
  response.body() = std::move(file->body);
  return response;
}

}  // namespace grolt_server
