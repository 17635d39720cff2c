// grolt-load: plays many players at once against a running grolt-server
// over loopback WebSockets and prints what it measured: key round trips,
// the host's CPU per key and memory per game, errors and disconnects.
// scripts/load starts the host and runs this; see the README.
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <charconv>
#include <cstdio>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <mutex>
#include <thread>

#include "endings_together.h"
#include "full_disk_saves.h"
#include "host_figures.h"
#include "load_pages.h"

namespace {

using namespace grolt_load;
namespace asio = boost::asio;

// Filled by parse_options and only read afterwards. A host_pid of 0 leaves the host's CPU and
// memory unread, watchers and stalled pages come on top of the players, and full_disk_saves is
// both the switch for that drill and its number of pages.
struct LoadOptions {
  HostAddress address;
  pid_t host_pid = 0;
  int players = 50;
  int watchers = 0;
  int stalled = 0;
  int seconds = 30;
  int warm_up_seconds = 5;
  int sign_up_threads = 8;
  std::string prefix = "load";
  std::filesystem::path accounts;  // name and cookie per line, kept between runs
  // The drill's scripted steps instead of the load (scripts/drill).
  EndingsDrill endings;
  FullDiskDrill full_disk;
  int full_disk_saves = 0;
};

// Kept the same from run to run: sign_up falls back to signing in with it when the name is already
// taken.
constexpr const char* password = "load-password";
constexpr auto start_deadline = std::chrono::seconds(120);
constexpr auto settle_time = std::chrono::milliseconds(1500);

const char* usage =
    "usage: grolt-load --port PORT [--host-pid PID] [--players N] [--seconds S] [--warm-up S]\n"
    "                  [--watchers W] [--stalled K] [--prefix NAME] [--accounts FILE]\n"
    "       grolt-load --port PORT --data FOLDER --endings-together N [--rounds R] [--prefix NAME]\n"
    "       grolt-load --port PORT --data FOLDER --full-disk-saves K --filler FILE [--prefix NAME]\n";

// Takes the arguments as pairs of option and value, and answers false for an unknown option, a
// number that cannot be read, or a combination that cannot run, which makes main print the usage.
bool parse_options(int argc, char** argv, LoadOptions& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    std::string value = argv[i + 1];
    int number = 0;
    bool numeric = std::from_chars(value.data(), value.data() + value.size(), number).ec == std::errc();
    // The text options come before the numeric test, so a prefix or a path need not be a number;
    // every option after that test needs one.
    if (option == "--prefix") options.prefix = value;
    else if (option == "--accounts") options.accounts = value;
    else if (option == "--data") options.endings.data_folder = options.full_disk.data_folder = value;
    else if (option == "--filler") options.full_disk.filler = value;
    else if (!numeric) return false;
    else if (option == "--port") options.address.port = static_cast<unsigned short>(number);
    else if (option == "--host-pid") options.host_pid = number;
    else if (option == "--players") options.players = number;
    else if (option == "--watchers") options.watchers = number;
    else if (option == "--stalled") options.stalled = number;
    else if (option == "--seconds") options.seconds = number;
    else if (option == "--warm-up") options.warm_up_seconds = number;
    else if (option == "--endings-together") options.endings.together = number;
    else if (option == "--rounds") options.endings.rounds = number;
    else if (option == "--full-disk-saves") options.full_disk_saves = number;
    else return false;
  }
  bool scripted = options.endings.together > 0 || options.full_disk_saves > 0;
  if (scripted && options.endings.data_folder.empty()) return false;
  if (options.full_disk_saves > 0 && options.full_disk.filler.empty()) return false;
  // The program's name and whole pairs make argc odd: "--port 8080" gives 3, while a trailing
  // "--players" without its value gives 4, which the loop above would have passed over in silence.
  return argc % 2 == 1 && options.address.port != 0 && options.players > 0 && options.endings.rounds > 0;
}

// Runs work on the io thread and waits for its result.
template <class Work>
auto on_io(asio::io_context& io, Work work) {
  // The future also carries an exception thrown by work back to the caller. The io thread must be
  // running and must not call this itself, or get() would wait for a task that cannot start.
  std::packaged_task<std::invoke_result_t<Work>()> task(std::move(work));
  auto result = task.get_future();
  asio::post(io, [&task] { task(); });
  return result.get();
}

