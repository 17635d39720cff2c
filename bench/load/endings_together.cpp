#include "endings_together.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "scripted_page.h"

namespace grolt_load {
namespace asio = boost::asio;

namespace {

constexpr auto look_every = std::chrono::milliseconds(20);
// A key the screen has not answered by then changed nothing.
constexpr auto unanswered_after = std::chrono::milliseconds(400);
constexpr auto reopen_after = std::chrono::seconds(1);
constexpr auto gathering_time = std::chrono::minutes(5);
constexpr auto question_time = std::chrono::seconds(15);
// Eight games at the score file's lock, each retrying once a second.
constexpr auto ending_time = std::chrono::seconds(60);
constexpr auto lock_time = std::chrono::seconds(20);
constexpr int list_places = 10;

struct Step {
  int columns, rows;
  char key;
};
constexpr Step steps[] = {{-1, 0, 'h'}, {1, 0, 'l'}, {0, -1, 'k'}, {0, 1, 'j'},
                          {-1, -1, 'y'}, {1, -1, 'u'}, {-1, 1, 'b'}, {1, 1, 'n'}};
static_assert(std::size(steps) == 8);

// A page that walks to the gold it sees: a greedy step with the eight step
// keys towards the nearest '*', else towards the stairs and down them, else
// a run in a random direction; a few random steps when a step did not move.
struct Gatherer {
  std::shared_ptr<ScriptedPage> page;
  std::mt19937 random;
  bool held = false;  // the round steers it
  long frames_at_key = -1;
  Clock::time_point key_time{}, reopen_time{};
  std::optional<Place> place_at_key, stairs;
  bool stepped = false;
  int random_steps = 0;
};

char random_step(Gatherer& g) { return steps[std::uniform_int_distribution<int>(0, 7)(g.random)].key; }

char step_towards(Place from, Place to) {
  int columns = (to.column > from.column) - (to.column < from.column);
  int rows = (to.row > from.row) - (to.row < from.row);
  for (const Step& step : steps)
    if (step.columns == columns && step.rows == rows) return step.key;
  return '.';
}

std::string gathering_key(Gatherer& g) {
  const auto& screen = g.page->screen();
  if (screen.shows("[Press return to continue]")) return "\r";
  if (screen.shows("--More--") || screen.shows("--Press space to continue--")) return " ";
  std::optional<Place> me = player_shown(screen);
  // A question, a list or a prompt: leave it.
  if (screen.cursor().row == 0 || !me) return "\x1b";
  bool stuck = g.stepped && g.place_at_key == me;
  g.place_at_key = me;
  g.stepped = true;
  if (stuck) g.random_steps = 3;
  if (g.random_steps > 0) {
    --g.random_steps;
    return std::string(1, random_step(g));
  }
  if (std::optional<Place> gold = nearest_shown(screen, '*', *me)) return std::string(1, step_towards(*me, *gold));
  if (std::optional<Place> stairs = nearest_shown(screen, '%', *me)) g.stairs = stairs;
  if (g.stairs && *g.stairs == *me) {
    g.stairs.reset();
    g.stepped = false;
    return ">";
  }
  if (g.stairs) return std::string(1, step_towards(*me, *g.stairs));
  g.stepped = false;
  return std::string(1, static_cast<char>(random_step(g) - 'a' + 'A'));
}

void gather(Gatherer& g) {
  ScriptedPage& page = *g.page;
  Clock::time_point now = Clock::now();
  if (g.held) return;
  if (page.gone()) {
    // A game that ended (a death, or the round's quit) starts again.
    if (g.reopen_time == Clock::time_point{}) g.reopen_time = now + reopen_after;
    if (now < g.reopen_time) return;
    g.reopen_time = {};
    g.stairs.reset();
    g.stepped = false;
    page.open();
    return;
  }
  if (!page.playing()) return;
  if (page.frames() == g.frames_at_key && now - g.key_time < unanswered_after) return;
  // A game with gold waits for its round: no key, no turn, no danger.
  if (waits_for_command(page) && *gold_shown(page.screen()) > 0) return;
  g.frames_at_key = page.frames();
  g.key_time = now;
  page.send(gathering_key(g));
}

// Whether the game has answered its last key and waits for a command, with gold.
bool ready_to_end(const Gatherer& g) {
  return !g.held && waits_for_command(*g.page) && *gold_shown(g.page->screen()) > 0 &&
         (g.page->frames() != g.frames_at_key || Clock::now() - g.key_time >= unanswered_after);
}

// The list is emptied under the games' own lock, so that no game is
// entering a result meanwhile; it is truncated, not replaced, because the
// games hold it open.
bool empty_score_list(const std::filesystem::path& data_folder) {
  std::filesystem::path scores = data_folder / "scores";
  std::string lock = (scores / "grolt52.lck").string();
  Clock::time_point give_up = Clock::now() + lock_time;
  int fd;
  while ((fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444)) < 0) {
    if (errno != EEXIST || Clock::now() > give_up) return false;
    ::usleep(20'000);
  }
  ::close(fd);
  int emptied = ::truncate((scores / "grolt52.scr").c_str(), 0);
  bool done = emptied == 0 || errno == ENOENT;
  ::unlink(lock.c_str());
  return done;
}

struct Listed {
  std::string name;
  int gold = 0;
  bool matched = false;
};

// The entries of /scores.json, read by hand: the host writes it compactly,
// and player names are plain.
std::optional<std::vector<Listed>> score_list(const HostAddress& address) {
  int status = 0;
  std::string body = fetch_page(address, "/scores.json", status);
  if (status != 200) return std::nullopt;
  std::vector<Listed> list;
  const std::string player = "\"player\":\"", gold = "\"gold\":";
  for (std::size_t at = body.find(player); at != std::string::npos; at = body.find(player, at)) {
    at += player.size();
    std::size_t end = body.find('"', at);
    std::size_t figure = body.find(gold, end);
    if (end == std::string::npos || figure == std::string::npos) return std::nullopt;
    list.push_back({body.substr(at, end - at), std::atoi(body.c_str() + figure + gold.size())});
  }
  return list;
}

struct Ended {
  std::string name;
  int gold = 0;
};

struct Totals {
  int rounds = 0, skipped = 0, results = 0, found = 0, evicted = 0, lost = 0, asked_to_wait = 0;
};

// Every result must be on the list, unless ten results at least as good are
// there: the list keeps ten, and an honest eviction only ever leaves
// results that rank above the evicted one. Anything else is a lost update.
void check_round(int round, const std::vector<Ended>& ended, std::vector<Listed> list, Totals& totals) {
  int found = 0, evicted = 0;
  std::vector<std::string> lost;
  std::string golds;
  for (const Ended& result : ended) {
    if (!golds.empty()) golds += " ";
    golds += std::to_string(result.gold);
    auto entry = std::find_if(list.begin(), list.end(), [&](const Listed& listed) {
      return !listed.matched && listed.name == result.name && listed.gold == result.gold;
    });
    if (entry != list.end()) {
      entry->matched = true;
      ++found;
    } else if (list.size() >= list_places &&
               std::all_of(list.begin(), list.end(), [&](const Listed& l) { return l.gold >= result.gold; })) {
      ++evicted;
    } else {
      lost.push_back(result.name + " " + std::to_string(result.gold));
    }
  }
  std::string lost_text;
  for (const std::string& one : lost) {
    lost_text += lost_text.empty() ? ": LOST " : ", ";
    lost_text += one;
  }
  std::printf("round %d: %zu games quit at one moment with %s gold; the list holds %zu results: %d of them, %zu of "
              "other games; %d pushed out by ten better results; %zu lost%s\n",
              round, ended.size(), golds.c_str(), list.size(), found, list.size() - static_cast<std::size_t>(found),
              evicted, lost.size(), lost_text.c_str());
  std::fflush(stdout);
  totals.results += static_cast<int>(ended.size());
  totals.found += found;
  totals.evicted += evicted;
  totals.lost += static_cast<int>(lost.size());
}

class EndingsRun {
 public:
  EndingsRun(asio::io_context& io, const HostAddress& address, const std::vector<Account>& accounts,
             const EndingsDrill& drill)
      : address_(address), drill_(drill) {
    unsigned seed = 1;
    for (const Account& account : accounts) {
      auto page = std::make_shared<ScriptedPage>(io, address, account.name, account.cookie);
      Gatherer& g = gatherers_.emplace_back();
      g.page = page;
      g.random.seed(seed++);
      page->open();
    }
  }

