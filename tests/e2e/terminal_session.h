// Runs the built game in a real terminal (a detached tmux session of a
// given size), types into it and reads its screen back. When the session
// ends, the game must be gone with it and must have left no sanitizer report.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

class terminal_session {
public:
    terminal_session(int cols = 80, int lines = 24) : cols_(cols), lines_(lines) {
        static int sessions = 0;
        name_ = "grolt-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
        socket_ = name_;
        folder_ = std::filesystem::temp_directory_path() / name_;
        std::filesystem::create_directories(folder_);
    }
    ~terminal_session() {
        close_terminal();
        if (std::optional<pid_t> game = game_pid(); game.has_value() && !wait_until_gone(*game, 10000)) {
            ADD_FAILURE() << "the game (process " << *game << ") outlived its terminal";
            kill(*game, SIGKILL);
        }
        std::string reports = sanitizer_reports();
        EXPECT_EQ(reports, "") << "sanitizer report of the game";
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    terminal_session(const terminal_session&) = delete;
    terminal_session& operator=(const terminal_session&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

    // Starts the game with its arguments in a clean environment: HOME and the
    // working folder are the session's own folder. `redirect` is added to the
    // game's command line as the shell reads it (such as "< /dev/null").
    void start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
               const std::string& redirect = "") {
        if (starts_ > 0) tmux("kill-server");
        socket_ = name_ + "-" + std::to_string(++starts_);
        std::string sanitizer_log = "log_path=" + (folder_ / "sanitizer").string();
        std::map<std::string, std::string> settings = {
            {"TERM", "xterm"},
            {"HOME", folder_.string()},
            {"PATH", "/usr/bin:/bin"},
            {"LOGNAME", "tester"},
            {"ASAN_OPTIONS", sanitizer_log},
            {"UBSAN_OPTIONS", sanitizer_log + ":print_stacktrace=1"},
        };
        for (const auto& [name, value] : env) settings[name] = value;
        std::string game = "echo $$ > " + quote(path_of("pid")) + "; exec env -i";
        for (const auto& [name, value] : settings) game += " " + name + "=" + quote(value);
        game += " " + quote(GROLT_BINARY);
        for (const std::string& arg : args) game += " " + quote(arg);
        game += " " + redirect;
        // The pane stays open after the game ends, so that what it printed
        // last, its status and the terminal's modes can be read.
        std::string command = "cd " + quote(folder_.string()) + " && stty -g > " + quote(path_of("modes-before")) +
                              "; sh -c " + quote(game) + "; echo $? > " + quote(path_of("status")) +
                              "; stty -g > " + quote(path_of("modes-after")) + "; sleep 600";
        tmux("new-session -d -x " + std::to_string(cols_) + " -y " + std::to_string(lines_) + " " +
             quote(command));
    }

    void type(const std::string& keys) { tmux("send-keys -l -t 0 " + quote(keys)); }
    void press(const std::string& key_name) { tmux("send-keys -t 0 " + key_name); }
    // Closes the terminal: the game gets the hang-up signal, and whatever it
    // writes on its way out (a save, the recording's last lines) is there
    // once this returns. The session can be started again afterwards.
    void hang_up() {
        tmux("kill-server");
        if (std::optional<pid_t> game = game_pid(); game.has_value() && !wait_until_gone(*game, 10000))
            ADD_FAILURE() << "the game (process " << *game << ") outlived the hang-up";
        std::error_code ignored;
        std::filesystem::remove(folder_ / "status", ignored);
        std::filesystem::remove(folder_ / "pid", ignored);
    }
    // Resets the terminal under the game, which blanks the whole screen.
    void reset_terminal() { tmux("send-keys -R -t 0"); }
    void resize(int cols, int lines) {
        tmux("resize-window -t 0 -x " + std::to_string(cols) + " -y " + std::to_string(lines));
    }
    // Sends a signal to the game itself.
    void send_signal(int signal_number) {
        if (std::optional<pid_t> game = game_pid()) kill(*game, signal_number);
    }
    // Closes the terminal under the game, as closing its window does.
    void close_terminal() { tmux("kill-server"); }

    std::string screen() {
        std::string path = path_of("screen");
        tmux("capture-pane -p -t 0 > " + quote(path));
        return file_text(path);
    }

    // The screen once the game has worked through the keys typed so far: the
    // game waits for input, before and after two looks at the screen a
    // moment apart that find it the same. (A busy machine may keep a game
    // from its keys for longer than any fixed pause.)
    std::string settled_screen(int timeout_ms = 20000) {
        std::string last = screen();
        std::string now = last;
        poll(timeout_ms, [&] {
            bool waiting = game_waits_for_input();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            now = screen();
            bool settled = waiting && now == last && game_waits_for_input();
            last = now;
            return settled;
        });
        return now;
    }

    bool wait_for_text(const std::string& text, int timeout_ms = 8000) {
        return poll(timeout_ms, [&] { return screen().find(text) != std::string::npos; });
    }

    // Whether the screen comes to pass `test` within the time.
    template <typename F>
    bool wait_for_screen(F&& test, int timeout_ms = 8000) {
        return poll(timeout_ms, [&] { return test(screen()); });
    }

    // Whether the game is blocked waiting for input from its terminal (a
    // read of its standard input, or a poll), stopped, or gone.
    bool game_waits_for_input() const {
        std::optional<pid_t> game = game_pid();
        if (!game.has_value()) return true;
        const std::string proc = "/proc/" + std::to_string(*game);
        std::string stat_text = file_text(proc + "/stat");
        std::size_t state = stat_text.rfind(") ");
        if (state != std::string::npos && state + 2 < stat_text.size() && stat_text[state + 2] == 'T') return true;
        std::ifstream in(proc + "/syscall");
        std::string number;
        std::string first_argument;
        if (!(in >> number >> first_argument)) return true;
        if (number == READ_CALL) return first_argument == "0x0";
        return std::find(std::begin(WAITING_CALLS), std::end(WAITING_CALLS), number) != std::end(WAITING_CALLS);
    }

    // The game's exit status once it has ended.
    std::optional<int> wait_for_exit(int timeout_ms = 8000) {
        std::filesystem::path status = folder_ / "status";
        if (!poll(timeout_ms, [&] { return std::filesystem::exists(status) && std::filesystem::file_size(status) > 0; }))
            return std::nullopt;
        std::ifstream in(status);
        int value = -1;
        in >> value;
        return value;
    }

    // Once the game has ended: whether the terminal is in the modes it had
    // before the game started.
    bool modes_restored() {
        std::string after = path_of("modes-after");
        poll(2000, [&] { return std::filesystem::exists(after) && std::filesystem::file_size(after) > 0; });
        std::string before_text = file_text(path_of("modes-before"));
        return !before_text.empty() && before_text == file_text(after);
    }

    // Whether the game's process is gone within `timeout_ms`.
    bool game_ends_within(int timeout_ms) {
        std::optional<pid_t> game = game_pid();
        return game.has_value() && wait_until_gone(*game, timeout_ms);
    }

    // Whatever the sanitizers wrote about the game.
    std::string sanitizer_reports() const {
        std::string all;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder_, error))
            if (entry.path().filename().string().rfind("sanitizer", 0) == 0) all += file_text(entry.path().string());
        return all;
    }

