/*
 * Moves a WebSocket's time limits from the TCP stream's timer to the WebSocket layer's own.
 */
#include "socket_time.h"

namespace grolt_server {
namespace beast = boost::beast;
namespace websocket = beast::websocket;

void keep_socket_time(websocket::stream<beast::tcp_stream>& socket, std::chrono::seconds handshake,
                      std::chrono::seconds idle, std::size_t max_message_bytes) {
  // A deadline left on the TCP stream would still fire and cut off a socket that is in use.
  beast::get_lowest_layer(socket).expires_never();
  websocket::stream_base::timeout timeout{};
  timeout.handshake_timeout = handshake;
  timeout.idle_timeout = idle;
  timeout.keep_alive_pings = true;
  socket.set_option(timeout);
  socket.read_message_max(max_message_bytes);
}

}  // namespace grolt_server
