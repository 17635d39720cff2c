// The host's settings as they are seen from outside: the public origin
// behind a proxy, the client's address a proxy forwards, the number of
// games, an interrupt, and games that do not exit when the host stops.
#include <gtest/gtest.h>
#include <signal.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <fstream>

#include "support/host_under_test.h"
#include "support/http_client.h"
#include "support/play_client.h"

namespace grolt_server::testing {
namespace {

// Runs a host process on a scratch folder with the switches under test and judges it from outside:
// by HTTP statuses, WebSocket upgrades and close codes, its log and its exit status. The folder is
// declared before the host, so it is destroyed after it and the data outlives the process that
// uses it. Accounts are signed up first with this one password, and the requests that follow
// differ in a single thing, such as the origin or the forwarded address, so that the status shows
// what the host went by.
constexpr const char* password = "correct horse";

HttpReply sign_in_forwarded(const HostUnderTest& host, const std::string& name, const std::string& secret,
                            const std::string& forwarded_for) {
  HttpCall call;
  call.method = "POST";
  call.target = "/signin";
  call.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                  {"Origin", host.origin()},
                  {"X-Forwarded-For", forwarded_for}};
  call.body = form_body({{"name", name}, {"password", secret}});
  return http_call(host.port(), call);
}

TEST(host_settings, behind_a_proxy_only_the_public_origin_is_the_hosts_own) {
  ScratchFolder scratch;
  HostUnderTest host(scratch.path() / "data", {"--origin", "https://grolt.example.org", "--behind-tls"});
  ASSERT_TRUE(host.listening()) << host.log();
  EXPECT_EQ(post_form(host.port(), "/signup", {{"name", "Ede"}, {"password", password}}).status, 403);
  // The same name and password as in the refused call above, so the 303 shows that the 403 was for
  // the origin, and that the refused sign-up did not take the name.
  HttpReply made =
      post_form(host.port(), "/signup", {{"name", "Ede"}, {"password", password}}, "", "https://grolt.example.org");
  EXPECT_EQ(made.status, 303);
  std::string cookie = session_cookie(made);
  // The cookie is good in both upgrades. Only the origin differs, and the host's local one no
  // longer counts once a public one is set.
  EXPECT_EQ(PlayClient(host.port(), cookie, host.origin()).upgrade_status(), 403);
  EXPECT_EQ(PlayClient(host.port(), cookie, "https://grolt.example.org").upgrade_status(), 101);
}

TEST(host_settings, the_address_a_trusted_proxy_forwards_is_the_one_the_limits_count) {
  ScratchFolder scratch;
  // The sign-ups below come before the sign-ins and must fit the hourly limit themselves, or the
  // accounts would be missing.
  HostUnderTest host(scratch.path() / "data", {"--forwarded-for", "--sign-ups-per-hour", "10"});
  ASSERT_TRUE(host.listening()) << host.log();
  for (const char* name : {"Ede", "Bo", "Cy"}) sign_up(host.port(), name, password);
  for (int attempt = 0; attempt < 10; ++attempt)
    EXPECT_EQ(sign_in_forwarded(host, "Ede", "wrong password", "198.51.100.7, 203.0.113.1").status, 403);
  // Bo has failed no sign-in and gives the right password, so the 429 can only come from the
  // address, not from the account.
  EXPECT_EQ(sign_in_forwarded(host, "Bo", password, "203.0.113.1").status, 429);
  // Only the last address is the proxy's word; one the client wrote in front counts for nothing.
  EXPECT_EQ(sign_in_forwarded(host, "Bo", password, "203.0.113.1, 203.0.113.2").status, 303);
  EXPECT_NE(host.log().find("203.0.113.2 POST /signin 303"), std::string::npos) << host.log();
}

TEST(host_settings, a_trusted_proxy_on_this_machine_is_held_only_by_the_hosts_own_connection_limit) {
  ScratchFolder scratch;
  HostUnderTest host(scratch.path() / "data",
                     {"--forwarded-for", "--max-connections-per-address", "2", "--max-connections", "4"});
  ASSERT_TRUE(host.listening()) << host.log();
  boost::asio::io_context io;
  // The sockets stay in this vector until the test ends. One that closed would free its place, and
  // the last check below would no longer find the host full.
  std::vector<boost::asio::ip::tcp::socket> held;
  for (int i = 0; i < 3; ++i) {
    held.emplace_back(io);
    held.back().connect({boost::asio::ip::make_address("127.0.0.1"), host.port()});
  }
  // Three from the proxy's address are more than one address may have, and a
  // fourth is still served; it stays open, so that the host counts it below.
  held.emplace_back(io);
  held.back().connect({boost::asio::ip::make_address("127.0.0.1"), host.port()});
  // Passing an error code keeps a failed write or read from throwing. The answer then stays empty
  // and the comparison below reports it.
  boost::system::error_code error;
  // HTTP/1.1 keeps a connection open unless a side asks to close it, and this request does not
  // ask.
  boost::asio::write(held.back(), boost::asio::buffer(std::string_view("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")),
                     error);
  std::string answer;
  // read_until may take in more than the first line, so the status line is cut out at the first
  // carriage return.
  boost::asio::read_until(held.back(), boost::asio::dynamic_buffer(answer), "\r\n", error);
  EXPECT_EQ(answer.substr(0, answer.find('\r')), "HTTP/1.1 200 OK");
  // Four are all the host takes.
  EXPECT_TRUE(raw_exchange(host.port(), "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").reply.empty());
}

// A lobby socket opened through the proxy for the client at ADDRESS: the
// status of the host's answer to the upgrade (101 while it stays open).
int open_forwarded_lobby_socket(boost::asio::io_context& io,
                                boost::beast::websocket::stream<boost::beast::tcp_stream>& socket,
                                const HostUnderTest& host, const std::string& address) {
  namespace websocket = boost::beast::websocket;
  socket.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), host.port()});
  // The decorator adds its headers to the upgrade request while the handshake builds it. The
  // address is copied into it, but the host is only referred to and must outlive the handshake.
  socket.set_option(websocket::stream_base::decorator([&host, address](websocket::request_type& request) {
    request.set(boost::beast::http::field::origin, host.origin());
    request.set("X-Forwarded-For", address);
  }));
  websocket::response_type response;
  bool done = false;
  // The context is shared by several calls. Once it has run out of work it counts as stopped, and
  // without a restart run_one would return 0 at once and the handshake would not be driven.
  io.restart();
  // The handler drops the error on purpose: a declined upgrade ends in an error too, but the
  // response still holds the status the host answered with, such as 503.
  socket.async_handshake(response, "127.0.0.1:" + std::to_string(host.port()), "/lobby/socket",
                         [&done](boost::beast::error_code) { done = true; });
  while (!done && io.run_one() > 0) {
  }
  return static_cast<int>(response.result_int());
}

