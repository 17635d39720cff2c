#include "persistence/score_export.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/text.h"
#include "persistence/score_entry_text.h"
#include "persistence/score_folder.h"

namespace {

std::string shown_path() {
    char shown[4096];
    copy_printable_text(shown, score_file_path(), sizeof shown);
    return shown;
}

std::string failure(const char* what, int error) {
    return "the score file " + shown_path() + " " + what + ": " + std::strerror(error);
}

// The game writes the whole file at once, and a game that has started but not
// yet ended leaves it empty; any other size is damage. So is a line that does
// not read, which is also what another GROLT_FILE_KEY gives.
bool whole(int fd, int lines_read, std::string& reason) {
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        reason = failure("cannot be read", errno);
        return false;
    }
    if (status.st_size == 0) return true;
    if (status.st_size != static_cast<off_t>(SCORE_FILE_SIZE)) {
        reason = "the score file " + shown_path() + " is damaged: it holds " + std::to_string(status.st_size) +
                 " bytes, not " + std::to_string(SCORE_FILE_SIZE);
        return false;
    }
    if (lines_read != SCORE_ENTRY_COUNT) {
        reason = "the score file " + shown_path() +
                 " is damaged or scrambled with another GROLT_FILE_KEY: " +
                 std::to_string(SCORE_ENTRY_COUNT - lines_read) + " of its entries cannot be read";
        return false;
    }
    return true;
}

}  // namespace

std::string score_export_lines(const score_table& table) {
    std::string lines;
    for (int i = 0; i < SCORE_ENTRY_COUNT && table[i].points != 0; ++i)
        lines += score_export_line(i + 1, table[i]) + "\n";
    return lines;
}

bool export_score_list(std::string& lines, std::string& reason) {
    lines.clear();
    settle_score_folder();
    int fd = open(score_file_path(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        reason = failure("cannot be opened", errno);
        return false;
    }
    // Places the file lacks stay empty, as the printed list's junk does, and
    // no random number is drawn.
    score_table table{};
    int lines_read = 0;
    bool ok = read_score_table(fd, table, &lines_read);
    if (!ok)
        reason = failure("cannot be read", errno);
    else
        ok = whole(fd, lines_read, reason);
    close(fd);
    if (ok) lines = score_export_lines(table);
    return ok;
}
