/*
 * Sends one request to a local port over a fresh connection and blocks until the answer, a failure
 * or the deadline. Each exchange has an io_context of its own, and nested handlers connect, write
 * and read while run() drives them on the calling thread. http_call parses the answer, while
 * raw_exchange sends its bytes untouched and collects whatever returns. The form helpers build on
 * http_call: post_form encodes the fields, and session_cookie takes from a reply the cookie that a
 * later post_form can send back.
 */
#include "http_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace grolt_server::testing {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Binding before the connect fixes the source address the host will see, and port 0 leaves the
// port to the system. Both calls throw on failure.
void connect_from(beast::tcp_stream& stream, const std::string& from_address) {
  stream.socket().open(tcp::v4());
  stream.socket().bind(tcp::endpoint(asio::ip::make_address(from_address), 0));
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Percent-encodes all but letters, digits and - _ . ~ so that a value cannot break up the form:
// "a&b" gives "a%26b". The unsigned char keeps bytes above 127 from becoming negative indexes.
std::string escaped(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string HttpReply::header(const std::string& lower_name) const {
  auto found = headers.find(lower_name);
  return found == headers.end() ? std::string() : found->second;
}

HttpReply http_call(unsigned short port, const HttpCall& call, const std::string& from_address,
                    std::chrono::steady_clock::duration deadline) {
  asio::io_context io;
  beast::tcp_stream stream(io);
  connect_from(stream, from_address);
  http::request<http::string_body> request{http::string_to_verb(call.method), call.target, 11};
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  // set replaces a field of the same name, so a caller may override Host, and of two equal names
  // the last wins.
  for (const auto& [name, value] : call.headers) request.set(name, value);
  request.body() = call.body;
  request.prepare_payload();
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  bool answered = false;
  // Set once, so connect, write and read share this one deadline.
  stream.expires_after(deadline);
  stream.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), [&](beast::error_code error) {
    if (error) return;
    http::async_write(stream, request, [&](beast::error_code error, std::size_t) {
      if (error) return;
      http::async_read(stream, buffer, response, [&](beast::error_code error, std::size_t) { answered = !error; });
    });
  });
  io.run();
  HttpReply reply;
  if (!answered) return reply;
  reply.status = static_cast<int>(response.result_int());
  // A repeated field keeps only its last value.
  for (const auto& field : response)
    reply.headers[lower(std::string(field.name_string()))] = std::string(field.value());
  reply.body = response.body();
  return reply;
}

RawExchange raw_exchange(unsigned short port, std::string_view bytes, std::chrono::steady_clock::duration deadline) {
  asio::io_context io;
  beast::tcp_stream stream(io);
  RawExchange exchange;
  std::string sent(bytes);
  char chunk[4096];
  std::function<void()> read_more = [&] {
    stream.async_read_some(asio::buffer(chunk), [&](beast::error_code error, std::size_t got) {
      exchange.reply.append(chunk, got);
      if (error) {
        // An end other than our own timeout counts as closed, a reset included; a connect that
        // fails leaves closed false.
        exchange.closed = error != beast::error::timeout;
        return;
      }
      read_more();
    });
  };
  stream.expires_after(deadline);
  stream.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), [&](beast::error_code error) {
    if (error) return;
    // The write's error is passed over, so a reply sent before the host has taken all the bytes is
    // still read.
    asio::async_write(stream, asio::buffer(sent), [&](beast::error_code, std::size_t) { read_more(); });
  });
  io.run();
  return exchange;
}

std::string form_body(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string body;
  for (const auto& [name, value] : fields) body += (body.empty() ? "" : "&") + escaped(name) + "=" + escaped(value);
  return body;
}

std::string session_cookie(const HttpReply& reply) {
  std::string cookie = reply.header("set-cookie");
  // "grolt_session=abc; Path=/" gives "grolt_session=abc". With no semicolon the whole value
  // stays, which is empty when the header is missing.
  return cookie.substr(0, cookie.find(';'));
}

HttpReply post_form(unsigned short port, const std::string& target,
                    const std::vector<std::pair<std::string, std::string>>& fields, const std::string& cookie,
                    const std::string& origin) {
  HttpCall call;
  call.method = "POST";
  call.target = target;
  call.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                  {"Origin", origin.empty() ? "http://127.0.0.1:" + std::to_string(port) : origin}};
  if (!cookie.empty()) call.headers.emplace_back("Cookie", cookie);
  call.body = form_body(fields);
  return http_call(port, call);
}

std::string sign_up(unsigned short port, const std::string& name, const std::string& password) {
  return session_cookie(post_form(port, "/signup", {{"name", name}, {"password", password}}));
}

}  // namespace grolt_server::testing
