// Bad input gets a clear answer from the real host and harms nobody else:
// malformed requests, unknown paths, oversized bodies and headers, forms
// and sockets from other sites, WebSocket junk, slow and idle connections,
// a flood of connections from one address.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "support/host_under_test.h"
#include "support/http_client.h"
#include "support/play_client.h"

namespace grolt_server::testing {
namespace {

constexpr const char* password = "correct horse";

// Each test calls start() before anything else, because host_ is null until then and status_of()
// reads the port through it. Every test gets a host and folder of its own, so a refused sign-up
// can be proved by looking for the player's folder afterwards.
class refusals : public ::testing::Test {
 protected:
  // The options reach the host as further command line arguments. Its data folder lies inside the
  // scratch folder, where the tests look for data/players.
  void start(std::vector<std::string> options = {}) {
    host_ = std::make_unique<HostUnderTest>(scratch_.path() / "data", std::move(options));
    ASSERT_TRUE(host_->listening()) << host_->log();
  }
  int status_of(const HttpCall& call) { return http_call(host_->port(), call).status; }
  // Keeps what stands before the first carriage return. With an empty reply find() gives npos and
  // substr() returns the empty string, so a connection closed without an answer compares as "" and
  // does not throw.
  std::string status_line(const RawExchange& exchange) { return exchange.reply.substr(0, exchange.reply.find('\r')); }