private:
    // The system calls that wait for input, by their numbers in
    // /proc/PID/syscall.
#if defined(__aarch64__)
    static constexpr const char* READ_CALL = "63";
    static constexpr const char* WAITING_CALLS[] = {"72", "73"};
#else
    static constexpr const char* READ_CALL = "0";
    static constexpr const char* WAITING_CALLS[] = {"7", "23", "270", "271"};
#endif

    template <typename F>
    static bool poll(int timeout_ms, F&& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < until) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return done();
    }

    static bool wait_until_gone(pid_t game, int timeout_ms) {
        return poll(timeout_ms, [&] { return kill(game, 0) != 0; });
    }

    static std::string quote(const std::string& text) {
        std::string quoted = "'";
        for (char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        return quoted + "'";
    }

    static std::string file_text(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string path_of(const char* name) const { return (folder_ / name).string(); }

    std::optional<pid_t> game_pid() const {
        std::ifstream in(path_of("pid"));
        pid_t value = 0;
        if (!(in >> value) || value <= 0) return std::nullopt;
        return value;
    }

    void tmux(const std::string& arguments) {
        std::string command = "tmux -L " + socket_ + " " + arguments + " 2>/dev/null";
        // A failed tmux call shows up as a screen or an ending that never comes.
        [[maybe_unused]] int ignored = std::system(command.c_str());
    }

    int cols_;
    int lines_;
    std::string name_;
    // A tmux server of its own for each start: a server told to end a
    // moment ago may still answer on the old one, and take the new session
    // down with it.
    std::string socket_;
    int starts_ = 0;
    std::filesystem::path folder_;
};
