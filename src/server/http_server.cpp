/*
 * Runs one coroutine that accepts connections and another for each connection it admits. A
 * connection's coroutine loops over its requests: wait, read the headers, check the client's
 * place, then either hand the stream to a socket or read the body, answer and go round again. Two
 * sets of counts hold the limits, one by the address that connected and one by the address a local
 * proxy reports. The loop ends on an error, a refusal, an upgrade or an answer that does not keep
 * the connection alive.
 */
#include "http_server.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/http/file_body.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "access_log.h"
#include "http_text.h"
#include "lobby_socket.h"
#include "play_socket.h"

namespace grolt_server {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t first_read_bytes = 2048;
// A request the parser could not read has no version of its own.
constexpr unsigned http_1_1 = 11;

// Makes a co_await store its failure in the given error code instead of throwing. The code is
// overwritten by each operation, so it has to be looked at before the next one.
auto with(beast::error_code& error) { return asio::redirect_error(asio::use_awaitable, error); }

// Text that is not an IP address counts as not loopback.
bool is_loopback(const std::string& address) {
  beast::error_code error;
  asio::ip::address parsed = asio::ip::make_address(address, error);
  return !error && parsed.is_loopback();
}

// The answer to a request the parser refused; nothing when it read one.
std::optional<http::status> refusal_for(const beast::error_code& error) {
  if (!error) return std::nullopt;
  if (error == http::error::header_limit) return http::status::request_header_fields_too_large;
  // A Content-Length over the limit is refused with the headers, a chunked body as it comes.
  if (error == http::error::body_limit) return http::status::payload_too_large;
  // Other read errors, such as a broken request line or a body cut short, end up as a 400.
  // Timeouts must be sorted out before this is called.
  return http::status::bad_request;
}

std::string_view refusal_text(http::status status) {
  if (status == http::status::payload_too_large) return "The request is too large.";
  if (status == http::status::request_header_fields_too_large) return "The headers are too large.";
  if (status == http::status::service_unavailable) return "Too many connections come from your address.";
  return "The request is malformed.";
}

}  // namespace

// Both counts take the same limits but are kept apart, so a client behind the proxy is not counted
// against the same address connecting directly. The options are held by reference and must outlive
// the server.
HttpServer::HttpServer(asio::io_context& io, const ServerOptions& options, WebApp& app, GameHub& hub)
    : io_(io),
      options_(options),
      app_(app),
      hub_(hub),
      acceptor_(io),
      counts_(std::make_shared<ConnectionCounts>(options.max_connections, options.max_connections_per_address)),
      forwarded_counts_(
          std::make_shared<ConnectionCounts>(options.max_connections, options.max_connections_per_address)) {}

