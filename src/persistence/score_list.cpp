#include "persistence/score_list.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/game_state.h"
#include "display/screen.h"
#include "items/item_names.h"
#include "persistence/score_entry_text.h"
#include "persistence/score_folder.h"
#include "persistence/score_lock.h"
#include "persistence/score_notes.h"
#include "platform/platform_services.h"
#include "platform/playback_switch.h"
#include "platform/signals.h"

namespace {

int score_fd = -1;
// Why the file could not be opened; 0 when no open was tried.
int open_error = 0;
// The file is not there yet, in a folder that is: it is made when the
// first result is entered, so a game that enters none leaves no file.
bool made_at_first_result = false;

enum class listing_mode { normal, names, edit };

struct kill_word {
    char cause;
    const char* words;
    bool takes_article;
};

// Lower-case causes only: the capitals belong to the monsters in kill_name.
constexpr kill_word kill_words[] = {
    {'a', "arrow", true},
    {'b', "bolt", true},
    {'d', "dart", true},
    {'s', "starvation", false},
};

void read_console_line() {
    // A prompt without a newline may still sit in the buffer, so it is pushed out before the wait.
    // End of input counts as an empty answer.
    std::fflush(stdout);
    if (std::fgets(game.scratch_text, sizeof game.scratch_text, stdin) == nullptr) game.scratch_text[0] = '\0';
}

// The pause before the list; its answer picks a wizard's listing.
listing_mode ask_for_return() {
    if (curses_active()) {
        put_text(screen_lines() - 1, 0, "[Press return to continue]");
        refresh_window();
        read_screen_line(game.scratch_text, NAME_SIZE - 1, true);
        // After a hang-up the terminal has been put back already.
        if (!ending_cut_short()) {
            clear_line(screen_lines() - 1);
            refresh_window();
            end_curses();
        }
        // The terminal may go back to the text it showed before the game,
        // ending in the greeting: the list starts on a line of its own.
        std::printf("\n");
    } else {
        // A wizard's "-s" comes before curses has started.
        std::printf("[Press return to continue]");
        read_console_line();
        game.scratch_text[std::strcspn(game.scratch_text, "\n")] = '\0';
    }
    if (!game.wizard_mode) return listing_mode::normal;
    if (std::strcmp(game.scratch_text, "names") == 0) return listing_mode::names;
    if (std::strcmp(game.scratch_text, "edit") == 0) return listing_mode::edit;
    return listing_mode::normal;
}

// Prints the list; in the edit listing the wizard may delete entries on the
// way, which are collected in `deleted`.
void print_list(score_table& table, listing_mode mode, std::vector<score_entry>* deleted = nullptr) {
    std::printf("Top Ten Groltists:\nRank\tScore\tName\n");
    int rank = 1;
    for (int i = 0; i < SCORE_ENTRY_COUNT && table[i].points != 0;) {
        const score_entry& entry = table[i];
        // The texts of an entry come from a file anyone may write: they are
        // shown within their field and without the bytes that would steer the
        // terminal.
        std::printf("%d\t%d\t%s: %s", rank, entry.points, shown_field(entry.name, sizeof entry.name).c_str(),
                    result_text(entry).c_str());
        switch (mode) {
            case listing_mode::normal:
                std::printf(".\n");
                break;
            case listing_mode::names:
                std::printf(" (%s)\n", shown_field(user_name(entry.user_id), NAME_SIZE).c_str());
                break;
            case listing_mode::edit:
                read_console_line();
                if (game.scratch_text[0] == 'd') {
                    if (deleted != nullptr) deleted->push_back(entry);
                    delete_entry(table, i);
                    continue;
                }
                break;
        }
        ++i;
        ++rank;
    }
}

bool same_entry(const score_entry& a, const score_entry& b) {
    // Compares field by field, as any padding inside the struct has no defined value. The name is
    // compared over its full size, including what follows its end.
    return std::memcmp(a.name, b.name, sizeof a.name) == 0 && a.points == b.points && a.ending == b.ending &&
           a.cause == b.cause && a.depth_reached == b.depth_reached && a.user_id == b.user_id;
}

score_entry result_entry(int32_t amount, int ending, char cause) {
    score_entry entry;
    entry.points = static_cast<uint16_t>(amount);
    // strncpy fills the rest of the field with zeros, so no stray bytes reach the file or upset
    // same_entry.
    std::strncpy(entry.name, game.player_name, sizeof entry.name);
    entry.ending = ending;
    // A winner is listed with the deepest level reached, others with the level they ended on.
    entry.depth_reached = static_cast<int16_t>(ending == ENDING_WINNER ? game.max_depth : game.depth);
    // Going through signed char gives the same number whether plain char is signed or not.
    entry.cause = static_cast<int16_t>(static_cast<signed char>(cause));
    entry.user_id = current_user_id();
    return entry;
}

// The file is rewritten only under the lock; interrupts wait meanwhile so
// that the lock is never left behind.
class held_lock {
public:
    held_lock() : result_(lock_score_file()), held_(result_ == lock_result::held), previous_(current_interrupt_mode()) {
        if (held_) set_interrupt_mode(interrupt_mode::ignored);
    }
    ~held_lock() {
        if (!held_) return;
        unlock_score_file();
        set_interrupt_mode(previous_);
    }
    held_lock(const held_lock&) = delete;
    held_lock& operator=(const held_lock&) = delete;
    bool held() const { return held_; }
    bool declined() const { return result_ == lock_result::declined; }

private:
    lock_result result_;
    bool held_;
    interrupt_mode previous_;
};

void report_unwritten() { std::printf("The score file could not be written.\n"); }
void report_busy() { std::printf("The score file was busy: the result was not entered.\n"); }

}  // namespace

