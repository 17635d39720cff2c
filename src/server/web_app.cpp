/*
 * Turns an HTTP request into an answer. WebApp::answer checks the host name, lets the archive site
 * take its own paths, then checks path and method; a GET goes to get_page, while a POST must also
 * pass the origin check before an account handler runs. Those handlers try the cheap checks and
 * attempt limits before they wait for password hashing on the thread pool. A sign-in is a token in
 * a cookie, looked up in sessions_; signing out or changing the password also ends play sockets
 * opened under the sessions it closes.
 */
#include "web_app.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <map>

#include "archive_site.h"
#include "html_pages.h"
#include "lobby.h"
#include "http_text.h"
#include "pool_work.h"
#include "password_hashing.h"
#include "player_names.h"
#include "static_files.h"
#include "watch_socket.h"

namespace grolt_server {
namespace http = boost::beast::http;
namespace asio = boost::asio;
namespace {

// Scripts load from the host's own files, so a script written inside a page does not run, while
// inline styles do. The last directive keeps other pages from showing these in a frame.
constexpr std::string_view content_security_policy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; connect-src 'self'; img-src 'self'; "
    "object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";
constexpr std::string_view form_type = "application/x-www-form-urlencoded";
constexpr std::chrono::seconds one_minute{60};
constexpr std::chrono::seconds one_hour{3600};

using Form = std::map<std::string, std::string>;

// The work is made here, outside the coroutines: GCC 12 frees a lambda's
// captured strings wrongly when the lambda is made inside a co_await.
auto hash_on_pool(asio::thread_pool& pool, const std::string& password) {
  // The password is captured by value, so the job has its own copy while the coroutine waits.
  return on_pool(pool, [password] { return hash_password(password); });
}

auto verify_on_pool(asio::thread_pool& pool, const std::string& hash, const std::string& password) {
  return on_pool(pool, [hash, password] { return password_matches(hash, password); });
}

// A missing field reads as an empty one, so the handlers' ordinary checks on names and passwords
// cover both.
std::string field(const Form& form, const std::string& name) {
  auto found = form.find(name);
  return found == form.end() ? std::string() : found->second;
}

// See Other makes the browser fetch the location with GET, so reloading the page it lands on does
// not post the form again.
Response redirect(const Request& request, std::string_view location, std::string_view cookie = {}) {
  Response response{http::status::see_other, request.version()};
  response.set(http::field::location, location);
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  response.set(http::field::cache_control, "no-store");
  if (!cookie.empty()) response.set(http::field::set_cookie, cookie);
  response.body() = "See " + std::string(location) + "\n";
  return response;
}

bool is_form(const Request& request) {
  // The type may end there or go on with parameters: "application/x-www-form-urlencoded;
  // charset=utf-8" passes, while the same type with another letter added does not. A shorter type
  // fails the first comparison, so the index after it stays in range.
  std::string type = lower_ascii(request[http::field::content_type]);
  return type.substr(0, form_type.size()) == form_type &&
         (type.size() == form_type.size() || type[form_type.size()] == ';');
}

std::string_view token_of(const Request& request) {
  return cookie_value(request[http::field::cookie], session_cookie_name);
}

bool is_loopback_name(std::string_view host) {
  if (host == "localhost") return true;
  boost::system::error_code error;
  boost::asio::ip::address address = boost::asio::ip::make_address(host, error);
  return !error && address.is_loopback();
}

// The name in a Host header, without its port and an IPv6 address's brackets.
std::string_view host_name(std::string_view host) {
  // For "[::1]:8080" the closing bracket is at 4, so three characters from 1 on are taken, "::1".
  if (host.starts_with('[')) return host.substr(1, host.find(']') - 1);
  // For "localhost:8080" the last colon is at 9, which leaves "localhost"; without a colon the
  // whole text is kept.
  return host.substr(0, host.rfind(':'));
}

// HTTP requires a 405 answer to list the methods that would work in its Allow header.
Response method_not_allowed(const Request& request, std::string_view allowed) {
  Response response = refusal(request.version(), http::status::method_not_allowed, "This method is not allowed here.");
  response.set(http::field::allow, allowed);
  return response;
}

}  // namespace

void add_security_headers(Response& response) {
  // A page that needs more of the browser than the others says so itself.
  if (response.find("Content-Security-Policy") == response.end())
    response.set("Content-Security-Policy", content_security_policy);
  response.set("X-Content-Type-Options", "nosniff");
  response.set("Referrer-Policy", "same-origin");
}

// With no-store, pages that show an account's name or a form's faults are not kept in caches.
Response page_response(const Request& request, http::status status, std::string body) {
  Response response{status, request.version()};
  response.set(http::field::content_type, "text/html; charset=utf-8");
  response.set(http::field::cache_control, "no-store");
  response.body() = std::move(body);
  return response;
}

// The body repeats the status before the text, as in "404 Not Found: There is no such page."
Response refusal(unsigned version, http::status status, std::string_view text) {
  Response response{status, version};
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  response.set(http::field::cache_control, "no-store");
  response.body() = std::to_string(static_cast<unsigned>(status)) + " " + std::string(http::obsolete_reason(status)) +
                    ": " + std::string(text) + "\n";
  return response;
}

std::optional<Account> WebApp::signed_in(const Request& request) {
  std::string_view token = token_of(request);
  if (token.empty()) return std::nullopt;
  return sessions_.find(token);
}

// Play sockets are matched to a session by this hash and not by the token, so end_session and
// end_other_sessions must be given the same form.
std::string WebApp::session_of(const Request& request) const { return token_hash(token_of(request)); }

bool WebApp::reached_by_own_name(const Request& request) const {
  // The check applies when no public origin is set and the host listens on a loopback name. Then
  // "localhost:8080" is accepted, but a site name that merely resolves to this machine is not.
  if (!options_.origin.empty() || !is_loopback_name(options_.listen_host)) return true;
  std::string host = lower_ascii(request[http::field::host]);
  // A request without a Host header passes here; same_origin refuses it later if no origin is
  // configured.
  return host.empty() || is_loopback_name(host_name(host));
}

bool WebApp::same_origin(const Request& request) const {
  std::string origin = lower_ascii(request[http::field::origin]);
  // A missing Origin header counts as foreign, so a POST without one is refused.
  if (origin.empty() || !reached_by_own_name(request)) return false;
  if (!options_.origin.empty()) return origin == lower_ascii(options_.origin);
  std::string host = lower_ascii(request[http::field::host]);
  if (host.empty()) return false;
  return origin == (options_.behind_tls ? "https://" : "http://") + host;
}

// The cookie is kept from page scripts and from requests that other sites start. Thirty session
// days give a Max-Age of 2592000; removing sends 0, which makes the browser drop the cookie at
// once.
std::string WebApp::session_cookie(std::string_view token, bool remove) const {
  std::string cookie = std::string(session_cookie_name) + "=" + std::string(token) +
                       "; HttpOnly; SameSite=Strict; Path=/; Max-Age=" +
                       (remove ? std::string("0") : std::to_string(options_.session_days * 24 * 3600));
  // A Secure cookie is meant for HTTPS, so on a plain HTTP host the browser could fail to keep the
  // sign-in.
  if (options_.behind_tls) cookie += "; Secure";
  return cookie;
}

// Shared by sign_in and change_password, so guesses made through either form use up the same
// allowance. It runs before the password is verified, so a correct one counts as well.
bool WebApp::sign_in_allowed(const Client& client, std::string_view name) {
  AttemptLimit limit{options_.sign_ins_per_minute, one_minute};
  // A name no account can have counts against the address alone, and a
  // refused attempt is not counted, so the table stays small under a flood.
  bool may_be_an_account = check_player_name(name) == NameFault::none;
  // Names that fold to the same text share one count, so changing the spelling in that way gains
  // no extra attempts.
  std::string account_key = folded_name(name);
  // Both limits are asked before either count is raised, so an attempt the account limit refuses
  // leaves the address's count as it was.
  if (!limits_.allows("sign-in address", client.address, limit)) return false;
  if (may_be_an_account && !limits_.allows("sign-in account", account_key, limit)) return false;
  limits_.count("sign-in address", client.address);
  if (may_be_an_account) limits_.count("sign-in account", account_key);
  return true;
}

// The request and client are held by reference across the waits, so the caller must keep both
// alive until the answer is ready.
asio::awaitable<Answer> WebApp::answer(const Request& request, const Client& client) {
  std::string_view path = path_of(request.target());
  if (!reached_by_own_name(request))
    co_return refusal(request.version(), http::status::misdirected_request, "This host is not reached by that name.");
  // Taken before the path and method checks below, so the archive site must deal with methods
  // itself; it is told who is signed in and whether the origin matches.
  if (archive_site_ != nullptr && ArchiveSite::serves(path))
    co_return co_await archive_site_->answer(request, signed_in(request), same_origin(request));
  bool get = request.method() == http::verb::get;
  bool post = request.method() == http::verb::post;
  bool form_path = path == "/signup" || path == "/signin" || path == "/password";
  // Unknown paths are sorted out before methods, so a POST to one gets 404 and not 405.
  bool known = form_path || path == "/" || path == "/play" || path == "/signout" ||
               !watched_page_name(path).empty() ||
               static_file_path(options_.web_folder, path).has_value();
  if (!known) co_return refusal(request.version(), http::status::not_found, "There is no such page.");
  // Signing out takes POST alone, so following a link cannot do it. Elsewhere GET works, and POST
  // is added for the three form paths; other methods, HEAD among them, are refused.
  if (path == "/signout") {
    if (!post) co_return method_not_allowed(request, "POST");
  } else if (!get && !(post && form_path)) {
    co_return method_not_allowed(request, form_path ? "GET, POST" : "GET");
  }
  // GET leaves before the origin check, which ordinary navigation would fail because it carries no
  // Origin header.
  if (get) co_return get_page(request, path);
  if (!same_origin(request))
    co_return refusal(request.version(), http::status::forbidden, "Forms are taken only from this host's own pages.");
  // Goes ahead of the form check because signing out reads nothing from the body.
  if (path == "/signout") co_return sign_out(request);
  if (!is_form(request))
    co_return refusal(request.version(), http::status::unsupported_media_type, "A form is expected.");
  if (path == "/signup") co_return co_await sign_up(request, client);
  if (path == "/signin") co_return co_await sign_in(request, client);
  // The method check let POST through for the form paths and /signout, so /password is what
  // remains here.
  co_return co_await change_password(request, client);
}

Response WebApp::get_page(const Request& request, std::string_view path) {
  if (path == "/signup") return page_response(request, http::status::ok, sign_up_page("", ""));
  if (path == "/signin") return page_response(request, http::status::ok, sign_in_page("", ""));
  // The sign-in and sign-up pages are answered above without a session lookup; the front page uses
  // the account if there is one, and /play and /password require it.
  std::optional<Account> account = signed_in(request);
  if (path == "/")
    return page_response(request, http::status::ok,
                         front_page(account ? account->name : "", lobby_ ? lobby_->html() : std::string()));
  if (std::string watched = watched_page_name(path); !watched.empty())
    return page_response(request, http::status::ok, watch_page(watched));
  if (path == "/play" || path == "/password") {
    if (!account) return redirect(request, "/signin");
    return page_response(request, http::status::ok, path == "/play" ? play_page() : password_page(account->name, ""));
  }
  // What is left was accepted by answer because static_file_path gave a value for it, and
  // static_file depends on that.
  return static_file(request, path);
}

Response WebApp::static_file(const Request& request, std::string_view path) {
  // The optional is dereferenced unchecked, so call this just for paths already known to have a
  // static file path.
  std::optional<StaticFile> file = read_static_file(*static_file_path(options_.web_folder, path));
  if (!file) return refusal(request.version(), http::status::not_found, "There is no such file.");
  Response response{http::status::ok, request.version()};
  response.set(http::field::content_type, file->content_type);
  // Unlike no-store, no-cache lets the browser keep a copy but makes it ask again before using it.
  response.set(http::field::cache_control, "no-cache");
  response.body() = std::move(file->body);
  return response;
}

asio::awaitable<Response> WebApp::sign_up(const Request& request, const Client& client) {
  std::optional<Form> form = decode_form(request.body());
  if (!form) co_return refusal(request.version(), http::status::bad_request, "The form is malformed.");
  std::string name = field(*form, "name");
  std::string password = field(*form, "password");
  std::string shown_name = check_player_name(name) == NameFault::none ? name : "";
  if (NameFault fault = check_player_name(name); fault != NameFault::none)
    co_return page_response(request, http::status::bad_request, sign_up_page(name_fault_text(fault), shown_name));
  // Faults in the form and taken names are answered without being counted, so typing mistakes do
  // not use up the address's hourly sign-ups.
  if (PasswordFault fault = check_new_password(password); fault != PasswordFault::none)
    co_return page_response(request, http::status::bad_request, sign_up_page(password_fault_text(fault), name));
  if (!limits_.allows("sign-up", client.address, {options_.sign_ups_per_hour, one_hour}))
    co_return page_response(
        request, http::status::too_many_requests,
        sign_up_page("Too many accounts were made from your address; please try again later.", name));
  if (accounts_.find(name))
    co_return page_response(request, http::status::conflict, sign_up_page("That name is taken.", ""));
  // Counted before the hashing waits: sign-ups sent at once must not all pass the limit.
  limits_.count("sign-up", client.address);
  std::optional<std::string> hash = co_await hash_on_pool(hashing_, password);
  if (!hash)
    co_return refusal(request.version(), http::status::service_unavailable, "The host is busy; please try again.");
  // The name is tested again by create, because another sign-up may have taken it while this one
  // waited for its hash.
  std::optional<Account> account = accounts_.create(name, *hash);
  if (!account) co_return page_response(request, http::status::conflict, sign_up_page("That name is taken.", ""));
  // The folder is prepared before the redirect, so it has been set up when the browser asks for
  // /play.
  prepare_player_folder(data_, account->name);
  co_return redirect(request, "/play", session_cookie(sessions_.open(account->id), false));
}

asio::awaitable<Response> WebApp::sign_in(const Request& request, const Client& client) {
  std::optional<Form> form = decode_form(request.body());
  if (!form) co_return refusal(request.version(), http::status::bad_request, "The form is malformed.");
  std::string name = field(*form, "name");
  std::string password = field(*form, "password");
  // A name is put back into the form if it passes the name check; otherwise the field comes back
  // empty.
  std::string shown_name = check_player_name(name) == NameFault::none ? name : "";
  // Comes before the account lookup, so attempts on names that do not exist count against the
  // address too.
  if (!sign_in_allowed(client, name))
    co_return page_response(request, http::status::too_many_requests,
                            sign_in_page("Too many attempts to sign in; please wait a minute.", shown_name));
  std::optional<StoredAccount> stored = accounts_.find(name);
  bool matches = false;
  // A password over the length limit is not hashed at all, so sending a huge one costs the pool no
  // work; it simply fails to match.
  if (stored && password.size() <= max_password_length) {
    std::string hash = stored->password_hash;
    matches = co_await verify_on_pool(hashing_, hash, password);
  }
  // An unknown name, an overlong password and a wrong one all end here with the same text.
  if (!matches)
    co_return page_response(request, http::status::forbidden, sign_in_page("Wrong name or password.", shown_name));
  co_return redirect(request, "/play", session_cookie(sessions_.open(stored->account.id), false));
}

// Being signed in is not enough: the current password must be given again, and it is verified
// before the new one is hashed.
asio::awaitable<Response> WebApp::change_password(const Request& request, const Client& client) {
  std::optional<Account> account = signed_in(request);
  if (!account) co_return redirect(request, "/signin");
  std::optional<Form> form = decode_form(request.body());
  if (!form) co_return refusal(request.version(), http::status::bad_request, "The form is malformed.");
  std::string password = field(*form, "password");
  std::string new_password = field(*form, "new_password");
  if (!sign_in_allowed(client, account->name))
    co_return page_response(request, http::status::too_many_requests,
                            password_page(account->name, "Too many attempts; please wait a minute."));
  // Checked after the attempt was counted, so a new password that is refused still uses up one
  // attempt, unlike a fault in sign_up.
  if (PasswordFault fault = check_new_password(new_password); fault != PasswordFault::none)
    co_return page_response(request, http::status::bad_request,
                            password_page(account->name, password_fault_text(fault)));
  std::optional<StoredAccount> stored = accounts_.find(account->name);
  bool matches = false;
  if (stored && password.size() <= max_password_length) {
    std::string hash = stored->password_hash;
    matches = co_await verify_on_pool(hashing_, hash, password);
  }
  if (!matches)
    co_return page_response(request, http::status::forbidden, password_page(account->name, "The password is wrong."));
  std::optional<std::string> hash = co_await hash_on_pool(hashing_, new_password);
  // Nothing has been changed at this point, so the old password and all sessions stay valid.
  if (!hash)
    co_return refusal(request.version(), http::status::service_unavailable, "The host is busy; please try again.");
  accounts_.set_password_hash(account->id, *hash);
  // The session making the request is spared in both calls, named by its token here and by its
  // hash in the next. The sockets are ended separately because closing a session in sessions_ does
  // not go through play_sockets_.
  sessions_.close_others(account->id, token_of(request));
  play_sockets_.end_other_sessions(account->id, session_of(request));
  co_return page_response(
      request, http::status::ok,
      message_page("Password changed", "Your password is changed; your other sign-ins have ended."));
}

Response WebApp::sign_out(const Request& request) {
  // Without a token there is nothing to close, but the answer still expires the cookie and leads
  // to the front page, so signing out twice does no harm.
  std::string_view token = token_of(request);
  if (!token.empty()) {
    sessions_.close(token);
    play_sockets_.end_session(token_hash(token));
  }
  return redirect(request, "/", session_cookie("", true));
}

}  // namespace grolt_server
