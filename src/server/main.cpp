// grolt-server: hosts Grolt games for players who sign in from a browser.
// Each game is the grolt program in a process of its own (the game hub);
// this file reads the command line, sets up the data folder and the
// database, serves the one port and stops the games on SIGTERM or SIGINT.
#include <sys/stat.h>
#include <unistd.h>

#include <utility>  // Boost 1.74's awaitable needs std::exchange declared first.

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "access_log.h"
#include "accounts.h"
#include "archive.h"
#include "archive_site.h"
#include "attempt_limits.h"
#include "cast_maker.h"
#include "data_folder.h"
#include "database.h"
#include "game_hub.h"
#include "games_table.h"
#include "html_pages.h"
#include "http_server.h"
#include "lobby.h"
#include "password_hashing.h"
#include "score_board.h"
#include "server_options.h"
#include "sessions.h"
#include "web_app.h"

namespace {

using namespace grolt_server;

constexpr int hashing_threads = 2;
// The score list and the casts run the game as a tool, each on a thread of these.
constexpr int tool_threads = 4;
constexpr std::size_t file_key_length = 40;
constexpr std::chrono::hours tidy_every{1};
// The attempts older than the longest window any limit looks at.
constexpr std::chrono::seconds attempts_kept{3600};

std::filesystem::path own_folder() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : self.parent_path();
}

// The operator's file key: one line of exactly 40 characters.
std::string read_file_key(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string key;
  if (!in || !std::getline(in, key)) throw std::runtime_error(file.string() + ": cannot be read");
  if (!key.empty() && key.back() == '\r') key.pop_back();
  if (key.size() != file_key_length) throw std::runtime_error(file.string() + ": the key must be 40 characters");
  return key;
}

GameSettings game_settings(const ServerOptions& options, const DataFolder& data) {
  GameSettings settings;
  settings.grolt_program = options.grolt_program;
  settings.data_folder = data.root;
  if (!options.file_key_file.empty()) settings.file_key = read_file_key(options.file_key_file);
  settings.idle_minutes = options.idle_minutes;
  settings.idle_seconds = options.idle_seconds;
  settings.max_games = options.max_games;
  settings.limits.cpu_seconds = options.cpu_seconds;
  settings.limits.file_size_bytes = static_cast<long>(options.max_file_mb) << 20;
  settings.limits.open_files = options.open_files;
  settings.limits.address_space_bytes = static_cast<long>(options.memory_mb) << 20;
  settings.exit_grace = std::chrono::seconds(options.exit_seconds);
  return settings;
}

std::string address_text(const boost::asio::ip::tcp::endpoint& endpoint) {
  std::string host = endpoint.address().to_string();
  if (endpoint.address().is_v6()) host = "[" + host + "]";
  return "http://" + host + ":" + std::to_string(endpoint.port()) + "/";
}

void tidy_database_hourly(boost::asio::steady_timer& timer, Sessions& sessions, AttemptLimits& limits) {
  try {
    sessions.forget_expired();
    limits.forget_older_than(attempts_kept);
  } catch (const DatabaseError& failure) {
    log_event("-", std::string("the database could not be tidied: ") + failure.what());
  }
  timer.expires_after(tidy_every);
  timer.async_wait([&timer, &sessions, &limits](boost::system::error_code error) {
    if (!error) tidy_database_hourly(timer, sessions, limits);
  });
}

int serve(ServerOptions options) {
  if (options.data_folder.empty()) options.data_folder = default_data_folder();
  if (options.grolt_program.empty()) options.grolt_program = own_folder() / "grolt";
  // Each game starts in its player's folder, where a relative name would lead nowhere.
  options.grolt_program = std::filesystem::absolute(options.grolt_program);
  if (options.web_folder.empty()) options.web_folder = GROLT_DEFAULT_WEB_FOLDER;
  if (::access(options.grolt_program.c_str(), X_OK) != 0)
    throw std::runtime_error(options.grolt_program.string() + ": not a program that can run");

  DataFolder data = prepare_data_folder(options.data_folder);
  DataFolderLock only_host(data);
  Database db(data.database());
  keep_private(data.database());
  GamesTable games(db, unix_seconds_now);
  Archive archive(db, data.players());
  // A host that was killed leaves games whose own hang-up saved them.
  games.recover(data.players(), std::chrono::seconds(options.exit_seconds) + std::chrono::seconds(5));
  Accounts accounts(db, unix_seconds_now);
  Sessions sessions(db, unix_seconds_now, std::chrono::hours(24) * options.session_days);
  AttemptLimits limits(db, unix_seconds_now);

  boost::asio::io_context io;
  boost::asio::thread_pool hashing(hashing_threads);
  boost::asio::thread_pool tools(tool_threads);
  GameSettings settings = game_settings(options, data);
  GameHub hub(io, settings);
  hub.on_game_event = [&games, &archive](const std::string& name, std::string_view how) {
    log_event("-", name + "'s game: " + std::string(how));
    // A full disk must not stop the games: the table misses this row.
    try {
      // Before the row is marked: the archive finds it still running.
      if (how == "ended") archive.note_ending_files(name);
      games.record(name, how);
    } catch (const DatabaseError& failure) {
      log_event("-", std::string("the games table missed it: ") + failure.what());
    }
  };
  WebApp app(options, data, accounts, sessions, limits, hashing);
  ScoreBoard scores(settings);
  CastMaker casts(settings);
  ArchiveSite archive_site(archive, accounts, scores, casts, tools, options.web_folder, page_with_header);
  app.set_archive_site(&archive_site);
  HttpServer server(io, options, app, hub);
  Lobby lobby(io, hub, [&archive] { return ended_game_lines(archive.recent_endings(lobby_ended_games)); });
  app.set_lobby(&lobby);
  server.set_lobby(&lobby);
  lobby.start();
  boost::asio::ip::tcp::endpoint endpoint = server.listen();
  std::cout << "grolt-server: listening on " << address_text(endpoint) << std::endl;

  boost::asio::steady_timer tidy_timer(io);
  tidy_database_hourly(tidy_timer, sessions, limits);
  boost::asio::signal_set stop_signals(io, SIGTERM, SIGINT);
  stop_signals.async_wait([&](boost::system::error_code error, int) {
    if (error) return;
    log_event("-", "stopping: every game is hung up");
    server.stop_accepting();
    tidy_timer.cancel();
    lobby.stop();
    hub.shut_down([&](std::vector<std::string> not_exited) {
      if (!not_exited.empty()) {
        std::string names;
        for (const std::string& name : not_exited) names += (names.empty() ? "" : ", ") + name;
        std::cerr << "grolt-server: these games did not exit in time and were killed: " << names << std::endl;
      }
      io.stop();
    });
  });
  io.run();
  hashing.join();
  tools.join();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ParsedCommandLine command_line = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  if (command_line.help) {
    std::cout << help_text();
    return 0;
  }
  if (!command_line.options) {
    std::cerr << "grolt-server: " << command_line.error << "\nTry 'grolt-server --help'.\n";
    return 2;
  }
  // Everything the host writes is its user's alone.
  ::umask(077);
  std::signal(SIGPIPE, SIG_IGN);
  try {
    start_sodium();
    return serve(*command_line.options);
  } catch (const std::exception& failure) {
    std::cerr << "grolt-server: " << failure.what() << "\n";
    return 1;
  }
}
