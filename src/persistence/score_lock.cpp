#include "persistence/score_lock.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/game_state.h"
#include "persistence/score_folder.h"
#include "platform/input_points.h"
#include "platform/platform_services.h"
#include "platform/signals.h"

namespace {

// A lock older than this was left behind by a game that died holding it.
constexpr time_t STALE_SECONDS = 10;
constexpr int QUICK_TRIES = 5;

bool create_lock() {
    int fd = open(lock_file_path(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IRGRP | S_IROTH);
    if (fd < 0) return false;
    close(fd);
    return true;
}

enum class lock_age { gone, fresh, stale };

lock_age age_of_lock() {
    struct stat status {};
    if (stat(lock_file_path(), &status) != 0) return lock_age::gone;
    time_t now = std::time(nullptr);
    // A time in the future is taken as fresh: a clock set back must not
    // break a lock someone holds.
    if (status.st_mtime >= now || now - status.st_mtime <= STALE_SECONDS) return lock_age::fresh;
    return lock_age::stale;
}

void wait_one_second() { pause_ms(1000); }

// A game cut short by a hang-up cannot ask; it waits, as its result must
// not be lost. So does one whose terminal went while the question was up.
bool wants_to_wait_longer() {
    if (ending_cut_short()) return true;
    std::printf("The score file is very busy.  Do you want to wait longer\n");
    std::printf("for it to become free so your score can get posted?\n");
    std::printf("If so, type \"y\"\n");
    std::fflush(stdout);
    // A hang-up while the question waits still enters the result.
    bool waits = std::fgets(game.scratch_text, sizeof game.scratch_text, stdin) != nullptr
                     ? game.scratch_text[0] == 'y'
                     : ending_cut_short();
    note_input(input_point::busy_answer, waits ? 1 : 0);
    return waits;
}

// Tries a few times, then deals with a lock that stays: a stale one is
// removed, a fresh one is reported as busy.
enum class first_wait { held, busy, given_up };

first_wait wait_for_lock() {
    for (;;) {
        for (int i = 0; i < QUICK_TRIES; ++i) {
            wait_one_second();
            if (create_lock()) return first_wait::held;
        }
        switch (age_of_lock()) {
            case lock_age::gone:
                if (create_lock()) return first_wait::held;
                break;
            case lock_age::fresh:
                return first_wait::busy;
            case lock_age::stale:
                if (unlink(lock_file_path()) != 0 && errno != ENOENT) return first_wait::given_up;
                if (create_lock()) return first_wait::held;
                break;
        }
    }
}

// The player chose to wait: keep at it until the lock is free or stale.
bool wait_without_end() {
    if (create_lock()) return true;
    for (;;) {
        lock_age age = age_of_lock();
        if (age == lock_age::gone && create_lock()) return true;
        if (age == lock_age::stale && unlink(lock_file_path()) != 0 && errno != ENOENT) return false;
        wait_one_second();
        if (create_lock()) return true;
    }
}

}  // namespace

lock_result lock_score_file() {
    if (create_lock()) return lock_result::held;
    switch (wait_for_lock()) {
        case first_wait::held: return lock_result::held;
        case first_wait::given_up: return lock_result::failed;
        case first_wait::busy: break;
    }
    if (!wants_to_wait_longer()) return lock_result::declined;
    return wait_without_end() ? lock_result::held : lock_result::failed;
}

void unlock_score_file() { unlink(lock_file_path()); }