// A failure to open, bind or listen throws. The endpoint is asked of the socket at the end because
// with port 0 the system picks the number.
tcp::endpoint HttpServer::listen() {
  tcp::endpoint endpoint(asio::ip::make_address(options_.listen_host), options_.listen_port);
  acceptor_.open(endpoint.protocol());
  // Has to be set before bind(), so that a restarted host can take the port while old connections
  // are still winding down.
  acceptor_.set_option(asio::socket_base::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen(asio::socket_base::max_listen_connections);
  asio::co_spawn(io_, accept_connections(), asio::detached);
  return acceptor_.local_endpoint();
}

// Closing aborts the accept that is waiting, which ends accept_connections(). Connections already
// being served go on.
void HttpServer::stop_accepting() {
  beast::error_code ignored;
  acceptor_.close(ignored);
}

asio::awaitable<void> HttpServer::accept_connections() {
  while (acceptor_.is_open()) {
    beast::error_code error;
    tcp::socket socket = co_await acceptor_.async_accept(with(error));
    if (error) {
      if (error == asio::error::operation_aborted || !acceptor_.is_open()) co_return;
      continue;  // out of file descriptors, a connection reset before it was taken
    }
    // A client may be gone again by now, and then its address cannot be read; the connection is
    // dropped without stopping the loop.
    std::string peer = socket.remote_endpoint(error).address().to_string();
    if (error) continue;
    std::optional<ConnectionTicket> ticket = counts_->admit(peer);
    // A proxy on this machine speaks for many players: only the host's own limit holds it.
    if (!ticket && options_.forwarded_for && is_loopback(peer)) ticket = counts_->admit_unlimited(peer);
    // Refused here, a client gets no HTTP answer, as nothing of its request has been read.
    if (!ticket) {
      log_event(peer, "connection refused: too many connections");
      continue;  // the socket closes here
    }
    // Each connection runs on its own, so a slow client does not hold up the accepting of others.
    // The ticket goes along with it.
    asio::co_spawn(io_, serve(std::move(socket), std::move(*ticket)), asio::detached);
  }
}

// Tells whose address counts for limits and logs. The forwarded header is believed only when the
// option is on and the connection comes from this machine; otherwise a client could name any
// address it liked.
Client HttpServer::client_of(const Request& request, const std::string& peer) const {
  if (!options_.forwarded_for || !is_loopback(peer)) return {peer};
  // The proxy appends the address it was reached from: the last one is the only one it vouches for.
  std::string_view forwarded = request["X-Forwarded-For"];
  std::size_t comma = forwarded.rfind(',');
  // For "a, b" this leaves " b", trimmed to "b" below; without a comma the whole header is taken.
  std::string_view last = comma == std::string_view::npos ? forwarded : forwarded.substr(comma + 1);
  while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
  while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
  // A missing or blank header leaves the proxy's own address.
  if (last.empty()) return {peer};
  return {std::string(last)};
}

// A client behind the trusted proxy holds a place of its own address as
// well, so that one client cannot take every connection the proxy brings.
bool HttpServer::admit_forwarded(std::optional<ConnectionTicket>& place, const Client& client,
                                 const std::string& peer) {
  // A direct client is already counted by the connection's ticket, and a further request from the
  // same forwarded client keeps the place it has.
  if (client.address == peer || (place && place->address() == client.address)) return true;
  // The old place is let go before a new one is asked for, because a proxy may reuse one
  // connection for different clients and it should hold a place for one at a time.
  place.reset();
  place = forwarded_counts_->admit(client.address);
  if (!place) log_event(client.address, "connection refused: too many connections");
  return place.has_value();
}

asio::awaitable<void> HttpServer::serve(tcp::socket socket, ConnectionTicket ticket) {
  beast::tcp_stream stream(std::move(socket));
  // Lives across requests: bytes read beyond one request's end stay here and begin the next, which
  // then skips the idle wait.
  beast::flat_buffer buffer;
  // Copied now, because the ticket may be moved into a play socket later.
  const std::string peer = ticket.address();
  std::optional<ConnectionTicket> forwarded_place;
  const auto request_time = std::chrono::seconds(options_.request_seconds);
  bool first = true;
  for (;;) {
    beast::error_code error;
    // A kept-alive connection may wait for its next request; a new one must start at once.
    if (buffer.size() == 0) {
      stream.expires_after(first ? request_time : std::chrono::seconds(options_.keep_alive_seconds));
      // The first bytes are read apart from the parser so that idling between requests has its own
      // time limit; the request's limit starts once something has arrived.
      std::size_t got = co_await stream.async_read_some(buffer.prepare(first_read_bytes), with(error));
      if (error) co_return;
      buffer.commit(got);
    }
    first = false;
    stream.expires_after(request_time);
    // A parser reads one message only, so each request gets a new one, with the limits set before
    // it reads.
    http::request_parser<http::string_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(options_.max_header_bytes));
    parser.body_limit(static_cast<std::uint64_t>(options_.max_body_bytes));
    co_await http::async_read_header(stream, buffer, parser, with(error));
    // Nobody is left to answer: a timeout has closed the stream, and an end of stream means the
    // client has finished.
    if (error == beast::error::timeout || error == http::error::end_of_stream) co_return;
    std::optional<http::status> refused = refusal_for(error);
    // The forwarded address is known only once the headers are read. Checking here turns a client
    // away with a 503 before its body is taken in.
    if (!refused && !admit_forwarded(forwarded_place, client_of(parser.get(), peer), peer))
      refused = http::status::service_unavailable;
    // Upgrades leave the loop for good, since the stream stops carrying HTTP requests once a
    // socket has it.
    if (!refused && beast::websocket::is_upgrade(parser.get())) {
      Request request = parser.release();
      Client client = client_of(request, peer);
      // Without a lobby these paths fall through to open_play_socket(), which answers them with
      // 404.
      if (lobby_ && is_looking_socket_path(path_of(request.target()))) {
        // Worked out before the request is moved away in the call below.
        bool same_origin = app_.same_origin(request);
        WatchSocketLimits limits{static_cast<std::size_t>(options_.max_page_queue_bytes),
                                 std::chrono::seconds(options_.request_seconds),
                                 std::chrono::seconds(options_.socket_idle_seconds)};
        co_await open_looking_socket(stream, std::move(request), ticket, client.address, same_origin, hub_, *lobby_,
                                     limits);
        co_return;
      }
      co_await open_play_socket(stream, std::move(request), ticket, client);
      co_return;
    }
    if (!refused) {
      co_await http::async_read(stream, buffer, parser, with(error));
      if (error == beast::error::timeout) co_return;
      refused = refusal_for(error);
    }
    Answer answer = Response();
    // A refused request is logged with dashes, as its method and path may never have been read.
    std::string path = "-";
    std::string method = "-";
    Client client{peer};
    if (refused) {
      answer = refusal(http_1_1, *refused, refusal_text(*refused));
      // What is left unread of a refused request could be taken for the start of the next one, so
      // the connection has to close.
      answer.response.keep_alive(false);
    } else {
      Request request = parser.release();
      client = client_of(request, peer);
      path = std::string(path_of(request.target()));
      method = std::string(request.method_string());
      // An exception while answering costs this request only: the client gets a general 500, the
      // reason goes to the log, and the connection may carry on.
      try {
        answer = co_await app_.answer(request, client);
      } catch (const std::exception& failure) {
        log_event(client.address, std::string("request failed: ") + failure.what());
        answer = refusal(request.version(), http::status::internal_server_error, "Something went wrong.");
      }
      answer.response.keep_alive(request.keep_alive());
    }
    Response& response = answer.response;
    add_security_headers(response);
    log_request(client.address, method, path, response.result_int());
    // Read before the file branch moves the response's headers away.
    bool keep_alive = response.keep_alive();
    if (answer.body_file) {
      http::response<http::file_body> from_disk(std::move(response.base()));
      // If the file's size cannot be read, nothing is sent and the error closes the connection
      // below. Otherwise prepare_payload() takes the content length from that size.
      from_disk.body().reset(std::move(*answer.body_file), error);
      if (!error) {
        from_disk.prepare_payload();
        co_await http::async_write(stream, from_disk, with(error));
      }
    } else {
      response.prepare_payload();
      co_await http::async_write(stream, response, with(error));
    }
    if (error || !keep_alive) {
      // Ends the sending side only after the answer is written, so the client sees a proper end of
      // stream.
      stream.socket().shutdown(tcp::socket::shutdown_send, error);
      co_return;
    }
  }
}

