// Recordings written by the tests themselves, and the built game run on
// them without a terminal.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A folder of its own for one test, removed with everything in it.
class scratch_folder {
public:
    scratch_folder() {
        static int folders = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("grolt-e2e-files-" + std::to_string(getpid()) + "-" + std::to_string(++folders));
        std::filesystem::create_directories(path_);
    }
    ~scratch_folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The recording of a new game of dungeon 42 on a screen of 80 by 24 in which
// `keys` were typed, `delay_ms` apart; its save and home folder are `home`.
inline std::string recording_of(const std::string& keys, const std::filesystem::path& home, int delay_ms = 0) {
    std::string text = "grolt recording 1\nversion 5.2. R0.12\ndungeon 42\nscreen 24 80\nname Ede\nfruit slime-mold\n";
    text += "file " + (home / "grolt52.sav").string() + "\nhome " + home.string() + "/\n";
    text += "options 0 0 0 0 0 0\nwizard 0\nscored 0\nstart 1798920077\nrestored 0\nkeys\n";
    for (const char key : keys)
        text += "k " + std::to_string(delay_ms) + " " + std::to_string(static_cast<unsigned char>(key)) + "\n";
    return text;
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

struct game_run {
    int status = -1;
    std::string out;
    std::string err;
};

// The built game with these arguments, without a terminal, in `folder`
// (also its home), with settings such as "NO_COLOR=1" in its environment;
// what it printed goes to files there.
inline game_run run_game(const std::filesystem::path& folder, const std::vector<std::string>& args,
                         const std::vector<std::string>& settings = {}) {
    const std::filesystem::path out = folder / "printed.out";
    const std::filesystem::path err = folder / "printed.err";
    std::string command = "cd '" + folder.string() + "' && env -i PATH=/usr/bin:/bin HOME='" + folder.string() + "'";
    for (const std::string& setting : settings) command += " '" + setting + "'";
    command += " '" + std::string(GROLT_BINARY) + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    command += " </dev/null >'" + out.string() + "' 2>'" + err.string() + "'";
    game_run run;
    int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = file_text(out);
    run.err = file_text(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
}
