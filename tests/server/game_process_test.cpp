// A game's process: how it is started (environment, folder, descriptors,
// session, limits, lock), its input and output, its resize, its hang-up,
// and its kill when it does not leave.
#include "game_process.h"

#include "game_launch.h"
#include "support/game_test_support.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <algorithm>
#include <csignal>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace grolt_server::testing {
namespace {

// Starts programs the way the host starts a game and lets them tell from the inside what they were
// given. A test takes a launch plan, usually from plan_for, which keeps the game's own plan but
// swaps the program; ProcessRun starts it and gathers its output while run_until turns io. The
// output is then cut into lines or looked up by label and compared with the settings. Tests that
// end a process also check that no child is left behind. The last tests look at the plan, the
// folders and the player names without starting anything.
std::vector<std::string> output_lines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    // The output comes through a terminal, which ends its lines with "\r\n"; without this the
    // compared values would carry a "\r".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The value a labelled line "LABEL: VALUE" of the output holds.
std::string labelled(const std::string& output, const std::string& label) {
  // The first line with the label wins, so a test that waits for a newer value has to clear the
  // output first. "size: 24 80" gives "24 80" for the label "size".
  for (const std::string& line : output_lines(output)) {
    if (line.starts_with(label + ": ")) return line.substr(label.size() + 2);
  }
  // A text that names the label, and not an empty string, so that a failed comparison shows which
  // line was missing.
  return "(no " + label + ")";
}

bool no_child_left() {
  int status;
  // waitpid gives 0 while a child still runs and a pid when it has just collected a dead one. Only
  // an error with ECHILD means that there is no child at all, neither running nor waiting to be
  // collected.
  return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

class GameProcessTest : public ::testing::Test {
 protected:
  // The player's folder must exist before a test takes the lock, which is a file in it.
  GameProcessTest() : settings(settings_in(folder.path())) { make_game_folders(settings, "Ede"); }

  LaunchPlan plan_for(const std::filesystem::path& program, std::vector<std::string> arguments = {}) {
    // The lock must be free when this is called, as take gives nothing while it is held. It is
    // kept in the fixture because the plan carries only its descriptor number, which has to stay
    // open until the program has started.
    lock.emplace(*RunningLock::take(settings, "Ede"));
    LaunchPlan plan = game_launch_plan(settings, "Ede", *lock, 80, 24);
    // Only the program and its arguments are replaced; environment, folder, limits and descriptors
    // stay those of a real game, and these are what the tests examine.
    plan.program = program;
    plan.arguments = std::move(arguments);
    return plan;
  }

  // Declared before the settings, which are made from its path: members are initialised in the
  // order of their declaration.
  TemporaryFolder folder;
  GameSettings settings;
  std::optional<RunningLock> lock;
  boost::asio::io_context io;
};

struct EnvironmentCase {
  const char* what;
  // Empty means that the variable must be missing from the game's environment, not present with an
  // empty value.
  std::string file_key;
};

class GameEnvironment : public GameProcessTest, public ::testing::WithParamInterface<EnvironmentCase> {};

TEST_P(GameEnvironment, IsExactlyTheCleanOne) {
  // Set before plan_for, which builds the plan from the settings.
  settings.file_key = GetParam().file_key;
  ::setenv("GROLT_LEAKED_FROM_THE_HOST", "1", 1);
  // The variable is in the host's environment just while the program starts, which is when a
  // careless start would pass it on.
  ProcessRun run(io, plan_for("/usr/bin/env"));
  ::unsetenv("GROLT_LEAKED_FROM_THE_HOST");
  ASSERT_TRUE(run_until(io, [&] { return run.exited; }));
  std::string home = player_folder(settings, "Ede").string();
  std::set<std::string> expected = {
      "TERM=xterm-256color",
      "LANG=C.UTF-8",
      "PATH=/usr/bin:/bin",
      "HOME=" + home,
      "LOGNAME=Ede",
      "USER=Ede",
      "XDG_CONFIG_HOME=" + home,
      "GROLT_RECORD=" + home,
      "GROLT_DUMP_DIR=" + home,
      "GROLT_SCORE_DIR=" + (folder.path() / "scores").string(),
      "GROLT_HOSTED=" + home,
  };
  if (!GetParam().file_key.empty()) expected.insert("GROLT_FILE_KEY=" + GetParam().file_key);
  std::vector<std::string> lines = output_lines(run.output);
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), expected);
  // The set hides a variable that is given twice; the count of lines does not.
  EXPECT_EQ(lines.size(), expected.size());
}

