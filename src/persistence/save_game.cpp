#include "persistence/save_game.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/file_paths.h"
#include "core/game_state.h"
#include "core/process_exit.h"
#include "core/text.h"
#include "display/key_input.h"
#include "display/message_line.h"
#include "display/prompts.h"
#include "display/screen.h"
#include "persistence/save_bytes.h"
#include "persistence/save_state.h"
#include "persistence/saved_notice.h"
#include "persistence/score_list.h"
#include "platform/hosted_mode.h"
#include "platform/input_points.h"
#include "platform/platform_services.h"
#include "platform/playback_switch.h"

namespace {

constexpr char IDENTIFICATION[] = "@(#)vers    5.2 (Dalmoray) 4/11/82";
static_assert(sizeof IDENTIFICATION == 35);

// Room for the largest state a game can reach: full lists, a full screen.
constexpr std::size_t IMAGE_CAPACITY = 1 << 20;
uint8_t image[IMAGE_CAPACITY];
uint8_t file_bytes[IMAGE_CAPACITY];
std::size_t file_size = 0;

constexpr const char* TEMPORARY_SUFFIX = ".saving";
char temporary_path[SAVE_PATH_SIZE + 8];

struct file_identity {
    int16_t serial = 0;
    int32_t device = 0;
    int64_t change_time = 0;
    int64_t modification_time = 0;
};

file_identity identity_of(int fd) {
    file_identity id;
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0) return id;
    id.serial = static_cast<int16_t>(status.st_ino);
    id.device = static_cast<int32_t>(status.st_dev);
    id.change_time = static_cast<int64_t>(status.st_ctime);
    id.modification_time = static_cast<int64_t>(status.st_mtime);
    return id;
}

// The identification is written here and checked by the restore itself.
void write_header(save_writer& out, const file_identity& id, int lines, int cols) {
    out.bytes(IDENTIFICATION, sizeof IDENTIFICATION);
    out.int16(id.serial);
    out.int32(id.device);
    out.int64(id.change_time);
    out.int64(id.modification_time);
    out.int32(lines);
    out.int32(cols);
}

void read_header(save_reader& in, file_identity& id, int32_t& lines, int32_t& cols) {
    in.int16(id.serial);
    in.int32(id.device);
    in.int64(id.change_time);
    in.int64(id.modification_time);
    in.int32(lines);
    in.int32(cols);
}

// The path plus the suffix, built without the library's formatting so that
// a signal handler may call it.
bool form_temporary_path(const char* path) {
    std::size_t length = std::strlen(path);
    std::size_t suffix = std::strlen(TEMPORARY_SUFFIX);
    if (length + suffix + 1 > sizeof temporary_path) return false;
    std::memcpy(temporary_path, path, length);
    std::memcpy(temporary_path + length, TEMPORARY_SUFFIX, suffix + 1);
    return true;
}

char folder_path[SAVE_PATH_SIZE + 8];