TEST(host_settings, a_client_behind_the_trusted_proxy_is_held_to_the_connections_one_address_may_have) {
  ScratchFolder scratch;
  HostUnderTest host(scratch.path() / "data", {"--forwarded-for", "--max-connections-per-address", "2"});
  ASSERT_TRUE(host.listening()) << host.log();
  boost::asio::io_context io;
  std::vector<std::unique_ptr<boost::beast::websocket::stream<boost::beast::tcp_stream>>> held;
  // Keeps the stream in the outer vector, so that a socket that was let in still counts when the
  // next one is opened.
  auto open = [&](const std::string& address) {
    held.push_back(std::make_unique<boost::beast::websocket::stream<boost::beast::tcp_stream>>(io));
    return open_forwarded_lobby_socket(io, *held.back(), host, address);
  };
  EXPECT_EQ(open("203.0.113.5"), 101);
  EXPECT_EQ(open("203.0.113.5"), 101);
  EXPECT_EQ(open("203.0.113.5"), 503);
  EXPECT_EQ(open("203.0.113.6"), 101);
}

TEST(host_settings, without_the_setting_a_forwarded_address_is_not_believed) {
  ScratchFolder scratch;
  HostUnderTest host(scratch.path() / "data", {"--sign-ups-per-hour", "10"});
  ASSERT_TRUE(host.listening()) << host.log();
  for (const char* name : {"Ede", "Bo"}) sign_up(host.port(), name, password);
  for (int attempt = 0; attempt < 10; ++attempt)
    sign_in_forwarded(host, "Ede", "wrong password", "203.0.113." + std::to_string(attempt));
  EXPECT_EQ(sign_in_forwarded(host, "Bo", password, "203.0.113.99").status, 429);
}

