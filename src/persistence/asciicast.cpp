/*
 * Writes a recording of terminal output line by line into a partial file and gives it the final
 * name only when all of it was written. The calls run open, add_output for each chunk, then finish
 * or discard. Write errors don't stop the recording: the first is kept, and finish reports it.
 */
#include "persistence/asciicast.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform_services.h"

namespace {

// How many names beside the cast's are tried for its unfinished file.
constexpr int PARTIAL_NAMES = 100;

// The first write that fails keeps its reason.
void write_line(std::FILE* file, int& error, const std::string& line) {
    if (std::fputs(line.c_str(), file) < 0 && error == 0) error = errno != 0 ? errno : EIO;
}

}  // namespace

std::string json_string(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char ch : bytes) {
        switch (ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            default:
                if (ch >= 32 && ch < 127) {
                    out += static_cast<char>(ch);
                } else {
                    char code[8];
                    std::snprintf(code, sizeof code, "\\u%04x", ch);
                    out += code;
                }
        }
    }
    return out + "\"";
}

bool asciicast_writer::open(const std::string& out, int width, int height, int64_t timestamp) {
    int fd = create_new_file(out, ".partial", PARTIAL_NAMES, partial_);
    if (fd < 0) return false;
    file_ = fdopen(fd, "w");
    if (file_ == nullptr) {
        ::close(fd);
        // The member file_ is still null, so discard only removes the new file.
        discard();
        return false;
    }
    error_ = 0;
    char header[128];
    std::snprintf(header, sizeof header, "{\"version\": 2, \"width\": %d, \"height\": %d, \"timestamp\": %lld}\n", width,
                  height, static_cast<long long>(timestamp));
    write_line(file_, error_, header);
    return true;
}

void asciicast_writer::add_output(double seconds, const std::string& bytes) {
    if (file_ == nullptr || bytes.empty()) return;
    char time[32];
    std::snprintf(time, sizeof time, "[%.3f, \"o\", ", seconds);
    write_line(file_, error_, time + json_string(bytes) + "]\n");
}

bool asciicast_writer::close() {
    if (file_ == nullptr) return false;
    // Buffered output may fail only here, when fclose flushes it.
    bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (closed && error_ != 0) errno = error_;
    return closed && error_ == 0;
}

bool asciicast_writer::finish(const std::string& out, bool replace) {
    // The rename runs only after a clean close. RENAME_NOREPLACE refuses a taken name in the same
    // step, so no file can slip in between a check and the rename.
    bool placed = close() && (replace ? std::rename(partial_.c_str(), out.c_str())
                                      : renameat2(AT_FDCWD, partial_.c_str(), AT_FDCWD, out.c_str(), RENAME_NOREPLACE)) == 0;
    if (!placed) discard();
    partial_.clear();
    return placed;
}

void asciicast_writer::discard() {
    // fclose and unlink may change errno, and the caller needs the reason for the earlier failure.
    const int why = errno;
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    if (!partial_.empty()) unlink(partial_.c_str());
    partial_.clear();
    errno = why;
}
