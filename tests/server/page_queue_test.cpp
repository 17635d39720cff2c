// A page that lets the game's output wait beyond the bound is dropped: the
// host keeps no unbounded queue for a page that does not read.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <future>
#include <thread>

#include "connection_limits.h"
#include "game_hub.h"
#include "play_socket.h"
#include "support/host_under_test.h"

namespace grolt_server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

// Sets a real PlaySocket against a client that will not read, and checks that the connection is
// dropped once too much output waits. The host side runs on the test's own thread through `io`;
// the client blocks on a second thread. serve_one_page hands the PlaySocket out through a shared
// pointer so that the test can call output on it directly. Two promises order the threads:
// `opened` says the handshake is done, `read_now` lets the client read only after the output has
// been handed over.
struct PageRead {
  std::size_t bytes = 0;
  bool closed_by_frame = false;  // a close frame came, rather than the connection's end
};

// The page: opens the socket, then reads nothing until told, then all it
// can, up to `most` bytes.
PageRead page_that_reads_late(unsigned short port, std::promise<void>& opened, std::future<void> read_now,
                              std::size_t most) {
  asio::io_context io;
  beast::websocket::stream<tcp::socket> socket(io);
  PageRead read;
  socket.next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
  socket.handshake("127.0.0.1", "/play/socket");
  opened.set_value();
  read_now.wait();
  beast::flat_buffer buffer;
  beast::error_code error;
  // The byte limit ends the loop even when the host drops nothing, so a failing test reports its
  // count instead of waiting for more data.
  while (!error && read.bytes < most) {
    std::size_t got = socket.read(buffer, error);
    read.bytes += got;
    buffer.clear();
  }
  read.closed_by_frame = error == beast::websocket::error::closed;
  return read;
}

asio::awaitable<void> serve_one_page(tcp::acceptor& acceptor, GameHub& hub, std::shared_ptr<PlaySocket>& page,
                                     std::size_t bound) {
  tcp::socket socket = co_await acceptor.async_accept(asio::use_awaitable);
  beast::tcp_stream stream(std::move(socket));
  beast::flat_buffer buffer;
  Request request;
  co_await beast::http::async_read(stream, buffer, request, asio::use_awaitable);
  auto counts = std::make_shared<ConnectionCounts>(10, 10);
  PlaySocketLimits limits;
  limits.max_queue_bytes = bound;
  // Set before run answers the upgrade, so once the client's handshake has returned the test can
  // use the pointer.
  page = std::make_shared<PlaySocket>(std::move(stream), *counts->admit("127.0.0.1"), hub, "Ede", "127.0.0.1", limits);
  co_await page->run(std::move(request));
}

TEST(page_queue, a_page_whose_output_waits_beyond_the_bound_is_dropped) {
  testing::ScratchFolder scratch;
  asio::io_context io;
  GameSettings settings;
  settings.grolt_program = GROLT_BINARY;
  settings.data_folder = scratch.path();
  GameHub hub(io, settings);
  tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
  std::shared_ptr<PlaySocket> page;
  // 153600 bytes: one screen of 102400 fits, two waiting together (204800) do not.
  constexpr std::size_t bound = 150 * 1024;
  asio::co_spawn(io, serve_one_page(acceptor, hub, page, bound), asio::detached);

  std::promise<void> opened;
  std::promise<void> read_now;
  std::future<void> page_open = opened.get_future();
  std::future<PageRead> result = std::async(std::launch::async, page_that_reads_late, acceptor.local_endpoint().port(),
                                            std::ref(opened), read_now.get_future(), 3 * 100 * 1024);
  // Asks without blocking, because `io` runs only on this thread: waiting on the future itself
  // would stop the host that the client depends on.
  auto ready = [](auto& future) { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
  while (!ready(page_open)) io.run_one_for(std::chrono::milliseconds(20));
  // Three screens' worth at once: more than the bound waits.
  std::string screen(100 * 1024, 'x');
  // `io` does not run between these calls, so no finished write is handled and the screens pile
  // up.
  for (int i = 0; i < 3; ++i) page->output(screen);
  read_now.set_value();
  while (!ready(result)) io.run_one_for(std::chrono::milliseconds(20));
  PageRead read = result.get();
  // Anything under 307200 bytes means that part of the output never arrived.
  EXPECT_LT(read.bytes, 3 * screen.size());
  EXPECT_FALSE(read.closed_by_frame);
}

}  // namespace
}  // namespace grolt_server
