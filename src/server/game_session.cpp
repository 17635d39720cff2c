/*
 * Runs one player's game from taking the lock to its exit, and connects it to the attached pages.
 * begin takes the lock or polls for it, and start launches the process; from then on output goes
 * to the screen copy and to the viewers, while keys come in from the player's page alone. The
 * phase only moves forward, from waiting for the lock through running to hanging up, and decides
 * which calls have an effect. Timers and process callbacks hold weak pointers, so a shared pointer
 * must own the session before begin is called, and a late callback does nothing once the session
 * is gone.
 */
#include "game_session.h"

#include <sys/wait.h>

#include <algorithm>
#include <system_error>

namespace grolt_server {

namespace {

// With the default old_game_wait of 30 seconds this gives about 150 tries.
constexpr std::chrono::milliseconds lock_poll_interval{200};

}  // namespace

// A page 120 columns wide gets 80, and one of 50 gets 70.
int clamp_columns(int columns) { return std::clamp(columns, fewest_columns, most_columns); }
int clamp_lines(int lines) { return std::clamp(lines, fewest_lines, most_lines); }

GameSession::GameSession(GameHub& hub, std::string name, int columns, int lines)
    : hub_(hub),
      name_(std::move(name)),
      screen_(clamp_columns(columns), clamp_lines(lines)),
      idle_timer_(hub.io_),
      lock_timer_(hub.io_) {}

// True also means "still waiting for the lock". On false the hub is not told through game_gone, so
// the return value is the caller's one sign of the failure.
bool GameSession::begin() {
  try {
    make_game_folders(hub_.settings_, name_);
    std::optional<RunningLock> lock = RunningLock::take(hub_.settings_, name_);
    if (!lock) {
      wait_for_lock(std::chrono::steady_clock::now() + hub_.settings_.old_game_wait);
      return true;
    }
    return start(*lock);
  } catch (const std::system_error&) {
    fail("the game could not be started");
    return false;
  }
}

// An old game of a host that stopped without its hang-up still holds the
// lock while it saves itself; its save must be complete before the restore.
void GameSession::wait_for_lock(std::chrono::steady_clock::time_point deadline) {
  lock_timer_.expires_after(lock_poll_interval);
  lock_timer_.async_wait([weak = weak_from_this(), deadline](boost::system::error_code error) {
    std::shared_ptr<GameSession> self = weak.lock();
    if (!self || error || self->phase_ != Phase::waiting_for_lock) return;
    try {
      std::optional<RunningLock> lock = RunningLock::take(self->hub_.settings_, self->name_);
      if (lock) {
        // begin returned long ago, so a failed start has to reach the hub through game_gone; start
        // itself has told the pages.
        if (!self->start(*lock)) self->hub_.game_gone(self->name_);
        return;
      }
    } catch (const std::system_error&) {
      self->fail("the game could not be started");
      self->hub_.game_gone(self->name_);
      return;
    }
    // The deadline is looked at after a try, so even a wait of zero gets one more attempt at the
    // lock.
    if (std::chrono::steady_clock::now() < deadline) {
      self->wait_for_lock(deadline);
      return;
    }
    self->fail("an earlier game of yours is still saving itself; try again in a minute");
    self->hub_.game_gone(self->name_);
  });
}

bool GameSession::start(const RunningLock& lock) {
  LaunchPlan plan = game_launch_plan(hub_.settings_, name_, lock, screen_.columns(), screen_.lines());
  GameProcess::Handlers handlers;
  handlers.output = [weak = weak_from_this()](std::string_view bytes) {
    if (std::shared_ptr<GameSession> self = weak.lock()) self->show_output(bytes);
  };
  handlers.exited = [weak = weak_from_this()](int status) {
    if (std::shared_ptr<GameSession> self = weak.lock()) self->game_exited(status);
  };
  // Read before the launch, while the new game cannot yet have touched the save.
  std::optional<std::filesystem::file_time_type> save_before = save_time();
  try {
    process_ = GameProcess::start(hub_.io_, plan, std::move(handlers));
  } catch (const std::system_error&) {
    fail("the game could not be started");
    return false;
  }
  phase_ = Phase::running;
  // Arguments are present just when the plan restores a save, so a fresh game leaves this empty.
  if (!plan.arguments.empty()) restored_save_time_ = save_before;
  hub_.tell(name_, plan.arguments.empty() ? "started" : "restored");
  for (const Attached& attached : viewers_) send_screen(*attached.viewer);
  tell_watcher_count();
  // A player who left during the wait for the lock set no idle timer, as detach does that for a
  // running game only.
  if (!player()) watch_for_idleness();
  return true;
}

void GameSession::attach_player(std::shared_ptr<Viewer> viewer, std::string_view where, int columns, int lines) {
  // The old entry goes before the new one is added, which keeps at most one player in the list. A
  // page that attaches again is not told that it was replaced by itself.
  std::shared_ptr<Viewer> previous = take_player();
  if (previous && previous != viewer) previous->state("taken", where);
  viewers_.push_back({viewer, true});
  idle_timer_.cancel();
  // This covers a game that is hanging up too: its process keeps its size, and game_exited hands
  // the new one to the hub with the returning page.
  if (phase_ != Phase::running) {
    // The game that starts (or is restored) for this page gets its size; the
    // page is shown the screen then.
    screen_.resize(clamp_columns(columns), clamp_lines(lines));
    return;
  }
  // resize accepts the player's viewer alone, so the page must be in the list by now. It repaints
  // only the watchers, and nothing when the size is unchanged, hence the send_screen after it.
  resize(viewer.get(), columns, lines);
  send_screen(*viewer);
  viewer->watchers(watcher_count());
}

void GameSession::attach_watcher(std::shared_ptr<Viewer> viewer) {
  viewers_.push_back({viewer, false});
  // During the wait for the lock there is no screen to show; start sends it later.
  if (phase_ != Phase::waiting_for_lock) send_screen(*viewer);
  tell_watcher_count();
}

void GameSession::catch_up(const Viewer* viewer) {
  if (phase_ == Phase::waiting_for_lock) return;
  auto found = std::find_if(viewers_.begin(), viewers_.end(),
                            [viewer](const Attached& a) { return !a.player && a.viewer.get() == viewer; });
  if (found == viewers_.end()) return;
  // This copy keeps the viewer alive, and does not depend on the iterator, should the list change
  // during the calls.
  std::shared_ptr<Viewer> watcher = found->viewer;
  send_screen(*watcher);
  watcher->watchers(watcher_count());
}

void GameSession::send_screen(Viewer& viewer) {
  // The size goes first, so that the repaint lands on a terminal of the right shape.
  viewer.screen_size(screen_.columns(), screen_.lines());
  viewer.output(screen_.repaint());
  viewer.state("playing", "");
}

std::size_t GameSession::watcher_count() const {
  return static_cast<std::size_t>(
      std::count_if(viewers_.begin(), viewers_.end(), [](const Attached& a) { return !a.player; }));
}

void GameSession::tell_watcher_count() {
  std::size_t count = watcher_count();
  // A viewer told may go away in the call; the list is copied first.
  std::vector<Attached> viewers = viewers_;
  for (const Attached& attached : viewers) attached.viewer->watchers(count);
}

void GameSession::keys(const Viewer* viewer, std::string_view bytes) {
  // Keys from a watcher are dropped here, and do not count for last_key_ either.
  if (phase_ != Phase::running || !viewer || viewer != player()) return;
  last_key_ = std::chrono::steady_clock::now();
  process_->write(bytes);
}

void GameSession::resize(const Viewer* viewer, int columns, int lines) {
  if (phase_ != Phase::running || !viewer || viewer != player()) return;
  columns = clamp_columns(columns);
  lines = clamp_lines(lines);
  // Sizes are compared after clamping: a page going from 120x40 to 130x50 stays at 80x32, and
  // nothing is redrawn.
  if (columns == screen_.columns() && lines == screen_.lines()) return;
  // The copy changes before the process is told, so what the game draws for the new size meets a
  // copy of that size.
  screen_.resize(columns, lines);
  process_->resize(columns, lines);
  // A watcher's terminal takes the new size before the game redraws on it.
  for (const Attached& attached : viewers_) {
    if (!attached.player) send_screen(*attached.viewer);
  }
}

void GameSession::detach(const Viewer* viewer) {
  // Asked before the erase, after which player() could no longer find the page.
  bool was_player = viewer && viewer == player();
  std::size_t erased =
      std::erase_if(viewers_, [viewer](const Attached& attached) { return attached.viewer.get() == viewer; });
  if (erased > 0 && !was_player) tell_watcher_count();
  if (!was_player || phase_ != Phase::running) return;
  watch_for_idleness();
  // The prompt may be on the screen already with no further output to come, so show_output would
  // not get to answer it.
  answer_ending_if_alone();
}

void GameSession::watch_for_idleness() {
  const GameSettings& settings = hub_.settings_;
  // With idle_seconds at 5 the wait is 5 seconds; at 0 the default of 15 minutes applies.
  std::chrono::seconds idle = settings.idle_seconds > 0 ? std::chrono::seconds(settings.idle_seconds)
                                                         : std::chrono::minutes(settings.idle_minutes);
  idle_timer_.expires_after(idle);
  idle_timer_.async_wait([weak = weak_from_this()](boost::system::error_code error) {
    std::shared_ptr<GameSession> self = weak.lock();
    // A wait that had already expired when the timer was cancelled still arrives without an error,
    // so the player and the phase are checked again.
    if (!self || error || self->player() || self->phase_ != Phase::running) return;
    self->hang_up();
  });
}

void GameSession::hang_up() {
  if (phase_ != Phase::running) return;
  phase_ = Phase::hanging_up;
  hung_up_by_host_ = true;
  idle_timer_.cancel();
  process_->hang_up(hub_.settings_.exit_grace, [weak = weak_from_this()] {
    if (std::shared_ptr<GameSession> self = weak.lock()) self->hub_.game_killed(self->name_);
  });
}

void GameSession::hang_up_for_shut_down() {
  // Set even if the game is already hanging up: game_exited then tells no page and brings none
  // back.
  shut_down_ = true;
  if (phase_ == Phase::waiting_for_lock) {
    lock_timer_.cancel();
    hub_.game_gone(name_);
    return;
  }
  hang_up();
}

void GameSession::show_output(std::string_view bytes) {
  // The copy is fed first because the check for the ending reads its last row.
  screen_.feed(bytes);
  for (const Attached& attached : viewers_) attached.viewer->output(bytes);
  answer_ending_if_alone();
}

// The ending's last prompt holds the game's exit, and with it the record of
// the game, until someone answers; with nobody there the host does.
void GameSession::answer_ending_if_alone() {
  // Rows count from zero, so on 24 lines this is row 23.
  bool waiting = screen_.row_starts_with(screen_.lines() - 1, ending_prompt);
  if (!waiting) {
    // With the prompt gone the next one may be answered again; while it stays, the flag limits the
    // host to one return however often output arrives.
    ending_answered_ = false;
    return;
  }
  if (player() || ending_answered_ || phase_ != Phase::running) return;
  ending_answered_ = true;
  process_->write("\r");
}

// Empty when the time cannot be read, which game_exited takes as no save.
std::optional<std::filesystem::file_time_type> GameSession::save_time() const {
  std::error_code error;
  std::filesystem::file_time_type time = std::filesystem::last_write_time(save_file(hub_.settings_, name_), error);
  if (error) return std::nullopt;
  return time;
}

void GameSession::game_exited(int status) {
  // Read before the hub is told, since a page handed back below may lead to another game using the
  // same file.
  std::optional<std::filesystem::file_time_type> save = save_time();
  bool saved = save.has_value();
  // A save the game could not read stays as it was; its message is on the
  // screen.
  bool restore_failed = saved && restored_save_time_ == save;
  // Hung up at its ending, a game enters the result and exits with 0; one
  // that leaves no save otherwise found no room for it, and is gone.
  bool unsaved = (hung_up_by_host_ || shut_down_) && !saved && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // game_gone may drop the hub's hold on this session, yet name_ and screen_ are still used after
  // it.
  std::shared_ptr<GameSession> keep_alive = shared_from_this();
  std::shared_ptr<Viewer> returning;
  if (!shut_down_) {
    // Taking the player out leaves only watchers for the loop below.
    std::shared_ptr<Viewer> page = take_player();
    // A page that came back while its idle game was saving plays on at once.
    if (page && hung_up_by_host_ && saved && !restore_failed) {
      // This page gets no closing state; it goes back to the hub once game_gone has reported this
      // session finished.
      returning = page;
    } else if (page && restore_failed) {
      page->state("error", "the saved game could not be restored");
    } else if (page && unsaved) {
      page->state("error", "the game could not be saved");
    } else if (page) {
      page->state("ended", "");
    }
    for (const Attached& attached : viewers_) attached.viewer->state(saved ? "saved" : "ended", "");
  }
  viewers_.clear();
  idle_timer_.cancel();
  hub_.tell(name_, saved ? "saved" : unsaved ? "unsaved" : "ended");
  hub_.game_gone(name_);
  if (returning) hub_.attach_player(name_, returning, screen_.columns(), screen_.lines(), "");
}

// Tells the pages and lets go of them, but leaves it to the caller to report the session gone.
void GameSession::fail(std::string_view text) {
  for (const Attached& attached : viewers_) attached.viewer->state("error", text);
  viewers_.clear();
}

Viewer* GameSession::player() const {
  auto found = std::find_if(viewers_.begin(), viewers_.end(), [](const Attached& a) { return a.player; });
  return found == viewers_.end() ? nullptr : found->viewer.get();
}

std::shared_ptr<Viewer> GameSession::take_player() {
  auto found = std::find_if(viewers_.begin(), viewers_.end(), [](const Attached& a) { return a.player; });
  if (found == viewers_.end()) return nullptr;
  // Copied before the erase, which destroys the list's own reference.
  std::shared_ptr<Viewer> page = found->viewer;
  viewers_.erase(found);
  return page;
}

}  // namespace grolt_server
