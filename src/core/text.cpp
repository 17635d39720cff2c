/*
 * Bounds text by size or character set, so that callers can pass strings of any length; the
 * fixed-buffer writers count the terminator within `size`.
 */
#include "core/text.h"

#include <cstdio>
#include <cstring>

void copy_text(char* target, const char* source, std::size_t size) {
    // With size 0, `size - 1` below would wrap round to a huge length.
    if (size == 0) return;
    std::size_t length = std::strlen(source);
    if (length >= size) length = size - 1;
    // Source and target may overlap.
    std::memmove(target, source, length);
    target[length] = '\0';
}

void copy_printable_text(char* target, const char* source, std::size_t size) {
    if (size == 0) return;
    std::size_t kept = 0;
    for (const char* c = source; *c != '\0' && kept + 1 < size; ++c)
        if (*c >= 32 && *c <= 126) target[kept++] = *c;
    target[kept] = '\0';
}

std::string file_name_part(const char* name) {
    constexpr std::size_t LONGEST = 40;
    std::string part;
    for (const char* c = name; *c != '\0' && part.size() < LONGEST; ++c) {
        char ch = *c;
        // A leading dot fails the last test: ".a.b" gives "_a.b".
        bool kept = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
                    ch == '_' || (ch == '.' && !part.empty());
        part += kept ? ch : '_';
    }
    return part;
}

std::string shown_safely(const std::string& text) {
    std::string shown = text;
    for (char& ch : shown) {
        unsigned char byte = static_cast<unsigned char>(ch);
        if (byte < 32 || byte > 126) ch = '?';
    }
    return shown;
}

void append_formatted(char* buffer, int size, int& length, const char* format, va_list args) {
    int room_left = size - length;
    if (room_left <= 1) return;
    int written = std::vsnprintf(buffer + length, room_left, format, args);
    if (written < 0) return;
    // vsnprintf returns the uncut length: with size 10 and length 6, eight characters add only 3,
    // leaving `length` at 9, on the terminator.
    length += written < room_left ? written : room_left - 1;
}