// Moves the stream and the ticket into the socket when it accepts, so the caller must not use
// either afterwards; serve() returns at once.
asio::awaitable<void> HttpServer::open_play_socket(beast::tcp_stream& stream, Request request, ConnectionTicket& ticket,
                                                   const Client& client) {
  std::optional<http::status> refused;
  std::optional<Account> account;
  // The path is checked first, then the origin, then the session, so a wrong path gives 404 to
  // anyone, signed in or not.
  if (path_of(request.target()) != "/play/socket")
    refused = http::status::not_found;
  else if (!app_.same_origin(request))
    refused = http::status::forbidden;
  else if (!(account = app_.signed_in(request)))
    refused = http::status::forbidden;
  // Logged before the handshake: 101 records the decision made here, not that the handshake
  // succeeded.
  log_request(client.address, "UPGRADE", path_of(request.target()), refused ? static_cast<unsigned>(*refused) : 101);
  if (refused) {
    Response response = refusal(request.version(), *refused,
                                *refused == http::status::not_found ? "There is no such socket."
                                                                    : "Only a signed-in page of this host may play.");
    add_security_headers(response);
    response.keep_alive(false);
    response.prepare_payload();
    beast::error_code error;
    co_await http::async_write(stream, response, with(error));
    stream.socket().shutdown(tcp::socket::shutdown_send, error);
    co_return;
  }
  PlaySocketLimits limits;
  limits.max_queue_bytes = static_cast<std::size_t>(options_.max_page_queue_bytes);
  limits.handshake = std::chrono::seconds(options_.request_seconds);
  limits.idle = std::chrono::seconds(options_.socket_idle_seconds);
  auto socket =
      std::make_shared<PlaySocket>(std::move(stream), std::move(ticket), hub_, account->name, client.address, limits);
  // Lets a sign-out elsewhere end this socket. The callback holds a weak pointer, so being listed
  // does not keep a finished socket alive, and the place stays in this coroutine until run() is
  // done.
  SignedInSockets::Place place =
      app_.play_sockets().add(account->id, app_.session_of(request), [weak = std::weak_ptr<PlaySocket>(socket)] {
        if (std::shared_ptr<PlaySocket> ended = weak.lock()) ended->sign_out();
      });
  // The request is moved only now because session_of() above still needed it.
  co_await socket->run(std::move(request));
}

}  // namespace grolt_server
