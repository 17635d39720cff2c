#include "persistence/ending_record.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/file_paths.h"
#include "core/game_state.h"
#include "core/text.h"
#include "display/screen.h"
#include "persistence/save_game.h"
#include "platform/platform_services.h"
#include "platform/playback_switch.h"

namespace {

constexpr const char* RECORDS_OFF = "-";
// Records of the same player in the same second get a number each; a
// script may end a good many games in one second.
constexpr int SAME_NAME_TRIES = 1000;

std::vector<std::string> last_view;

enum class outcome { none, written, failed };
outcome last_outcome = outcome::none;
std::string written_path;
std::string failure;

std::string without_trailing_slashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// Makes the folder and those above it that are missing, for the player alone.
bool make_folders(const std::string& folder) {
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/') continue;
        std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0) return false;
    if (!S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

// The date, the time and the player, as a file name of letters, digits and
// a few marks.
std::string record_stem(const std::string& folder) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
    std::string name = file_name_part(game.player_name);
    if (name.empty()) name = "player";
    return folder + "/" + stamp + "-" + name;
}

void fail(const std::string& folder, int error) {
    last_outcome = outcome::failed;
    failure = "The record of this game could not be written in " + shown_safely(shown_path(folder.c_str())) + ": " +
              std::strerror(error) + ".";
}

}  // namespace

void keep_last_view() {
    last_view.clear();
    for (int row = 1; row < screen_lines() - 1; ++row) {
        std::string line;
        for (int col = 0; col < screen_cols(); ++col) line += char_at(row, col);
        line.erase(line.find_last_not_of(' ') + 1);
        last_view.push_back(line);
    }
}

std::string record_folder() {
    const char* chosen = std::getenv("GROLT_DUMP_DIR");
    if (chosen != nullptr && std::strcmp(chosen, RECORDS_OFF) == 0) return "";
    if (chosen != nullptr && chosen[0] != '\0') return without_trailing_slashes(chosen);
    // A relative state folder is not one the environment may name.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return without_trailing_slashes(state) + "/grolt";
    std::string home = home_folder_text();
    if (home.empty()) return "";
    return without_trailing_slashes(home) + "/.local/state/grolt";
}

void write_ending_record(int ending, char cause, int32_t score) {
    last_outcome = outcome::none;
    // A playback watches a game that has already left its record.
    if (playback_running()) return;
    std::string folder = record_folder();
    if (folder.empty()) return;
    if (!make_folders(folder)) return fail(folder, errno);
    // An older record is never overwritten.
    std::string path;
    int fd = create_new_file(record_stem(folder), ".txt", SAME_NAME_TRIES, path);
    if (fd < 0) return fail(folder, errno);
    std::string text = ending_record_text(ending, cause, score, last_view);
    bool whole = write_all(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    int error = errno;
    if (close(fd) != 0 && whole) {
        whole = false;
        error = errno;
    }
    if (!whole) {
        unlink(path.c_str());
        return fail(folder, error);
    }
    last_outcome = outcome::written;
    written_path = path;
}

void report_ending_record() {
    if (last_outcome == outcome::written)
        std::printf("The record of this game is in %s\n", shown_safely(shown_path(written_path.c_str())).c_str());
    if (last_outcome == outcome::failed) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", failure.c_str());
    }
    std::fflush(stdout);
}

void reset_ending_record() {
    last_view.clear();
    last_outcome = outcome::none;
    written_path.clear();
    failure.clear();
}
