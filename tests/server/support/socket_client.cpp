/*
 * Opens a WebSocket to a local port with a blocking connect and an asynchronous handshake that is
 * run to its end here, and searches received text messages. The io_context passed in must be the
 * socket's own, since the handshake's handler runs on it. A failed connect returns 0 before any
 * handshake starts.
 */
#include "socket_client.h"

#include <boost/asio/ip/tcp.hpp>

namespace grolt_server::testing {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

int connect_and_upgrade(asio::io_context& io, ClientSocket& socket, unsigned short port, const std::string& path,
                        const HeaderFields& fields) {
  beast::error_code error;
  beast::get_lowest_layer(socket).expires_after(std::chrono::seconds(30));
  beast::get_lowest_layer(socket).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), error);
  if (error) return 0;
  // The WebSocket stream has timeouts of its own from here on, and the two timers must not both
  // run.
  beast::get_lowest_layer(socket).expires_never();
  socket.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
  socket.set_option(websocket::stream_base::decorator([fields](websocket::request_type& request) {
    for (const auto& [field, value] : fields)
      if (!value.empty()) request.set(field, value);
  }));
  websocket::response_type response;
  bool done = false;
  socket.async_handshake(response, "127.0.0.1:" + std::to_string(port), path, [&](beast::error_code) { done = true; });
  // The handshake's handler must have run before its variables go; its
  // timer may stay behind a refusal, so this does not wait for the io to end.
  while (!done && io.run_one() > 0) {
  }
  return static_cast<int>(response.result_int());
}

bool has_message(const std::vector<std::string>& messages, std::string_view text) {
  // rfind from position 0 tests a prefix only: "size" matches "size 80 24" but not "sizes".
  for (const std::string& message : messages)
    if (message == text || message.rfind(std::string(text) + " ", 0) == 0) return true;
  return false;
}

}  // namespace grolt_server::testing
