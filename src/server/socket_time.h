// How long a page's WebSocket may take: the stream's own timer is given up
// for the socket's handshake and idle limits, with pings while the page is
// quiet, and a message over MAX_MESSAGE_BYTES closes the socket.
#pragma once

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstddef>

namespace grolt_server {

void keep_socket_time(boost::beast::websocket::stream<boost::beast::tcp_stream>& socket,
                      std::chrono::seconds handshake, std::chrono::seconds idle, std::size_t max_message_bytes);

}  // namespace grolt_server