  asio::awaitable<int> run() {
    for (int round = 1; round <= drill_.rounds; ++round) {
      Clock::time_point start = Clock::now();
      std::vector<Gatherer*> chosen = co_await gathered();
      gathering_seconds_ = std::chrono::duration<double>(Clock::now() - start).count();
      if (chosen.empty()) {
        std::printf("round %d: %d games with gold not gathered within %lld s\n", round, drill_.together,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(gathering_time).count()));
        break;
      }
      if (!co_await end_together(round, chosen)) {
        ++totals_.skipped;
        --round;
        if (totals_.skipped > drill_.rounds) break;
      }
      for (Gatherer* g : chosen) g->held = false;
    }
    for (Gatherer& g : gatherers_) g.page->close();
    std::printf("figures: endings rounds=%d results=%d found=%d evicted=%d lost=%d skipped=%d asked_to_wait=%d\n",
                totals_.rounds, totals_.results, totals_.found, totals_.evicted, totals_.lost, totals_.skipped,
                totals_.asked_to_wait);
    co_return totals_.lost == 0 && totals_.rounds == drill_.rounds ? 0 : 1;
  }

 private:
  void look() {
    for (Gatherer& g : gatherers_) gather(g);
  }

  // Waits until the round's number of games have gold and wait for a command.
  asio::awaitable<std::vector<Gatherer*>> gathered() {
    Clock::time_point give_up = Clock::now() + gathering_time;
    while (Clock::now() < give_up) {
      std::vector<Gatherer*> ready;
      for (Gatherer& g : gatherers_)
        if (ready_to_end(g)) ready.push_back(&g);
      if (static_cast<int>(ready.size()) >= drill_.together) {
        ready.resize(static_cast<std::size_t>(drill_.together));
        for (Gatherer* g : ready) g->held = true;
        co_return ready;
      }
      look();
      co_await pause_for(look_every);
    }
    co_return std::vector<Gatherer*>{};
  }