const EnvironmentCase environment_cases[] = {
    {"without a file key", ""},
    {"with the operator's file key", "0123456789012345678901234567890123456789"},
};

// GoogleTest finds this by argument lookup and names the case with it; otherwise it would print
// the bytes of the struct.
void PrintTo(const EnvironmentCase& environment, std::ostream* out) { *out << environment.what; }

INSTANTIATE_TEST_SUITE_P(FileKey, GameEnvironment, ::testing::ValuesIn(environment_cases));

TEST_F(GameProcessTest, RunsInItsOwnSessionAndFolderWithOnlyTheTerminalAndTheLock) {
  // The shell looks itself up under /proc by its own pid. Fields 1, 5 and 6 of its stat line are
  // its pid, process group and session. The read at the end keeps it alive, and the lock with it,
  // until the test types a line.
  std::string script =
      "echo \"folder: $(pwd)\"; "
      "printf 'descriptors: '; for fd in $(seq 0 70); do [ -e /proc/$$/fd/$fd ] && printf '%s ' $fd; done; echo; "
      "echo \"lock: $(readlink /proc/$$/fd/3)\"; "
      "set -- $(cut -d' ' -f1,5,6 /proc/$$/stat); echo \"session: $1 $2 $3\"; "
      "echo \"terminal: $(tty)\"; echo \"umask: $(umask)\"; read answer; echo \"read: $answer\"";
  // A descriptor of the host's that would be inherited if it were not closed.
  int host_file = ::open("/dev/null", O_RDONLY);
  ProcessRun run(io, plan_for("/bin/sh", {"-c", script}));
  ::close(host_file);
  ASSERT_TRUE(run_until(io, [&] { return run.output.find("umask: ") != std::string::npos; })) << run.output;
  EXPECT_EQ(labelled(run.output, "folder"), player_folder(settings, "Ede").string());
  // 0 to 2 are the terminal and 3 is the lock. The host's /dev/null, open during the start, must
  // not appear. The space at the end comes from the script's printf.
  EXPECT_EQ(labelled(run.output, "descriptors"), "0 1 2 3 ");
  EXPECT_EQ(labelled(run.output, "lock"), (player_folder(settings, "Ede") / ".running").string());
  std::string pid = std::to_string(run.process->pid());
  // The same number three times: the program leads its own process group and its own session.
  EXPECT_EQ(labelled(run.output, "session"), pid + " " + pid + " " + pid);
  EXPECT_TRUE(labelled(run.output, "terminal").starts_with("/dev/pts/"));
  EXPECT_EQ(labelled(run.output, "umask"), "0077");

  // The game holds the lock while it runs, and no longer once it has left.
  lock.reset();
  // The host has given up its own hold, so the lock is still taken only because the game inherited
  // the descriptor.
  EXPECT_FALSE(RunningLock::take(settings, "Ede").has_value());
  // "\r" is what the Enter key sends; the terminal turns it into the newline that ends the shell's
  // read.
  run.process->write("typed\r");
  ASSERT_TRUE(run_until(io, [&] { return run.exited; })) << run.output;
  EXPECT_EQ(labelled(run.output, "read"), "typed");
  EXPECT_TRUE(RunningLock::take(settings, "Ede").has_value());
  EXPECT_TRUE(no_child_left());
}

