#include "core/file_paths.h"

#include <cstdio>

#include "core/text.h"

namespace {

constexpr const char* SAVE_FILE_NAME = "grolt52.sav";
// The platform's folder is at most 259 characters and the separator after
// them; a buffer of 260 bytes would cut off that separator.
constexpr int HOME_FOLDER_SIZE = 261;

char home_folder[HOME_FOLDER_SIZE] = {};
char restored_by_default[SAVE_PATH_SIZE] = {};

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

void remember_restore_path() { copy_text(restored_by_default, save_file_path, sizeof restored_by_default); }
const char* restore_path() { return restored_by_default; }
