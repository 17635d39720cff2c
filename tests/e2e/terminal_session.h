// Runs the built game in a real terminal (a detached tmux session of a
// given size), types into it and reads its screen back.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
        socket_ = "grolt-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
        folder_ = std::filesystem::temp_directory_path() / socket_;
        std::filesystem::create_directories(folder_);
    }
    ~terminal_session() {
        tmux("kill-server");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    terminal_session(const terminal_session&) = delete;
    terminal_session& operator=(const terminal_session&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

    // Starts the game with its arguments in a clean environment: HOME and the
    // working folder are the session's own folder.
    void start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
        std::string command = "cd " + quote(folder_.string()) + " && env -i TERM=xterm HOME=" +
                              quote(folder_.string()) + " PATH=/usr/bin:/bin LOGNAME=tester";
        for (const auto& [name, value] : env) command += " " + name + "=" + quote(value);
        command += " " + quote(GROLT_BINARY);
        for (const std::string& arg : args) command += " " + quote(arg);
        // The pane stays open after the game ends, so that what it printed last can be read.
        command += "; echo $? > " + quote((folder_ / "status").string()) + "; sleep 600";
        tmux("new-session -d -x " + std::to_string(cols_) + " -y " + std::to_string(lines_) + " " +
             quote(command));
    }

    void type(const std::string& keys) { tmux("send-keys -l -t 0 " + quote(keys)); }
    void press(const std::string& key_name) { tmux("send-keys -t 0 " + key_name); }
    // Closes the terminal: the game gets the hang-up signal. The session can
    // be started again afterwards.
    void hang_up() {
        tmux("kill-server");
        std::error_code ignored;
        std::filesystem::remove(folder_ / "status", ignored);
    }
    // Resets the terminal under the game, which blanks the whole screen.
    void reset_terminal() { tmux("send-keys -R -t 0"); }

    std::string screen() {
        std::string path = (folder_ / "screen").string();
        tmux("capture-pane -p -t 0 > " + quote(path));
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    bool wait_for_text(const std::string& text, int timeout_ms = 8000) {
        return poll(timeout_ms, [&] { return screen().find(text) != std::string::npos; });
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

private:
    template <typename F>
    static bool poll(int timeout_ms, F&& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < until) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return done();
    }

    static std::string quote(const std::string& text) {
        std::string quoted = "'";
        for (char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        return quoted + "'";
    }

    void tmux(const std::string& arguments) {
        std::string command = "tmux -L " + socket_ + " " + arguments + " 2>/dev/null";
        // A failed tmux call shows up as a screen or an ending that never comes.
        [[maybe_unused]] int ignored = std::system(command.c_str());
    }

    int cols_;
    int lines_;
    std::string socket_;
    std::filesystem::path folder_;
};
