/*
 * Writes a row to the games table when a game starts and closes it when its end is told or, after
 * a restart, worked out from the player's folder. The hub's events go through record(), while
 * recover() deals with rows still marked running before new games begin. Both close rows through
 * finish_running(), which touches running rows only, so an ending once written stays as it is.
 */
#include "games_table.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <thread>

namespace grolt_server {
namespace {

// The game's save and the lock an old game holds while it runs.
constexpr const char* save_file_name = "grolt52.sav";
constexpr const char* running_lock_name = ".running";
constexpr std::chrono::milliseconds lock_poll{50};

// Waits until no process holds the player's lock, or the deadline passes.
void wait_for_old_game(const std::filesystem::path& folder, std::chrono::steady_clock::time_point deadline) {
  // A missing lock file, or a symbolic link in its place, makes the open fail, and that counts as
  // no game running.
  int fd = ::open((folder / running_lock_name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  // The lock is tried before the clock is read, so one attempt is made even past the deadline.
  while (flock(fd, LOCK_EX | LOCK_NB) != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(lock_poll);
  ::close(fd);
}

}  // namespace

void GamesTable::record(std::string_view player, std::string_view event) {
  // A restored game gets a new row; the row that was closed as saved is not reopened.
  if (event == "started" || event == "restored") {
    // A row left running by a game the hub never reported is over now.
    finish_running(player, "ended");
    db_.prepare("INSERT INTO games (player, started, how) VALUES (?, ?, 'running')")
        .bind(1, player)
        .bind(2, clock_())
        .run();
  } else if (event == "saved" || event == "ended" || event == "killed" || event == "unsaved") {
    finish_running(player, event);
  }
}

void GamesTable::finish_running(std::string_view player, std::string_view how) {
  db_.prepare("UPDATE games SET how = ?, ended = ? WHERE player = ? AND how = 'running'")
      .bind(1, how)
      .bind(2, clock_())
      .bind(3, player)
      .run();
}

void GamesTable::recover(const std::filesystem::path& players_folder, std::chrono::milliseconds wait) {
  std::vector<std::string> players;
  Statement query = db_.prepare("SELECT DISTINCT player FROM games WHERE how = 'running'");
  while (query.step()) players.push_back(query.text(0));
  // The deadline is shared by all players: three held locks with a wait of 5 seconds cost about 5
  // seconds, not 15.
  auto deadline = std::chrono::steady_clock::now() + wait;
  for (const std::string& player : players) {
    std::filesystem::path folder = players_folder / player;
    wait_for_old_game(folder, deadline);
    std::error_code ignored;
    // The save is looked for only after the wait, since an old game may write it while shutting
    // down. A failed lookup counts as no save.
    finish_running(player, std::filesystem::exists(folder / save_file_name, ignored) ? "saved" : "ended");
  }
}

std::vector<GameRow> GamesTable::games_of(std::string_view player) {
  std::vector<GameRow> rows;
  Statement query = db_.prepare("SELECT id, player, started, how FROM games WHERE player = ? ORDER BY id");
  query.bind(1, player);
  while (query.step()) rows.push_back({query.number(0), query.text(1), query.number(2), query.text(3)});
  return rows;
}

}  // namespace grolt_server