void open_score_file(bool may_create) {
    // A playback ends without the list: there is nothing to enter or show.
    if (playback_running()) return;
    settle_score_folder();
    score_fd = open(score_file_path(), O_RDWR | O_CLOEXEC);
    open_error = score_fd < 0 ? errno : 0;
    struct stat folder_status {};
    const char* folder = score_folder()[0] != '\0' ? score_folder() : ".";
    made_at_first_result = may_create && open_error == ENOENT && stat(folder, &folder_status) == 0 &&
                           S_ISDIR(folder_status.st_mode);
}

void close_score_file() {
    if (score_fd >= 0) close(score_fd);
    score_fd = -1;
    open_error = 0;
    made_at_first_result = false;
}

// The result lives in game.scratch_text and lasts until that buffer is next used. A cause that is
// neither a capital nor in kill_words gives "God" without an article; 's' gives plain "starvation"
// even when an article is asked for.
const char* kill_name(int cause, bool with_article) {
    const char* words = "God";
    bool takes_article = false;
    if (cause >= 'A' && cause <= 'Z') {
        words = monster_row(static_cast<char>(cause)).name;
        takes_article = true;
    }
    for (const kill_word& known : kill_words) {
        if (known.cause == cause) {
            words = known.words;
            takes_article = known.takes_article;
        }
    }
    if (with_article && takes_article)
        std::snprintf(game.scratch_text, sizeof game.scratch_text, "a%s %s", article_suffix(words), words);
    else
        std::snprintf(game.scratch_text, sizeof game.scratch_text, "%s", words);
    return game.scratch_text;
}

posting post_result(int fd, int32_t amount, const score_entry& entry, score_table& table) {
    held_lock lock;
    bool read = read_score_table(fd, table);
    int place = rank_of(table, amount);
    if (place < 0) return posting::done;
    insert_entry(table, place, entry);
    if (lock.declined()) return posting::busy;
    return read && lock.held() && write_score_table(fd, table) ? posting::done : posting::failed;
}

bool delete_results(int fd, const std::vector<score_entry>& deleted) {
    held_lock lock;
    score_table table;
    fill_with_junk(table);
    // The list was on screen without the lock while the wizard chose, so another game may have
    // changed the file. Entries are therefore found again by content and not by their old place.
    bool read = read_score_table(fd, table);
    for (const score_entry& gone : deleted) {
        for (int i = 0; i < SCORE_ENTRY_COUNT; ++i) {
            if (table[i].points != 0 && same_entry(table[i], gone)) {
                delete_entry(table, i);
                // One match is removed for each collected entry, so of two identical results only
                // one goes.
                break;
            }
        }
    }
    return read && lock.held() && write_score_table(fd, table);
}

namespace {

// A listing finds no file where no game has ended yet: the list is empty. At
// an ending the player is told the result could not be kept, once the
// screen has been read.
void score_without_file(int ending) {
    if (open_error == 0) return;
    if (ending == ENDING_LIST_ONLY) {
        score_table empty{};
        if (open_error == ENOENT) print_list(empty, listing_mode::normal);
        return;
    }
    set_interrupt_mode(interrupt_mode::ends_program);
    ask_for_return();
    report_unopened_score_file(open_error);
}

// Another game may have made the file meanwhile. A result makes it here;
// that failing is told as a failure at start-up is.
void open_late_score_file(bool entering) {
    score_fd = open(score_file_path(), O_RDWR | (entering ? O_CREAT : 0) | O_CLOEXEC, 0666);
    if (score_fd >= 0 || entering) {
        made_at_first_result = false;
        open_error = score_fd < 0 ? errno : 0;
    }
}

}  // namespace

void score(int32_t amount, int ending, char cause) {
    bool entering = ending != ENDING_LIST_ONLY && !game.score_disabled && amount > 0;
    if (made_at_first_result) open_late_score_file(entering);
    // A file not made yet holds an empty list.
    if (score_fd < 0 && !made_at_first_result) {
        score_without_file(ending);
        return;
    }
    score_table table;
    fill_with_junk(table);
    set_interrupt_mode(interrupt_mode::ends_program);
    listing_mode mode = listing_mode::normal;
    if (ending != ENDING_LIST_ONLY || game.wizard_mode) mode = ask_for_return();

    bool unwritten = false;
    if (entering) {
        posting posted = post_result(score_fd, amount, result_entry(amount, ending, cause), table);
        print_list(table, mode);
        if (posted == posting::busy) report_busy();
        unwritten = posted == posting::failed;
    } else if (score_fd < 0) {
        print_list(table, mode);
    } else if (mode == listing_mode::edit) {
        read_score_table(score_fd, table);
        std::vector<score_entry> deleted;
        print_list(table, mode, &deleted);
        if (!deleted.empty()) unwritten = !delete_results(score_fd, deleted);
    } else {
        read_score_table(score_fd, table);
        print_list(table, mode);
    }
    if (ending != ENDING_LIST_ONLY) explain_empty_list(table, amount);
    if (unwritten) report_unwritten();
    close_score_file();
}