TEST_F(GameProcessTest, RunsUnderTheResourceLimits) {
  settings.limits.cpu_seconds = 1234;
  settings.limits.file_size_bytes = 5 * 1024 * 1024;
  settings.limits.open_files = 40;
  settings.limits.address_space_bytes = 700L * 1024 * 1024;
  ProcessRun run(io, plan_for("/bin/cat", {"/proc/self/limits"}));
  ASSERT_TRUE(run_until(io, [&] { return run.exited; }));
  struct Expected {
    const char* limit;
    std::string value;
  };
  const Expected limits[] = {
      {"Max cpu time", "1234 1244 seconds"},  // the last 10 s to save in
      {"Max file size", "5242880 5242880 bytes"},
      {"Max open files", "40 40 files"},
      {"Max address space", "734003200 734003200 bytes"},
      {"Max core file size", "0 0 bytes"},
  };
  for (const Expected& expected : limits) {
    std::string found;
    for (const std::string& line : output_lines(run.output)) {
      if (line.starts_with(expected.limit)) {
        // What follows the limit's name is read as soft limit, hard limit and unit, whatever the
        // padding: "Max open files" gives "40 40 files". A limit that is not listed leaves found
        // empty and fails the comparison.
        std::istringstream words(line.substr(std::string(expected.limit).size()));
        std::string soft, hard, unit;
        words >> soft >> hard >> unit;
        found = soft + " " + hard + " " + unit;
      }
    }
    EXPECT_EQ(found, expected.value) << expected.limit;
  }
}

TEST_F(GameProcessTest, AProgramThatCannotRunIsAnErrorAndLeavesNoChild) {
  try {
    ProcessRun run(io, plan_for(folder.path() / "no-such-game"));
    ADD_FAILURE() << "the missing program started";
  } catch (const std::system_error& error) {
    // The error of the failed start reaches the host as an exception with the system's own code,
    // here for a missing file, and the child made for it has already been collected.
    EXPECT_EQ(error.code().value(), ENOENT);
  }
  EXPECT_TRUE(no_child_left());
}

TEST_F(GameProcessTest, AResizeReachesTheProgram) {
  std::string script = "trap 'echo \"size: $(stty size)\"' WINCH; echo \"size: $(stty size)\"; "
                       "while :; do sleep 1 & wait $!; done";
  ProcessRun run(io, plan_for("/bin/sh", {"-c", script}));
  ASSERT_TRUE(run_until(io, [&] { return labelled(run.output, "size") == "24 80"; })) << run.output;
  // Without this, labelled would go on finding the first size, "24 80".
  run.output.clear();
  // Columns come first here and lines first in stty's answer, so 72 by 30 is printed as "30 72".
  run.process->resize(72, 30);
  EXPECT_TRUE(run_until(io, [&] { return labelled(run.output, "size") == "30 72"; })) << run.output;
}

TEST_F(GameProcessTest, AProgramThatIgnoresTheHangUpIsKilledAfterTheGrace) {
  std::string script = "trap '' HUP; echo ready; while :; do sleep 1; done";
  ProcessRun run(io, plan_for("/bin/sh", {"-c", script}));
  // Before "ready" the trap may not be set, and the hang-up would simply end the shell.
  ASSERT_TRUE(run_until(io, [&] { return run.output.find("ready") != std::string::npos; }));
  bool killed = false;
  run.process->hang_up(std::chrono::milliseconds(300), [&] { killed = true; });
  ASSERT_TRUE(run_until(io, [&] { return run.exited; }));
  EXPECT_TRUE(killed);
  // The status must show a death by SIGKILL; an exit of the shell's own would mean that the
  // hang-up had not been ignored.
  EXPECT_TRUE(WIFSIGNALED(run.exit_status) && WTERMSIG(run.exit_status) == SIGKILL);
  EXPECT_TRUE(no_child_left());
}

