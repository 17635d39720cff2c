// The built game's "--score-list" run as a host runs it: no terminal, the
// standard input empty, the output read through pipes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/game_state.h"
#include "persistence/score_entries.h"
#include "persistence/score_file.h"
#include "persistence/scramble.h"

namespace {

// Both sides must hold the same key: SetUp puts it in the game's environment, and prepare_scores
// puts it in this process's own, so that the game can read the file written here.
constexpr const char* SHARED_KEY = "the key every game of this host shares!!";

struct plain_run {
    // Stays -1 when no pipe could be made. Otherwise it is the exit code, or 128 plus the signal's
    // number when a signal ended the game: SIGKILL, 9, gives 137.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the game with only the given environment, standard input from
// /dev/null and both outputs into pipes, until it ends.
plain_run run_without_terminal(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
    plain_run run;
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
        ADD_FAILURE() << "no pipe";
        return run;
    }
    // The strings in words and settings own the characters that argv and envp point into. Both
    // vectors are therefore filled completely before the first pointer is taken; a string added
    // later could move the others and leave the pointers dangling.
    std::vector<std::string> words = {GROLT_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<std::string> settings;
    for (const auto& [name, value] : env) settings.push_back(name + "=" + value);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    // execve finds the end of both arrays by a null pointer.
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);

    pid_t child = fork();
    if (child == 0) {
        // No controlling terminal at all.
        setsid();
        // Reading /dev/null gives the end of input at once, so a game that asked for a key would
        // not wait here.
        int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and the stdio buffers
        // copied from the test process, which would otherwise run and print a second time.
        _exit(127);
    }
    // The parent's copies of the write ends must go. While one stays open, read does not report
    // the end of the stream, and the loop below would run until its deadline.
    close(out_pipe[1]);
    close(err_pipe[1]);
    // Both pipes are served in one loop. Reading one to its end first could leave the game blocked
    // on the other once that pipe is full.
    pollfd streams[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    int open_streams = 2;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (open_streams > 0 && std::chrono::steady_clock::now() < deadline) {
        // The wait of 100 ms bounds how late a passed deadline is noticed when the game prints
        // nothing.
        if (poll(streams, 2, 100) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // Tests for any event and not for POLLIN alone, since a closed pipe may report only
            // POLLHUP. A finished stream has fd -1, which poll skips.
            if (streams[i].fd < 0 || streams[i].revents == 0) continue;
            char buffer[512];
            ssize_t got = read(streams[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            // Both the end of the stream, 0, and a read error, -1, finish this stream; the other
            // one is still read.
            close(streams[i].fd);
            streams[i].fd = -1;
            --open_streams;
        }
    }
    if (open_streams > 0) {
        // A game that still holds a pipe at the deadline is killed, so that the waitpid below
        // returns.
        kill(child, SIGKILL);
        ADD_FAILURE() << "the game did not end: " << run.out << run.err;
    }
    for (const pollfd& stream : streams)
        if (stream.fd >= 0) close(stream.fd);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// A final newline adds no empty line: "a\nb\n" gives two lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class score_list_e2e : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test processes running side by side out of each other's folder.
        folder_ = std::filesystem::temp_directory_path() / ("grolt-score-list-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_ / "scores");
        // This is the game's whole environment, since execve gets nothing else; a test changes the
        // game's settings by changing this map.
        env_ = {{"HOME", folder_.string()},
                {"PATH", "/usr/bin:/bin"},
                {"LOGNAME", "tester"},
                {"GROLT_SCORE_DIR", (folder_ / "scores").string()},
                {"GROLT_FILE_KEY", SHARED_KEY}};
    }
    void TearDown() override {
        // The variable is changed first and settle_scramble_key called after it, as in
        // prepare_scores, so that the key does not stay set for a later test in this process.
        unsetenv("GROLT_FILE_KEY");
        settle_scramble_key();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // A list left by the host's games, scrambled with their key.
    void prepare_scores() {
        setenv("GROLT_FILE_KEY", SHARED_KEY, 1);
        settle_scramble_key();
        score_table table{};
        fill_with_junk(table);
        // The expected output below shows how the arguments come out: 2 is printed as won, 0 as
        // killed and 1 as quit, 'O' as an orc, and the last number is the level.
        table[0] = entry_of(2500, "Winnie", 2, 0, 27);
        // The tab inside the name is deliberate. Columns are separated by tabs, so a name printed
        // unchanged would split into two; it is expected as "Or?la".
        table[1] = entry_of(300, "Or\tla", 0, 'O', 6);
        table[2] = entry_of(40, "Quentin", 1, 0, 2);
        int fd = open(score_path().c_str(), O_RDWR | O_CREAT, 0666);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(write_score_table(fd, table));
        close(fd);
    }
    std::filesystem::path score_path() const { return folder_ / "scores" / "grolt52.scr"; }

    std::filesystem::path folder_;
    std::map<std::string, std::string> env_;
};

TEST_F(score_list_e2e, the_list_is_printed_without_a_terminal_as_s_shows_it) {
    prepare_scores();
    std::string before = file_text(score_path());
    plain_run run = run_without_terminal({"--score-list"}, env_);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "1\t2500\tWinnie\twon\t27\tA total winner on level 27\n"
              "2\t300\tOr?la\tkilled\t6\tkilled on level 6 by an orc\n"
              "3\t40\tQuentin\tquit\t2\tquit on level 2\n");
    // The same entries as the list of "-s", which needs no terminal either.
    plain_run listed = run_without_terminal({"-s"}, env_);
    EXPECT_EQ(listed.status, 0);
    std::vector<std::string> shown = lines_of(listed.out);
    // Two heading lines and three entries make five, so shown[3] is the second entry, the one with
    // the tab in its name.
    ASSERT_EQ(shown.size(), 5u) << listed.out;
    EXPECT_EQ(shown[3], "2\t300\tOr?la: killed on level 6 by an orc.");
    // Nothing written: the file is as it was and no lock was taken.
    EXPECT_EQ(file_text(score_path()), before);
    // The score file alone is in the folder; a lock file left behind would make the count 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_ / "scores"), {}), 1);
}

TEST_F(score_list_e2e, a_missing_file_gives_nothing_and_a_wrong_key_a_reason) {
    // Has to run before prepare_scores, while the folder is still empty.
    plain_run missing = run_without_terminal({"--score-list"}, env_);
    EXPECT_EQ(missing.status, 0);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "");
    EXPECT_TRUE(std::filesystem::is_empty(folder_ / "scores")) << "nothing is created";

    prepare_scores();
    // Only the game loses the key. The file on disk stays scrambled with SHARED_KEY, so the two no
    // longer match.
    env_.erase("GROLT_FILE_KEY");
    plain_run other_key = run_without_terminal({"--score-list"}, env_);
    EXPECT_EQ(other_key.status, 1);
    EXPECT_EQ(other_key.out, "");
    // The reason goes to the error output and the standard output stays empty, so a host reading
    // the list gets no half of it. The count is 10 although three results were entered: the
    // entries from fill_with_junk are unreadable too.
    EXPECT_EQ(other_key.err, "grolt: the score file " + score_path().string() +
                                 " is damaged or scrambled with another GROLT_FILE_KEY: 10 of its entries cannot be "
                                 "read\n");
}

}  // namespace
