#include "persistence/saved_notice.h"

#include <cstring>

#include "core/file_paths.h"

namespace {

// Every byte of the path quoted as four ("'\''") at worst.
char notice[4 * ABSOLUTE_PATH_SIZE + 64];
char absolute[ABSOLUTE_PATH_SIZE];
char absolute_restored[ABSOLUTE_PATH_SIZE];
std::size_t used = 0;

void append(const char* text, std::size_t length) {
    std::size_t room = sizeof notice - 1 - used;
    if (length > room) length = room;
    std::memcpy(notice + used, text, length);
    used += length;
}

void append(const char* text) { append(text, std::strlen(text)); }

void append_shown(char ch) {
    unsigned char byte = static_cast<unsigned char>(ch);
    char shown = byte >= 32 && byte < 127 ? ch : '?';
    append(&shown, 1);
}

bool plain_for_shell(const char* path) {
    for (const char* c = path; *c != '\0'; ++c) {
        unsigned char byte = static_cast<unsigned char>(*c);
        bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
        if (!letter && std::strchr("/._-+,:@%", byte) == nullptr) return false;
    }
    // A leading "-" would read as an option.
    return path[0] != '-';
}

// The path as one word of the shell: bare when it has nothing the shell
// reads, else in single quotes, each quote in it closed and escaped.
void append_shell_word(const char* path) {
    if (path[0] != '\0' && plain_for_shell(path)) {
        append(path);
        return;
    }
    if (path[0] == '-') append("./");
    append("'");
    for (const char* c = path; *c != '\0'; ++c) {
        if (*c == '\'')
            append("'\\''");
        else
            append_shown(*c);
    }
    append("'");
}

// "-r" reads its path from where it is started, so it continues this save
// only when that path starts at the root and names this very file.
bool restored_by_default(const char* shown) {
    const char* restored = restore_path();
    if (restored[0] != '/') return false;
    // A file not made yet (or gone) is known by its path alone.
    if (same_file(shown, restored)) return true;
    return absolute_path(restored, absolute_restored) && std::strcmp(shown, absolute_restored) == 0;
}

}  // namespace

const char* saved_notice(const char* path, std::size_t& length) {
    // The path from the root works from any folder; a path too long for
    // that is told as it was given.
    const char* shown = absolute_path(path, absolute) ? absolute : path;
    const shown_path_parts parts = parts_shown_of(shown);
    used = 0;
    append("Saved to ");
    append(parts.lead);
    for (const char* c = parts.rest; *c != '\0'; ++c) append_shown(*c);
    append(". Continue with: grolt ");
    if (restored_by_default(shown)) {
        append("-r");
    } else {
        // The shell reads "~/" only outside quotes.
        append(parts.lead);
        append_shell_word(parts.rest);
    }
    append("\n");
    notice[used] = '\0';
    length = used;
    return notice;
}