TEST_F(GameProcessTest, TheRealGameTakesKeysSavesItselfAtTheHangUpAndIsRestored) {
  std::filesystem::path save = save_file(settings, "Ede");
  LaunchPlan plan = seeded_game_plan(player_folder(settings, "Ede"));
  {
    ProcessRun game(io, plan);
    ASSERT_TRUE(run_until(io, [&] { return shows_status_line(game.screen); })) << game.output;
    EXPECT_TRUE(game.screen.shows("@"));
    game.process->write("v");
    ASSERT_TRUE(run_until(io, [&] { return game.screen.shows("version 5.2"); })) << game.output;
    bool killed = false;
    game.process->hang_up(std::chrono::seconds(10), [&] { killed = true; });
    ASSERT_TRUE(run_until(io, [&] { return game.exited; }));
    EXPECT_FALSE(killed);
    EXPECT_TRUE(WIFEXITED(game.exit_status));
    // A game that saves at its hang-up exits with 1, not 0, so the status alone does not mean a
    // failure.
    EXPECT_EQ(WEXITSTATUS(game.exit_status), 1);
  }
  ASSERT_TRUE(std::filesystem::exists(save));
  EXPECT_TRUE(no_child_left());

  // The first game has left, so its lock is free again. With a save in the folder the plan now
  // asks for a restore by "-r".
  lock.emplace(*RunningLock::take(settings, "Ede"));
  LaunchPlan restore = game_launch_plan(settings, "Ede", *lock, 80, 24);
  EXPECT_EQ(restore.arguments, std::vector<std::string>{"-r"});
  // Only the arguments are taken over, so the restored game runs under the same plan as the one
  // that saved.
  plan.arguments = restore.arguments;
  ProcessRun restored(io, plan);
  ASSERT_TRUE(run_until(io, [&] { return shows_status_line(restored.screen); })) << restored.output;
  EXPECT_FALSE(std::filesystem::exists(save));
}

TEST(GameLaunch, PlansTheGameWithTheSettingsAndMakesPrivateFolders) {
  TemporaryFolder folder;
  GameSettings settings = settings_in(folder.path());
  settings.limits.open_files = 33;
  make_game_folders(settings, "Ede");
  for (const std::filesystem::path& made : {folder.path() / "players", player_folder(settings, "Ede"),
                                            folder.path() / "scores"}) {
    struct stat about {};
    ASSERT_EQ(::stat(made.c_str(), &about), 0) << made;
    // The mask drops the file type bits; what is left must give access to the owner alone.
    EXPECT_EQ(about.st_mode & 0777, 0700u) << made;
  }
  std::optional<RunningLock> lock = RunningLock::take(settings, "Ede");
  ASSERT_TRUE(lock.has_value());
  // A second take is refused even within the process that already holds the lock.
  EXPECT_FALSE(RunningLock::take(settings, "Ede").has_value());
  LaunchPlan plan = game_launch_plan(settings, "Ede", *lock, 75, 30);
  EXPECT_EQ(plan.program, std::filesystem::path(GROLT_BINARY));
  // The folder is new and has no save, so the plan must not ask for a restore.
  EXPECT_TRUE(plan.arguments.empty());
  EXPECT_EQ(plan.working_folder, player_folder(settings, "Ede"));
  EXPECT_EQ(plan.limits.open_files, 33);
  EXPECT_EQ(plan.inherited_fd, lock->fd());
  EXPECT_EQ(plan.columns, 75);
  EXPECT_EQ(plan.lines, 30);
}

struct NameCase {
  const char* name;
  bool allowed;
};

// The longest name allowed has 20 characters, and 21 are refused. ".." and "a/b" would lead out of
// the player's own folder, and the last name is a letter outside ASCII, two bytes in UTF-8.
const NameCase name_cases[] = {
    {"Ede", true},   {"a-b_C9", true}, {"abcdefghijklmnopqrst", true}, {"abcdefghijklmnopqrstu", false},
    {"", false},     {"..", false},    {"a/b", false},                  {"a b", false},
    {"\xc3\xa9", false},
};

TEST(GameLaunch, OnlyPlainNamesNameAPlayersFolder) {
  for (const NameCase& name : name_cases) EXPECT_EQ(is_player_name(name.name), name.allowed) << name.name;
}

}  // namespace
}  // namespace grolt_server::testing