// The rename lasts through a power cut only once the folder is synced too.
// The save is in place either way, so a failure here is not reported.
void sync_folder_of(const char* path) {
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        folder_path[0] = '.';
        folder_path[1] = '\0';
    } else {
        std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
        std::memcpy(folder_path, path, length);
        folder_path[length] = '\0';
    }
    int fd = open(folder_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Closes and removes the temporary file, keeping the errno of the failure.
bool give_up(int fd) {
    int failure = errno;
    if (fd >= 0) close(fd);
    unlink(temporary_path);
    errno = failure;
    return false;
}

bool file_exists(const char* path) {
    struct stat status {};
    return path[0] != '\0' && stat(path, &status) == 0;
}

// One key of a yes-or-no question: 'y', 'n' or Escape. Another key is told
// `again`; with `repeat_question` the question then replaces it at once.
int ask_yes_no(const char* question, const char* again, bool repeat_question) {
    msg_column = 0;
    show_message("%s", question);
    for (;;) {
        int key = read_char();
        if (key == ESCAPE || key == 'y' || key == 'Y' || key == 'n' || key == 'N')
            return key == ESCAPE ? ESCAPE : std::tolower(key);
        msg_column = 0;
        show_message("%s", again);
        if (repeat_question) {
            msg_column = 0;
            show_message("%s", question);
        }
    }
}

// The question shows a path too long for the message line by its end, where
// the file's own name is, behind "...": the question and its "?" stay whole,
// with room for the cursor after them.
void form_save_question(char* question, std::size_t size, const char* path) {
    constexpr const char* DOTS = "...";
    constexpr int FRAME = sizeof "save file ()? " - 1;
    int room = screen_cols() - 1 - FRAME;
    int length = static_cast<int>(std::strlen(path));
    if (length <= room || room <= 3)
        std::snprintf(question, size, "save file (%s)? ", path);
    else
        std::snprintf(question, size, "save file (%s%s)? ", DOTS, path + length - (room - 3));
}

// The player is told where the game went, or that it is lost, with a plain
// write that is safe inside a handler too.
void tell_how_the_save_went(bool saved, bool lost) {
    constexpr char LOST[] = "The game could not be saved.\n";
    if (playback_running()) return;
    if (lost) {
        [[maybe_unused]] ssize_t written = write(STDERR_FILENO, LOST, sizeof LOST - 1);
    } else if (saved) {
        std::size_t length = 0;
        const char* notice = saved_notice(save_file_path, length);
        [[maybe_unused]] ssize_t written = write(STDERR_FILENO, notice, length);
    }
}

[[noreturn]] void end_after_emergency(int signal_number, bool saved, bool lost) {
    if (signal_number > 0) {
        restore_terminal_from_handler();
        tell_how_the_save_went(saved, lost);
        _exit(1);
    }
    end_curses();
    std::fflush(stdout);
    tell_how_the_save_went(saved, lost);
    end_process(1);
}

}  // namespace

