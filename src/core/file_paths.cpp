#include "core/file_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/text.h"
#include "platform/hosted_mode.h"

namespace {

constexpr const char* SAVE_FILE_NAME = "grolt52.sav";
// The platform's folder is at most 259 characters and the separator after
// them; a buffer of 260 bytes would cut off that separator.
constexpr int HOME_FOLDER_SIZE = 261;

char home_folder[HOME_FOLDER_SIZE] = {};
char restored_by_default[SAVE_PATH_SIZE] = {};
char working_folder[ABSOLUTE_PATH_SIZE] = {};

// Builds a path in a fixed buffer, without the library's formatting.
struct path_builder {
    char* text;
    std::size_t size;
    std::size_t used = 0;
    bool fits = true;

    void add(const char* part, std::size_t length) {
        if (used + length + 1 > size) {
            fits = false;
            return;
        }
        std::memcpy(text + used, part, length);
        used += length;
        text[used] = '\0';
    }
    // The last part, or none when only the root is left.
    const char* last_part() const {
        const char* slash = std::strrchr(text, '/');
        return slash != nullptr ? slash + 1 : text + used;
    }
    bool last_part_is_link() const {
        struct stat status {};
        return lstat(text, &status) == 0 && S_ISLNK(status.st_mode);
    }
    void take_back_last_part() {
        used = static_cast<std::size_t>(std::strrchr(text, '/') - text);
        text[used] = '\0';
    }
};

}  // namespace

char save_file_path[SAVE_PATH_SIZE] = {};
char options_file_path[OPTIONS_PATH_SIZE] = {};

const char* home_folder_path() { return home_folder; }
void set_home_folder(const char* folder) { copy_text(home_folder, folder, sizeof home_folder); }

void set_save_file_path(const char* folder) {
    // A folder too long for the path buffer leaves no save path rather than a cut one.
    int written = std::snprintf(save_file_path, sizeof save_file_path, "%s%s", folder, SAVE_FILE_NAME);
    if (written < 0 || written >= static_cast<int>(sizeof save_file_path)) save_file_path[0] = '\0';
}

void remember_restore_path() {
    copy_text(restored_by_default, save_file_path, sizeof restored_by_default);
    if (getcwd(working_folder, sizeof working_folder) == nullptr || working_folder[0] != '/') working_folder[0] = '\0';
}
const char* restore_path() { return restored_by_default; }

// The parts are added as "/part", so the root alone is the empty text until
// the end.
bool absolute_path(const char* path, char (&target)[ABSOLUTE_PATH_SIZE]) {
    path_builder built{target, sizeof target};
    target[0] = '\0';
    if (path[0] != '/') {
        if (working_folder[0] == '\0') return false;
        // The working folder's own parts are whole already; the root is "/".
        if (working_folder[1] != '\0') built.add(working_folder, std::strlen(working_folder));
    }
    for (const char* part = path; *part != '\0';) {
        while (*part == '/') ++part;
        const char* end = part;
        while (*end != '\0' && *end != '/') ++end;
        std::size_t length = static_cast<std::size_t>(end - part);
        bool up = length == 2 && part[0] == '.' && part[1] == '.';
        // An empty part, ".", and ".." of the root name the folder they are in.
        bool stays = length == 0 || (length == 1 && part[0] == '.') || (up && built.used == 0);
        if (up && !stays && std::strcmp(built.last_part(), "..") != 0 && !built.last_part_is_link()) {
            built.take_back_last_part();
        } else if (!stays) {
            built.add("/", 1);
            built.add(part, length);
        }
        part = end;
    }
    if (built.used == 0) built.add("/", 1);
    return built.fits;
}

bool same_file(const char* one, const char* other) {
    struct stat first {};
    struct stat second {};
    return stat(one, &first) == 0 && stat(other, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

shown_path_parts parts_shown_of(const char* path) {
    if (!hosted_mode()) return {"", path};
    // A relative path is read from the working folder, the player's.
    if (path[0] != '/') return {"~/", path};
    // A playback knows the player's folder as the recorded home folder.
    const std::size_t home_length = std::strlen(home_folder);
    if (home_length > 0 && std::strncmp(path, home_folder, home_length) == 0) return {"~/", path + home_length};
    // The folder itself, named without its separator.
    const std::size_t length = std::strlen(path);
    if (home_length > 1 && length == home_length - 1 && std::strncmp(path, home_folder, length) == 0) return {"~", ""};
    return {"", std::strrchr(path, '/') + 1};
}

std::string shown_path(const char* path) {
    const shown_path_parts parts = parts_shown_of(path);
    return std::string(parts.lead) + parts.rest;
}