TEST(host_settings, a_host_running_as_many_games_as_it_may_tells_the_next_page_it_is_full) {
  ScratchFolder scratch;
  HostUnderTest host(scratch.path() / "data", {"--max-games", "1"});
  ASSERT_TRUE(host.listening()) << host.log();
  PlayClient first(host.port(), sign_up(host.port(), "Ede", password), host.origin());
  first.send_size(80, 24);
  // The first game must be running before the second page connects, or it would be open which of
  // them gets the only place.
  ASSERT_TRUE(first.wait_for_screen("Level: 1"));
  PlayClient second(host.port(), sign_up(host.port(), "Bo", password), host.origin());
  second.send_size(80, 24);
  ASSERT_TRUE(second.wait_for_close());
  EXPECT_TRUE(second.got_message("state full"));
  // 1013 is the WebSocket close code for "try again later". With no output received either, no
  // game was started for this page.
  EXPECT_EQ(second.close_code(), 1013);
  EXPECT_FALSE(second.got_output());
}

TEST(host_settings, an_interrupt_stops_the_host_as_a_termination_does) {
  ScratchFolder scratch;
  HostUnderTest host(scratch.path() / "data");
  ASSERT_TRUE(host.listening()) << host.log();
  PlayClient page(host.port(), sign_up(host.port(), "Ede", password), host.origin());
  page.send_size(80, 24);
  // The game has to be in play before the signal, so that there is something to save when the host
  // stops.
  ASSERT_TRUE(page.wait_for_screen("Level: 1"));
  host.signal(SIGINT);
  HostExit exit = host.wait_for_exit();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 0) << host.log();
  // A clean exit is not enough: the running game must have left its save in the player's folder.
  EXPECT_TRUE(std::filesystem::exists(scratch.path() / "data/players/Ede/grolt52.sav"));
  EXPECT_TRUE(page.wait_for_close());
}

TEST(host_settings, a_stopping_host_names_the_games_that_did_not_exit_in_time) {
  ScratchFolder scratch;
  // A game that ignores its hang-up.
  std::filesystem::path stubborn = scratch.path() / "stubborn-game";
  // The empty trap makes the shell ignore both signals, and the sleeps it starts inherit that, so
  // only a kill ends the loop. The temporary stream closes at the end of the statement, which
  // leaves the script complete before the host runs it.
  std::ofstream(stubborn) << "#!/bin/sh\ntrap '' HUP TERM\necho a game that stays\nwhile :; do sleep 1; done\n";
  // A file made by a stream is not executable, and the host has to run this one as its game.
  std::filesystem::permissions(stubborn, std::filesystem::perms::owner_all);
  HostUnderTest host(scratch.path() / "data", {"--grolt", stubborn.string(), "--exit-seconds", "1"});
  ASSERT_TRUE(host.listening()) << host.log();
  PlayClient page(host.port(), sign_up(host.port(), "Ede", password), host.origin());
  page.send_size(80, 24);
  // The script prints this line after its trap, so once it shows the signals are already ignored.
  ASSERT_TRUE(page.wait_for_screen("a game that stays"));
  host.signal(SIGTERM);
  HostExit exit = host.wait_for_exit();
  ASSERT_TRUE(exit.exited);
  // Having to kill a game does not make the stop a failure.
  EXPECT_EQ(exit.status, 0);
  EXPECT_NE(host.log().find("grolt-server: these games did not exit in time and were killed: Ede"), std::string::npos)
      << host.log();
}

TEST(host_settings, a_second_host_on_the_same_data_folder_is_refused) {
  ScratchFolder scratch;
  HostUnderTest first(scratch.path() / "data");
  ASSERT_TRUE(first.listening()) << first.log();
  HostUnderTest second(scratch.path() / "data");
  EXPECT_FALSE(second.listening());
  HostExit exit = second.wait_for_exit();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 1);
  EXPECT_NE(second.log().find("another grolt-server uses this data folder"), std::string::npos) << second.log();
  // The refused host must not disturb the one that holds the folder, which still answers.
  EXPECT_EQ(http_call(first.port(), {}).status, 200);
}

}  // namespace
}  // namespace grolt_server::testing