bool write_all(int fd, const uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

const uint8_t* save_image(int identity_fd, std::size_t& size) {
    save_writer out(image, sizeof image);
    write_header(out, identity_of(identity_fd), screen_lines(), screen_cols());
    write_state(out, screen_lines(), screen_cols());
    size = out.size();
    return out.overflowed() ? nullptr : image;
}

bool write_save_file(const char* path) {
    // A playback leaves no file behind; its outcome is the recorded one.
    if (playback_running()) return true;
    if (path[0] == '\0') {
        errno = ENOENT;
        return false;
    }
    if (!form_temporary_path(path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    int fd = open(temporary_path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t size = 0;
    const uint8_t* data = save_image(fd, size);
    if (data == nullptr) {
        errno = EFBIG;
        return give_up(fd);
    }
    if (!write_all(fd, data, size) || fsync(fd) != 0) return give_up(fd);
    if (close(fd) != 0) return give_up(-1);
    if (rename(temporary_path, path) != 0) return give_up(-1);
    sync_folder_of(path);
    return true;
}

bool save_command() {
    char name[NAME_SIZE] = {};
    bool offer_current = true;
    for (;;) {
        const char* chosen = name;
        if (offer_current && save_file_path[0] != '\0') {
            char question[SAVE_PATH_SIZE + 32];
            form_save_question(question, sizeof question, shown_path(save_file_path).c_str());
            int answer = ask_yes_no(question, "please answer Y or N", true);
            if (answer == ESCAPE) {
                show_message("");
                return false;
            }
            if (answer == 'y') chosen = save_file_path;
        }
        if (chosen == name) {
            // After a failed write the error stays until the player has read it.
            if (offer_current) msg_column = 0;
            show_message("file name: ");
            name[0] = '\0';
            if (get_text(name) == TEXT_QUIT) {
                show_message("");
                return false;
            }
        }
        offer_current = true;
        // A hosted player's name that leads out of the folder is refused as
        // a file that cannot be made is, before anything looks there.
        if (const char* refusal = refusal_of_typed_name(chosen)) {
            msg_column = 0;
            show_message("%s", refusal);
            offer_current = false;
            continue;
        }
        if (outside_outcome(input_point::file_found, file_exists(chosen) ? 1 : 0) != 0) {
            int answer = ask_yes_no("File exists.  Do you wish to overwrite it?", "Please answer Y or N", false);
            if (answer == ESCAPE) {
                show_message("");
                return false;
            }
            if (answer == 'n') continue;
            msg_column = 0;
            show_message("file name: %s", shown_path(chosen).c_str());
        }
        char path[SAVE_PATH_SIZE];
        std::snprintf(path, sizeof path, "%s", chosen);
        std::snprintf(save_file_path, sizeof save_file_path, "%s", path);
        move_cursor(screen_lines() - 1, 0);
        refresh_window();
        // The game ends after a save without posting a score; a save that
        // failed keeps the score file for the game that goes on.
        int failure = outside_outcome(input_point::save_written, write_save_file(path) ? 0 : errno);
        if (failure == 0) {
            close_score_file();
            return true;
        }
        msg_column = 0;
        show_message("%s", std::strerror(failure));
        // A name that failed is asked for again, not offered.
        offer_current = false;
    }
}

void emergency_save(int signal_number) {
    ignore_signals();
    // With no save file named nothing is tried, and nothing is said.
    bool tried = save_file_path[0] != '\0';
    bool lost = tried && !write_save_file(save_file_path);
    end_after_emergency(signal_number, tried && !lost, lost);
}

bool restore_from_image(const uint8_t* data, std::size_t size, bool linked) {
    save_reader in(data, size);
    char identification[sizeof IDENTIFICATION] = {};
    in.bytes(identification, sizeof identification);
    if (in.failed() || std::memcmp(identification, IDENTIFICATION, sizeof IDENTIFICATION) != 0) {
        print_restore_message("Sorry, saved game is out of date.\n");
        return false;
    }
    file_identity unused;
    int32_t lines = 0;
    int32_t cols = 0;
    read_header(in, unused, lines, cols);
    if (!curses_active()) start_curses();
    if (lines > terminal_lines()) {
        print_restore_message("Sorry, original game was played on a screen with %d lines.\n", lines);
        print_restore_message("Current screen only has %d lines. Unable to restore game\n", terminal_lines());
        return false;
    }
    if (cols > terminal_cols()) {
        print_restore_message("Sorry, original game was played on a screen with %d columns.\n", cols);
        print_restore_message("Current screen only has %d columns. Unable to restore game\n", terminal_cols());
        return false;
    }
    msg_column = 0;
    // A wizard may restore from a file with other names, and keeps it.
    if (linked && !game.wizard_mode) {
        print_restore_message("Cannot restore from a linked file\n");
        return false;
    }
    if (!read_state(in)) {
        print_restore_message("Cannot restore file\n");
        return false;
    }
    return true;
}

const uint8_t* restored_file_bytes(std::size_t& size) {
    size = file_size;
    return file_bytes;
}

bool restore_game(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // The name comes from the command line: no control byte of it may
        // reach the terminal.
        int error = errno;
        char shown[SAVE_PATH_SIZE];
        copy_printable_text(shown, path, sizeof shown);
        std::fprintf(stderr, "%s: %s\n", shown, std::strerror(error));
        return false;
    }
    struct stat status {};
    bool linked = fstat(fd, &status) != 0 || status.st_nlink != 1;
    // A failed read ends the image where it failed: the reader then finds
    // the file short and refuses it.
    std::size_t size = 0;
    while (size < sizeof file_bytes) {
        ssize_t got = read(fd, file_bytes + size, sizeof file_bytes - size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        size += static_cast<std::size_t>(got);
    }
    close(fd);
    file_size = size;
    if (!restore_from_image(file_bytes, size, linked)) return false;
    if (!game.wizard_mode && unlink(path) != 0) {
        print_restore_message("Cannot unlink file\n");
        return false;
    }
    // A name too long to keep is asked for at the next save.
    if (path != save_file_path &&
        std::snprintf(save_file_path, sizeof save_file_path, "%s", path) >= static_cast<int>(sizeof save_file_path))
        save_file_path[0] = '\0';
    return true;
}
