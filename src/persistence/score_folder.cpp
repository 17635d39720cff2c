/*
 * Builds the score and lock paths in static buffers, which the getters hand out; until settling
 * runs, both are bare names in the working folder.
 */
#include "persistence/score_folder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/text.h"

#ifndef GROLT_DEFAULT_SCORE_DIR
#define GROLT_DEFAULT_SCORE_DIR ""
#endif

namespace {

constexpr std::size_t PATH_SIZE = 4096;

char folder[PATH_SIZE] = {};
// The extra 16 bytes fit a slash, the 11-character file name and the terminator after a folder of
// up to 4095 characters.
char score_path[PATH_SIZE + 16] = "grolt52.scr";
char lock_path[PATH_SIZE + 16] = "grolt52.lck";

void join(char* target, std::size_t size, const char* name) {
    if (folder[0] == '\0') {
        copy_text(target, name, size);
        return;
    }
    std::size_t length = std::strlen(folder);
    // An empty folder has returned above, so length - 1 is valid; "/a/" gets no second slash.
    const char* separator = folder[length - 1] == '/' ? "" : "/";
    std::snprintf(target, size, "%s%s%s", folder, separator, name);
}

}  // namespace

void settle_score_folder() {
    const char* chosen = std::getenv("GROLT_SCORE_DIR");
    if (chosen == nullptr || chosen[0] == '\0') chosen = GROLT_DEFAULT_SCORE_DIR;
    // A folder longer than any path is cut; opening the file then fails and
    // is reported.
    copy_text(folder, chosen, sizeof folder);
    join(score_path, sizeof score_path, SCORE_FILE_NAME);
    join(lock_path, sizeof lock_path, LOCK_FILE_NAME);
}

const char* score_folder() { return folder; }
const char* score_file_path() { return score_path; }
const char* lock_file_path() { return lock_path; }