// The accounts of an earlier run (the cookie file) and sign-ups for the rest.
std::vector<Account> accounts_for(const LoadOptions& options, int count, Tally& tally) {
  std::vector<Account> accounts;
  if (!options.accounts.empty()) {
    std::ifstream in(options.accounts);
    for (Account account; in >> account.name >> account.cookie;) accounts.push_back(account);
  }
  // With 30 accounts in the file and a count of 50, known is 30 and the threads sign up 30 to 49;
  // with 80 in the file, known is 50, nobody is signed up and the surplus is cut off. The resize
  // comes before the threads, as they write to elements of the vector without a lock.
  const int known = std::min(count, static_cast<int>(accounts.size()));
  accounts.resize(static_cast<std::size_t>(std::max(count, known)));
  std::mutex faults;
  std::atomic<int> next{known};
  std::vector<std::thread> threads;
  for (int t = 0; t < options.sign_up_threads; ++t)
    threads.emplace_back([&] {
      // Each thread draws its index from next, so no account is taken twice; a thread stops once
      // it draws count or more.
      for (int i; (i = next++) < count;) {
        Account& account = accounts[static_cast<std::size_t>(i)];
        account.name = options.prefix + std::to_string(i);
        std::string fault;
        if (auto cookie = sign_up(options.address, account.name, password, fault)) {
          account.cookie = *cookie;
        } else {
          // The tally has no lock of its own, and several sign-ups can fail at once.
          std::lock_guard hold(faults);
          tally.error(fault);
        }
      }
    });
  for (std::thread& thread : threads) thread.join();
  // Written only when there were sign-ups to make, so a file that holds more accounts than this
  // run needs keeps them all.
  if (!options.accounts.empty() && known < count) {
    std::ofstream out(options.accounts);
    for (const Account& account : accounts) out << account.name << " " << account.cookie << "\n";
  }
  accounts.resize(static_cast<std::size_t>(count));
  return accounts;
}

// False as well when either screen is missing, as it is for a watcher that was never told a size.
bool same_screen(const grolt_server::ScreenCopy* one, const grolt_server::ScreenCopy* other, int lines) {
  if (!one || !other) return false;
  for (int row = 0; row < lines; ++row)
    if (one->row_text(row) != other->row_text(row)) return false;
  return true;
}

void print_row(const char* what, const std::string& value) { std::printf("| %-36s | %18s |\n", what, value.c_str()); }

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The drill's scripted steps play accounts of their own prefix.
int run_scripted(const LoadOptions& options) {
  // Each line as it comes: the drill shows them while the step runs.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Tally tally;
  // More pages gather gold than end together, so that a round need not
  // wait for the slowest.
  int pages = options.full_disk_saves > 0 ? options.full_disk_saves : 4 * options.endings.together;
  std::vector<Account> accounts = accounts_for(options, pages, tally);
  if (tally.errors > 0) {
    for (const std::string& text : tally.error_texts) std::cerr << "grolt-load: " << text << "\n";
    return 1;
  }
  if (options.full_disk_saves > 0) return run_full_disk_saves(options.address, accounts, options.full_disk);
  return run_endings_together(options.address, accounts, options.endings);
}