  // Declared before host_, and so destroyed after it: the host is gone before the folder its data
  // lies in.
  ScratchFolder scratch_;
  std::unique_ptr<HostUnderTest> host_;
};

// The start of a TLS handshake, sent to the plain port.
constexpr char tls_hello[] = "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n";

TEST_F(refusals, malformed_requests_are_answered_400_and_the_connection_closed) {
  start();
  // The first three are broken in the request line, in a header without a colon and in a length
  // that is no number. The TLS bytes need their length given, since the fifth of them is zero and
  // a string made from the bare pointer would end after four. The array's own closing zero is left
  // out by the - 1.
  for (std::string bytes :
       {std::string("GARBAGE\r\n\r\n"), std::string("GET / HTTP/1.1\r\nHost: x\r\nNo colon\r\n\r\n"),
        std::string("GET / HTTP/1.1\r\nContent-Length: x\r\n\r\n"), std::string(tls_hello, sizeof tls_hello - 1)}) {
    RawExchange exchange = raw_exchange(host_->port(), bytes);
    EXPECT_EQ(status_line(exchange), "HTTP/1.1 400 Bad Request") << exchange.reply;
    // After bytes it cannot parse the host cannot tell where a next request would begin, so the
    // connection has to end with the answer.
    EXPECT_TRUE(exchange.closed);
  }
  // The host goes on answering everyone else.
  EXPECT_EQ(status_of({}), 200);
}

TEST_F(refusals, every_answer_carries_the_security_headers) {
  start();
  // A page, a path that is not found, a form page and a static file: the headers must not depend
  // on which part of the host answers.
  for (std::string target : {"/", "/nowhere", "/signin", "/static/style.css"}) {
    HttpCall call;
    call.target = target;
    HttpReply reply = http_call(host_->port(), call);
    // The whole policy is compared as one string, so a new source, another order or another
    // spacing in the host has to be repeated here.
    EXPECT_EQ(reply.header("content-security-policy"),
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; connect-src 'self'; "
              "img-src 'self'; object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'")
        << target;
    EXPECT_EQ(reply.header("x-content-type-options"), "nosniff") << target;
    EXPECT_EQ(reply.header("referrer-policy"), "same-origin") << target;
  }
  HttpCall page;
  page.target = "/signin";
  EXPECT_EQ(http_call(host_->port(), page).header("cache-control"), "no-store");
  // The play socket's upgrade is an answer too.
  HttpCall upgrade;
  // The request must be a valid upgrade from a signed-in page. Without the cookie or the Origin
  // the answer would be 403 and the 101 would go untested.
  upgrade.target = "/play/socket";
  upgrade.headers = {{"Cookie", sign_up(host_->port(), "Ede", "correct horse")},
                     {"Origin", host_->origin()},
                     {"Connection", "Upgrade"},
                     {"Upgrade", "websocket"},
                     {"Sec-WebSocket-Version", "13"},
                     {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}};
  HttpReply switched = http_call(host_->port(), upgrade);
  EXPECT_EQ(switched.status, 101);
  EXPECT_EQ(switched.header("x-content-type-options"), "nosniff");
  // rfind() with position 0 can match only at the very start, which makes this a test for a
  // prefix. A missing header gives npos, not 0.
  EXPECT_EQ(switched.header("content-security-policy").rfind("default-src 'self'", 0), 0u);
}

TEST_F(refusals, unknown_paths_and_paths_out_of_the_static_folder_are_404) {
  start();
  // The list holds steps out of the folder, plain and percent-encoded, a hidden name, a name in
  // the wrong case, a subfolder, and known paths with something added, such as /play/ and
  // /signup/x. The last kind shows that a path is matched whole and not by its beginning.
  for (std::string target :
       {"/nowhere", "/static/", "/static/../secret.txt", "/static/%2e%2e/secret.txt", "/static/.hidden",
        "/static/Style.css", "/static/a/b.css", "/secret.txt", "/vendor/other.js", "/play/", "/signup/x"}) {
    HttpCall call;
    call.target = target;
    EXPECT_EQ(status_of(call), 404) << target;
  }
  HttpCall style;
  style.target = "/static/style.css";
  // A file that is there must still be served, or the 404s above would also pass on a host that
  // serves no static file at all.
  HttpReply reply = http_call(host_->port(), style);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, test_style_sheet);
  EXPECT_EQ(reply.header("content-type"), "text/css; charset=utf-8");
  style.target = "/vendor/xterm.js";
  EXPECT_EQ(status_of(style), 200);
}

TEST_F(refusals, a_method_a_path_does_not_take_is_405) {
  start();
  // These paths exist for other methods, hence 405 and not 404.
  for (const auto& [method, target] : std::vector<std::pair<std::string, std::string>>{
           {"PUT", "/"}, {"DELETE", "/signin"}, {"POST", "/"}, {"POST", "/play"}, {"GET", "/signout"}}) {
    HttpCall call;
    call.method = method;
    call.target = target;
    // Sent so that a POST cannot be stopped by the 403 that a form without an Origin gets, which
    // would hide the answer wanted here.
    call.headers = {{"Origin", host_->origin()}};
    EXPECT_EQ(status_of(call), 405) << method << " " << target;
  }
}

TEST_F(refusals, a_body_over_16_kb_is_413_and_headers_over_their_limit_431) {
  start();
  HttpCall big;
  big.method = "POST";
  big.target = "/signin";
  big.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Origin", host_->origin()}};
  // The field names add 18 bytes to the 16384 of the password, so the body is 16402 bytes, just
  // over 16 KB.
  big.body = "name=Ede&password=" + std::string(16 * 1024, 'p');
  EXPECT_EQ(status_of(big), 413);
  // A chunked body is counted as it comes.
  std::string chunk(12 * 1024, 'p');
  char size[16];
  // A chunk's size is written in hexadecimal: 12288 becomes "3000".
  std::snprintf(size, sizeof size, "%zx", chunk.size());
  RawExchange chunked = raw_exchange(
      host_->port(), "POST /signin HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(size) +
                         "\r\n" + chunk + "\r\n" + std::string(size) + "\r\n" + chunk + "\r\n0\r\n\r\n");
  // The request has no Origin either, so the 413 also shows that the size is settled before the
  // origin check could answer 403.
  EXPECT_EQ(status_line(chunked), "HTTP/1.1 413 Payload Too Large") << chunked.reply.substr(0, 200);
  HttpCall headers;
  headers.headers = {{"X-Filler", std::string(9000, 'h')}};
  EXPECT_EQ(status_of(headers), 431);
  EXPECT_EQ(status_of({}), 200);
}

TEST_F(refusals, a_form_from_another_site_or_without_an_origin_is_403) {
  start();
  // Besides a foreign name and the "null" a browser sends for an opaque origin, the list has the
  // host's address with another port and the host's own name and port under https. Scheme, name
  // and port must all agree.
  for (const std::string& origin : std::vector<std::string>{"http://evil.example", "null", "http://127.0.0.1:1",
                                                            "https://" + host_->host_header()}) {
    HttpReply reply = post_form(host_->port(), "/signup", {{"name", "Ede"}, {"password", password}}, "", origin);
    EXPECT_EQ(reply.status, 403) << origin;
  }
  // Built by hand so that no Origin header is sent at all. The form is otherwise the one that
  // signs Ede up, so only the missing header can cause the 403.
  HttpCall bare;
  bare.method = "POST";
  bare.target = "/signup";
  bare.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  bare.body = form_body({{"name", "Ede"}, {"password", password}});
  EXPECT_EQ(status_of(bare), 403);
  // This has to stand before the sign_up() below, which uses the same name. It shows that the
  // refusals came before anything was written.
  EXPECT_FALSE(std::filesystem::exists(scratch_.path() / "data/players/Ede"));
  // A session cannot be ended from another site either.
  std::string cookie = sign_up(host_->port(), "Ede", password);
  // The cookie is genuine here, so only the Origin is wrong. The /play request that follows uses
  // the same cookie, and its 200 proves that the session is still open.
  EXPECT_EQ(post_form(host_->port(), "/signout", {}, cookie, "http://evil.example").status, 403);
  HttpCall play;
  play.target = "/play";
  play.headers = {{"Cookie", cookie}};
  EXPECT_EQ(status_of(play), 200);
}

// A site whose name its owner pointed at this machine's loopback (DNS
// rebinding) is another site, though its pages' Origin and Host agree.
TEST_F(refusals, a_host_on_the_loopback_answers_only_to_the_loopback_s_names) {
  start();
  // The port is the real one, so the name alone is what makes this Host foreign.
  std::string rebound = "rebound.example:" + std::to_string(host_->port());
  HttpCall page;
  page.headers = {{"Host", rebound}};
  EXPECT_EQ(status_of(page), 421);
  HttpCall form;
  form.method = "POST";
  form.target = "/signup";
  // Origin and Host agree, so comparing the two would let the form through. Only a check of the
  // Host against the names the host knows can refuse it.
  form.headers = {{"Host", rebound},
                  {"Origin", "http://" + rebound},
                  {"Content-Type", "application/x-www-form-urlencoded"}};
  form.body = form_body({{"name", "Ede"}, {"password", password}});
  EXPECT_EQ(status_of(form), 421);
  RawExchange socket = raw_exchange(host_->port(),
                                    "GET /lobby/socket HTTP/1.1\r\nHost: " + rebound + "\r\nOrigin: http://" + rebound +
                                        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
                                    std::chrono::seconds(5));
  // The socket's upgrade is refused with 403, where pages and forms get 421.
  EXPECT_EQ(status_line(socket), "HTTP/1.1 403 Forbidden") << socket.reply;
  for (std::string name : {"localhost", "127.0.0.1", "127.0.0.2"}) {
    page.headers = {{"Host", name + ":" + std::to_string(host_->port())}};
    EXPECT_EQ(status_of(page), 200) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(scratch_.path() / "data/players/Ede"));
}

TEST_F(refusals, behind_a_proxy_the_public_origin_names_the_host) {
  start({"--origin", "https://grolt.example.org"});
  HttpCall page;
  // The connection still goes to the loopback, but the Host is the public name, as a proxy would
  // pass it on. Without --origin a foreign name gets 421. The Host has no port because the origin
  // gives none.
  page.headers = {{"Host", "grolt.example.org"}};
  EXPECT_EQ(status_of(page), 200);
}

TEST_F(refusals, a_form_that_is_not_a_form_is_refused) {
  start();
  HttpCall call;
  call.method = "POST";
  call.target = "/signup";
  // The Origin is right, so the refusal can only be about the content type.
  call.headers = {{"Content-Type", "application/json"}, {"Origin", host_->origin()}};
  call.body = "{\"name\":\"Ede\"}";
  EXPECT_EQ(status_of(call), 415);
  call.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Origin", host_->origin()}};
  // An escape that is not hexadecimal, a field given twice, and an escape cut off after one digit.
  // The content type is now right, so these get as far as the form parser and give 400 instead of
  // 415.
  for (std::string body : {"name=Ede&password=%zz", "name=Ede&name=Bo&password=12345678", "name=%4"}) {
    call.body = body;
    EXPECT_EQ(status_of(call), 400) << body;
  }
}

TEST_F(refusals, the_play_socket_opens_only_for_a_signed_in_page_of_this_host) {
  start();
  std::string cookie = sign_up(host_->port(), "Ede", password);
  // Each refusal differs from the accepted last line in one thing: no cookie, a made-up session, a
  // foreign Origin, no Origin. Every client is a temporary, so its connection is gone before the
  // next one is opened.
  EXPECT_EQ(PlayClient(host_->port(), "", host_->origin()).upgrade_status(), 403);
  EXPECT_EQ(PlayClient(host_->port(), "grolt_session=forged", host_->origin()).upgrade_status(), 403);
  EXPECT_EQ(PlayClient(host_->port(), cookie, "http://evil.example").upgrade_status(), 403);
  EXPECT_EQ(PlayClient(host_->port(), cookie, "").upgrade_status(), 403);
  EXPECT_EQ(PlayClient(host_->port(), cookie, host_->origin()).upgrade_status(), 101);
}

struct SocketJunk {
  std::string name;
  std::function<void(PlayClient&)> send;
  // The WebSocket close code: 1008 for a breach of policy, 1009 for a message too big, 1007 for
  // text that is not valid UTF-8.
  int code;
  // Left empty when only the code is to be checked.
  std::string reason;
};

TEST_F(refusals, a_play_socket_that_is_sent_anything_but_the_protocol_is_closed_with_a_reason) {
  start();
  std::string cookie = sign_up(host_->port(), "Ede", password);
  // The binary frame needs its length of 4 spelled out, since its first byte is zero and would end
  // the string. The message that is too long has 5004 bytes, four for "key " and 5000 letters.
  const std::vector<SocketJunk> junk = {
      {"binary frame", [](PlayClient& page) { page.send_binary(std::string("\x00\xff\x13\x37", 4)); }, 1008,
       "binary frames are not the protocol"},
      {"unknown word", [](PlayClient& page) { page.send_text("hello"); }, 1008, "not a message of the play protocol"},
      {"keys before size", [](PlayClient& page) { page.send_keys("l"); }, 1008, "the first message must be size"},
      {"size without rows", [](PlayClient& page) { page.send_text("size 80"); }, 1008, "size needs columns and rows"},
      {"size not decimal", [](PlayClient& page) { page.send_text("size 8x 24"); }, 1008,
       "size takes two decimal numbers"},
      {"too long", [](PlayClient& page) { page.send_text("key " + std::string(5000, 'l')); }, 1009, ""},
      {"not UTF-8", [](PlayClient& page) { page.send_text("key \xff\xfe"); }, 1007, ""},
  };
  for (const SocketJunk& sent : junk) {
    // Each case ends its connection, so each gets a new one. They share one cookie, which shows
    // that a closed socket does not end the session.
    PlayClient page(host_->port(), cookie, host_->origin());
    ASSERT_EQ(page.upgrade_status(), 101) << sent.name;
    sent.send(page);
    // The code and reason mean something only once the close has arrived, so the case stops here
    // if it does not.
    ASSERT_TRUE(page.wait_for_close()) << sent.name;
    EXPECT_EQ(page.close_code(), sent.code) << sent.name;
    if (!sent.reason.empty()) {
      EXPECT_EQ(page.close_reason(), sent.reason) << sent.name;
    }
  }
  // A page that keeps to the protocol still plays.
  PlayClient page(host_->port(), cookie, host_->origin());
  // The size comes first, as the protocol demands; keys sent before it were refused above.
  page.send_size(80, 24);
  EXPECT_TRUE(page.wait_for_screen("Level: 1")) << host_->log();
}

TEST_F(refusals, a_request_that_comes_too_slowly_and_an_idle_connection_are_closed) {
  start({"--request-seconds", "1", "--keep-alive-seconds", "1"});
  // The blank line that ends the headers is missing, so the request never becomes complete. The
  // host closes after its one second and sends nothing, not even an error status.
  RawExchange slow = raw_exchange(host_->port(), "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  EXPECT_TRUE(slow.closed);
  EXPECT_EQ(slow.reply, "");
  RawExchange silent = raw_exchange(host_->port(), "");
  EXPECT_TRUE(silent.closed);
  // This request is complete and does not ask for a close, so HTTP/1.1 keeps the connection open
  // after the 200. The close that follows is the keep-alive limit at work.
  RawExchange kept = raw_exchange(host_->port(), "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(status_line(kept), "HTTP/1.1 200 OK");
  EXPECT_TRUE(kept.closed);
}

TEST_F(refusals, a_flood_of_connections_from_one_address_harms_no_other_address) {
  start({"--max-connections-per-address", "5"});
  boost::asio::io_context io;
  // Holds the sockets open; destroying one closes its connection and frees a place.
  std::vector<boost::asio::ip::tcp::socket> flood;
  for (int i = 0; i < 5; ++i) {
    flood.emplace_back(io);
    flood.back().connect({boost::asio::ip::make_address("127.0.0.1"), host_->port()});
  }
  // The host has taken the five before it refuses the sixth.
  ASSERT_TRUE(wait_for([&] {
    // connect() can return as soon as the system has finished the handshake, before the host has
    // accepted the connection. Hence the polling, until either the log or a probe that is closed
    // shows that the limit has been reached.
    return host_->log().find("127.0.0.1 connection refused") != std::string::npos ||
           raw_exchange(host_->port(), "").closed;
  }));
  RawExchange refused = raw_exchange(host_->port(), "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_TRUE(refused.closed);
  EXPECT_EQ(refused.reply, "");
  // The same request from a second loopback address, which the host counts apart from the five.
  EXPECT_EQ(http_call(host_->port(), {}, "127.0.0.2").status, 200);
  // Closes all five. The host learns of that a little later, so the next line asks repeatedly
  // until a request is answered again.
  flood.clear();
  EXPECT_TRUE(wait_for([&] { return http_call(host_->port(), {}).status == 200; }));
}

}  // namespace
}  // namespace grolt_server::testing