  // Waits, the other pages gathering on, until every chosen page passes the test.
  template <class Test>
  asio::awaitable<bool> all_of_chosen(const std::vector<Gatherer*>& chosen, std::chrono::seconds within, Test test) {
    Clock::time_point give_up = Clock::now() + within;
    while (Clock::now() < give_up) {
      if (std::all_of(chosen.begin(), chosen.end(), [&](Gatherer* g) { return test(*g); })) co_return true;
      look();
      co_await pause_for(look_every);
    }
    co_return false;
  }

  // Each chosen game is asked to quit; once every one shows the question,
  // one loop answers it and the ending's return for all of them.
  asio::awaitable<bool> end_together(int round, const std::vector<Gatherer*>& chosen) {
    std::vector<Ended> ended;
    for (Gatherer* g : chosen) ended.push_back({g->page->name(), *gold_shown(g->page->screen())});
    if (!empty_score_list(drill_.data_folder)) {
      std::printf("round %d: the score file's lock stayed taken; round played again\n", round);
      co_return false;
    }
    for (Gatherer* g : chosen) {
      g->page->send("Q");
      g->frames_at_key = g->page->frames();
    }
    // A message shown before the question asks for a space first.
    bool asked = co_await all_of_chosen(chosen, question_time, [](Gatherer& g) {
      ScriptedPage& page = *g.page;
      if (page.gone()) return false;
      if (page.screen().shows("--More--") && page.frames() != g.frames_at_key) {
        g.frames_at_key = page.frames();
        page.send(" ");
      }
      return message_line(page.screen()).find("really quit?") != std::string::npos &&
             !page.screen().shows("--More--");
    });
    if (!asked) {
      for (Gatherer* g : chosen)
        if (!g->page->gone()) g->page->send("n");
      std::printf("round %d: not every game came to the quit question; round played again\n", round);
      co_return false;
    }
    Clock::time_point moment = Clock::now();
    for (Gatherer* g : chosen) g->page->send("y\r");
    // The games take the lock one after the other, each retrying once a
    // second; one that finds it taken five times asks whether to wait, and a
    // player who wants the result entered answers yes.
    int asked_to_wait = 0;
    bool told = co_await all_of_chosen(chosen, ending_time, [&asked_to_wait](Gatherer& g) {
      ScriptedPage& page = *g.page;
      if (!page.gone() && page.screen().shows("If so, type \"y\"") && g.frames_at_key >= 0) {
        g.frames_at_key = -1;
        ++asked_to_wait;
        page.send("y\r");
      }
      return page.ended() || page.gone();
    });
    totals_.asked_to_wait += asked_to_wait;
    int not_told = 0;
    for (Gatherer* g : chosen) not_told += g->page->ended() ? 0 : 1;
    if (!told || not_told > 0)
      std::printf("round %d: %d pages were not told that their game ended\n", round, not_told);
    if (asked_to_wait > 0)
      std::printf("round %d: %d games found the score file busy five times and asked whether to wait; answered yes\n",
                  round, asked_to_wait);
    std::optional<std::vector<Listed>> list = score_list(address_);
    if (!list) {
      std::printf("round %d: the host's /scores.json could not be read\n", round);
      co_return false;
    }
    ++totals_.rounds;
    std::printf("round %d: gold gathered in %.1f s, the endings took %.1f s\n", round, gathering_seconds_,
                std::chrono::duration<double>(Clock::now() - moment).count());
    check_round(round, ended, *list, totals_);
    co_return true;
  }

  HostAddress address_;
  EndingsDrill drill_;
  std::vector<Gatherer> gatherers_;
  Totals totals_;
  double gathering_seconds_ = 0;
};

}  // namespace

int run_endings_together(const HostAddress& address, const std::vector<Account>& accounts,
                         const EndingsDrill& drill) {
  return run_script([&](asio::io_context& io) -> asio::awaitable<int> {
    EndingsRun run(io, address, accounts, drill);
    co_return co_await run.run();
  });
}

}  // namespace grolt_load
