#include "persistence/asciicast.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

void write_line(std::FILE* file, bool& failed, const std::string& line) {
    if (std::fputs(line.c_str(), file) < 0) failed = true;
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

bool asciicast_writer::open(const char* path, int width, int height, int64_t timestamp) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    file_ = fdopen(fd, "w");
    if (file_ == nullptr) {
        ::close(fd);
        return false;
    }
    failed_ = false;
    char header[128];
    std::snprintf(header, sizeof header, "{\"version\": 2, \"width\": %d, \"height\": %d, \"timestamp\": %lld}\n", width,
                  height, static_cast<long long>(timestamp));
    write_line(file_, failed_, header);
    return true;
}

void asciicast_writer::add_output(double seconds, const std::string& bytes) {
    if (file_ == nullptr || bytes.empty()) return;
    char time[32];
    std::snprintf(time, sizeof time, "[%.3f, \"o\", ", seconds);
    write_line(file_, failed_, time + json_string(bytes) + "]\n");
}

bool asciicast_writer::close() {
    if (file_ == nullptr) return false;
    bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed && !failed_;
}
