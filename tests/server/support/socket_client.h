// What the tests' WebSocket clients share: the upgrade on a local port, a
// wait that runs the client's io until something happens, and the host's
// text messages looked up by their first word.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "run_until.h"

namespace grolt_server::testing {

using ClientSocket = boost::beast::websocket::stream<boost::beast::tcp_stream>;
using HeaderFields = std::vector<std::pair<boost::beast::http::field, std::string>>;

// Connects SOCKET (opened already or not) to 127.0.0.1:PORT and asks to
// upgrade PATH, sending the FIELDS that are not empty. The answer's status,
// 0 when there was no connection.
int connect_and_upgrade(boost::asio::io_context& io, ClientSocket& socket, unsigned short port,
                        const std::string& path, const HeaderFields& fields);

// Whether a message is TEXT, or TEXT and more after a space.
bool has_message(const std::vector<std::string>& messages, std::string_view text);

}  // namespace grolt_server::testing
