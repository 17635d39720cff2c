// What the host's copy of a game's screen costs: the real game, walked from a
// fixed dungeon under a pseudo-terminal, its output kept key by key; then
// that output fed to a fresh copy, the ending check on its last row, and the
// repaint a page that arrives is sent.
#include <benchmark/benchmark.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game_process.h"
#include "game_session.h"
#include "screen_copy.h"

namespace {

using namespace grolt_server;

constexpr int WALK_KEYS = 300;
// Once a key's output has started, this long without more ends it; a key
// into a wall changes nothing, and is given up on after FIRST_OUTPUT.
constexpr std::chrono::milliseconds QUIET{20};
constexpr std::chrono::milliseconds FIRST_OUTPUT{500};

struct recorded_game {
  std::vector<std::string> outputs;  // what the game wrote for each key, the first screen first
  std::size_t bytes = 0;
};

// Runs IO until output has come after WRITTEN bytes and then stopped.
void wait_for_output(boost::asio::io_context& io, const std::string& output, std::size_t written,
                     std::chrono::milliseconds first = FIRST_OUTPUT) {
  auto give_up = std::chrono::steady_clock::now() + first;
  while (output.size() == written && std::chrono::steady_clock::now() < give_up) {
    io.restart();
    io.run_one_for(QUIET);
  }
  for (std::size_t before = 0; before != output.size();) {
    before = output.size();
    io.restart();
    io.run_for(QUIET);
  }
}

struct step {
  char key;
  int row, column;
};
constexpr step STEPS[] = {
    {'h', 0, -1}, {'j', 1, 0}, {'k', -1, 0}, {'l', 0, 1}, {'y', -1, -1}, {'u', -1, 1}, {'b', 1, -1}, {'n', 1, 1},
};
constexpr int DIRECTION_COUNT = 8;
static_assert(std::size(STEPS) == DIRECTION_COUNT);

// A step seen to fail (into a doorway aslant, say) weighs more than any
// number of visits.
constexpr int BLOCKED_WEIGHT = 1000;

// A player who reads the screen: each step goes where the '@' has stood
// least often, keeping its direction on a tie, so the walk explores rooms
// and passages and fights what it meets instead of pushing against walls.
struct explorer {
  std::map<std::pair<int, int>, int> visits;
  std::map<std::pair<std::pair<int, int>, int>, int> blocked;
  std::pair<int, int> last_spot{-1, -1};
  int direction = 0;

  char next_step(const ScreenCopy& screen) {
    int row = 1, column = -1;
    for (; row < screen.lines() - 1 && column < 0; ++row) column = static_cast<int>(screen.row_text(row).find('@'));
    if (column < 0) return STEPS[direction].key;
    std::pair<int, int> spot{row - 1, column};
    if (spot == last_spot) ++blocked[{spot, direction}];
    ++visits[spot];
    last_spot = spot;
    int best = -1, best_weight = 0;
    for (int turn = 0; turn < DIRECTION_COUNT; ++turn) {
      int candidate = (direction + turn) % DIRECTION_COUNT;
      std::pair<int, int> to{spot.first + STEPS[candidate].row, spot.second + STEPS[candidate].column};
      std::string ground = screen.cell(to.first, to.second).text;
      bool walkable = to.first >= 1 && to.first < screen.lines() - 1 && !ground.empty() && ground != " " &&
                      ground != "-" && ground != "|";
      if (!walkable) continue;
      int weight = visits[to] + BLOCKED_WEIGHT * blocked[{spot, candidate}];
      if (best < 0 || weight < best_weight) {
        best = candidate;
        best_weight = weight;
      }
    }
    if (best >= 0) direction = best;
    return STEPS[direction].key;
  }
};

recorded_game record_a_walk() {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "grolt-screen-bench";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  LaunchPlan plan;
  plan.program = GROLT_BINARY;
  plan.environment = {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin", "HOME=" + folder.string(),
                      "LOGNAME=bench", "GROLT_RECORD=-", "GROLT_DUMP_DIR=-", "GROLT_SCORE_DIR=" + folder.string(),
                      "SEED=11"};
  plan.working_folder = folder;
  boost::asio::io_context io;
  std::string output;
  ScreenCopy screen(plan.columns, plan.lines);
  GameProcess::Handlers handlers;
  handlers.output = [&](std::string_view bytes) {
    output += bytes;
    screen.feed(bytes);
  };
  handlers.exited = [](int) {};
  std::shared_ptr<GameProcess> game = GameProcess::start(io, plan, std::move(handlers));
  recorded_game recorded;
  std::size_t kept = 0;
  auto keep_output = [&] {
    recorded.outputs.push_back(output.substr(kept));
    kept = output.size();
  };
  wait_for_output(io, output, 0, std::chrono::seconds(10));
  keep_output();
  explorer player;
  for (int key = 0; key < WALK_KEYS; ++key) {
    bool more = screen.row_text(0).find("--More--") != std::string::npos;
    game->write(std::string(1, more ? ' ' : player.next_step(screen)));
    wait_for_output(io, output, kept);
    keep_output();
  }
  game->hang_up(std::chrono::seconds(1), [] {});
  io.restart();
  io.run_for(std::chrono::seconds(2));
  std::filesystem::remove_all(folder);
  recorded.bytes = output.size();
  return recorded;
}

const recorded_game& walk() {
  static const recorded_game recorded = record_a_walk();
  return recorded;
}

void BM_CopyFedAGamesOutput(benchmark::State& state) {
  const recorded_game& recorded = walk();
  for (auto _ : state) {
    ScreenCopy screen(80, 24);
    for (const std::string& output : recorded.outputs) {
      screen.feed(output);
      benchmark::DoNotOptimize(screen.row_starts_with(screen.lines() - 1, ending_prompt));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(recorded.outputs.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(recorded.bytes));
  state.counters["bytes_per_key"] = static_cast<double>(recorded.bytes) / static_cast<double>(recorded.outputs.size());
}
BENCHMARK(BM_CopyFedAGamesOutput)->Unit(benchmark::kMillisecond);

ScreenCopy& walked_screen() {
  static ScreenCopy screen(80, 24);
  static bool fed = false;
  if (!fed) {
    for (const std::string& output : walk().outputs) screen.feed(output);
    fed = true;
  }
  return screen;
}

void BM_EndingCheckOfTheLastRow(benchmark::State& state) {
  ScreenCopy& screen = walked_screen();
  for (auto _ : state) benchmark::DoNotOptimize(screen.row_starts_with(screen.lines() - 1, ending_prompt));
}
BENCHMARK(BM_EndingCheckOfTheLastRow);

void BM_RepaintOfAWalkedScreen(benchmark::State& state) {
  ScreenCopy& screen = walked_screen();
  for (auto _ : state) benchmark::DoNotOptimize(screen.repaint());
}
BENCHMARK(BM_RepaintOfAWalkedScreen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