// Signs up the accounts, starts the pages on one io thread, lets them warm up, measures for the
// given seconds, compares the watchers' screens, stops the pages and prints the table. While the
// io thread runs, pages and tallies belong to it, so this thread reaches them through on_io; once
// it is joined, they are read directly.
int run(const LoadOptions& options) {
  if (options.endings.together > 0 || options.full_disk_saves > 0) return run_scripted(options);
  Tally tally, watcher_tally;
  std::vector<Account> accounts = accounts_for(options, options.players + options.stalled, tally);
  if (tally.errors > 0) {
    for (const std::string& text : tally.error_texts) std::cerr << "grolt-load: " << text << "\n";
    return 1;
  }
  std::int64_t host_kb_before = options.host_pid ? memory_of(options.host_pid).rss_kb : 0;
  std::size_t games_before = options.host_pid ? children_of(options.host_pid).size() : 0;

  asio::io_context io;
  // Keeps io.run() from returning while no operation is pending, such as before the first page
  // starts.
  auto work = asio::make_work_guard(io);
  std::thread io_thread([&io] { io.run(); });
  std::vector<std::shared_ptr<PlayerPage>> players;
  std::vector<std::shared_ptr<WatcherPage>> watchers;
  on_io(io, [&] {
    for (int i = 0; i < options.players + options.stalled; ++i) {
      // The stalled pages take the last accounts: with 50 players and 2 stalled, indexes 50 and
      // 51. players.front() is therefore a page that reads, which the watchers and the screen
      // comparison rely on.
      bool stalled = i >= options.players;
      auto player = std::make_shared<PlayerPage>(io, options.address, accounts[static_cast<std::size_t>(i)].name,
                                                 accounts[static_cast<std::size_t>(i)].cookie, tally,
                                                 static_cast<unsigned>(i + 1), stalled);
      players.push_back(player);
      player->start();
    }
    return 0;
  });
  Clock::time_point deadline = Clock::now() + start_deadline;
  // Only pages that read are told of their game's start, so the count is held against players
  // without the stalled ones. When the deadline passes, the run goes on with the games that did
  // start.
  while (on_io(io, [&] { return tally.games_started; }) < options.players && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  on_io(io, [&] {
    for (int i = 0; i < options.watchers; ++i) {
      watchers.push_back(std::make_shared<WatcherPage>(io, options.address, *players.front(), watcher_tally));
      watchers.back()->start();
    }
    return 0;
  });
  std::this_thread::sleep_for(std::chrono::seconds(options.warm_up_seconds));

  // CPU time is read just outside the measured window on both sides, so it covers all keys counted
  // in it and slightly more.
  double load_before = load_average();
  double cpu_before = options.host_pid ? own_cpu_seconds(options.host_pid) : 0;
  on_io(io, [&] { return tally.measuring = watcher_tally.measuring = true; });
  std::this_thread::sleep_for(std::chrono::seconds(options.seconds));
  on_io(io, [&] {
    tally.measuring = watcher_tally.measuring = false;
    return 0;
  });
  double cpu_after = options.host_pid ? own_cpu_seconds(options.host_pid) : 0;
  double load_after = load_average();
  std::int64_t host_kb_after = options.host_pid ? memory_of(options.host_pid).rss_kb : 0;
  ProcessMemory games_memory;
  std::vector<pid_t> games = options.host_pid ? children_of(options.host_pid) : std::vector<pid_t>{};
  for (pid_t game : games) {
    ProcessMemory one = memory_of(game);
    games_memory.rss_kb += one.rss_kb;
    games_memory.pss_kb += one.pss_kb;
  }
  int watchers_in_step = 0;
  if (!watchers.empty()) {
    on_io(io, [&] {
      // While the player still types, a watcher may be a frame behind; with the keys paused and
      // the output given time to settle, the two screens can be compared line by line.
      players.front()->pause_keys(true);
      return 0;
    });
    std::this_thread::sleep_for(settle_time);
    on_io(io, [&] {
      for (const auto& watcher : watchers) {
        watchers_in_step += same_screen(watcher->screen(), players.front()->screen(), 24);
      }
      return 0;
    });
  }
  on_io(io, [&] {
    for (const auto& player : players) player->stop();
    for (const auto& watcher : watchers) watcher->stop();
    return 0;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // Dropping the guard alone could leave run() waiting for reads still open; stop() makes it
  // return, and the join must come before the tallies are read below.
  work.reset();
  io.stop();
  io_thread.join();

  // Games of an earlier run on the same host are taken over, not started.
  std::size_t new_games = games.size() > games_before ? games.size() - games_before : 0;
  std::size_t game_count = games.size();
  double per_game = game_count ? 1.0 / static_cast<double>(game_count) : 0;
  // Seconds to microseconds, shared among the keys: 1.5 s of CPU over 7500 keys is 200 us. Without
  // keys the figure is 0.
  double cpu_per_key_us = tally.keys ? (cpu_after - cpu_before) * 1e6 / static_cast<double>(tally.keys) : 0;
  // The dashes match print_row: 36 and 18 characters plus a blank on each side make 38 and 20.
  std::printf("| %-36s | %18s |\n|%s|%s|\n", "measured", "figure", std::string(38, '-').c_str(),
              std::string(20, '-').c_str());
  print_row("players", std::to_string(options.players));
  print_row("seconds measured", std::to_string(options.seconds));
  print_row("load average (1 min) before/after", fixed(load_before, 1) + " / " + fixed(load_after, 1));
  print_row("keys sent", std::to_string(tally.keys));
  print_row("keys with no change in 500 ms", std::to_string(tally.unanswered));
  print_row("key round trip p50 (ms)", fixed(quantile(tally.round_trips_ms, 0.5), 2));
  print_row("key round trip p99 (ms)", fixed(quantile(tally.round_trips_ms, 0.99), 2));
  print_row("key round trip largest (ms)", fixed(quantile(tally.round_trips_ms, 1.0), 2));
  print_row("output frames / bytes per key",
            fixed(static_cast<double>(tally.frames) / std::max(1L, tally.keys), 2) + " / " +
                fixed(static_cast<double>(tally.bytes) / std::max(1L, tally.keys), 0));
  print_row("host CPU per key (us)", fixed(cpu_per_key_us, 1));
  print_row("host CPU (% of one core)", fixed((cpu_after - cpu_before) * 100 / options.seconds, 1));
  print_row("games running", std::to_string(game_count));
  // Only the growth is shared, and only among the new games: from 20000 to 24000 KB with 50 new
  // games is 80.0. With none there is nothing to divide by, hence the dash.
  print_row("host memory per game (KB)",
            new_games ? fixed(static_cast<double>(host_kb_after - host_kb_before) / static_cast<double>(new_games), 1)
                      : std::string("-"));
  print_row("game RSS per game (KB)", fixed(static_cast<double>(games_memory.rss_kb) * per_game, 0));
  print_row("game PSS per game (KB)", fixed(static_cast<double>(games_memory.pss_kb) * per_game, 0));
  print_row("games ended and started again", std::to_string(tally.endings));
  print_row("errors", std::to_string(tally.errors));
  print_row("disconnects", std::to_string(tally.disconnects));
  if (options.stalled > 0)
    print_row("pages that never read, dropped", std::to_string(tally.dropped) + " of " +
                                                    std::to_string(options.stalled));
  if (options.stalled > 0)
    print_row("dropped within (s)", fixed(tally.longest_until_dropped_s, 1));
  if (options.watchers > 0) {
    print_row("watchers", std::to_string(options.watchers));
    print_row("watcher delay p50 (ms)", fixed(quantile(watcher_tally.round_trips_ms, 0.5), 2));
    print_row("watcher delay p99 (ms)", fixed(quantile(watcher_tally.round_trips_ms, 0.99), 2));
    print_row("watcher delay largest (ms)", fixed(quantile(watcher_tally.round_trips_ms, 1.0), 2));
    print_row("watchers showing the player's screen", std::to_string(watchers_in_step) + " of " +
                                                          std::to_string(options.watchers));
    print_row("watcher errors / disconnects",
              std::to_string(watcher_tally.errors) + " / " + std::to_string(watcher_tally.disconnects));
  }
  for (const std::string& text : tally.error_texts) std::printf("error: %s\n", text.c_str());
  for (const std::string& text : watcher_tally.error_texts) std::printf("watcher error: %s\n", text.c_str());
  // One line for scripts (the drill).
  std::printf("figures: players=%d keys=%ld p99_ms=%.2f errors=%ld disconnects=%ld endings=%ld dropped=%ld "
              "games=%zu watchers_in_step=%d watcher_errors=%ld stalled_keys=%ld dropped_within_s=%.1f\n",
              options.players, tally.keys, quantile(tally.round_trips_ms, 0.99), tally.errors, tally.disconnects,
              tally.endings, tally.dropped, game_count, watchers_in_step,
              watcher_tally.errors + watcher_tally.disconnects, tally.stalled_keys, tally.longest_until_dropped_s);
  // Errors met during the load do not change the status; a script finds them in the figures line.
  return 0;
}

}  // namespace

// Status 2 means arguments that cannot be used, 1 a failed start or an exception, and otherwise
// the status comes from run.
int main(int argc, char** argv) {
  LoadOptions options;
  if (!parse_options(argc, argv, options)) {
    std::cerr << usage;
    return 2;
  }
  try {
    return run(options);
  } catch (const std::exception& failure) {
    std::cerr << "grolt-load: " << failure.what() << "\n";
    return 1;
  }
}
