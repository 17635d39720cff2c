#include "core/text.h"

#include <cstring>

void copy_text(char* target, const char* source, std::size_t size) {
    if (size == 0) return;
    std::size_t length = std::strlen(source);
    if (length >= size) length = size - 1;
    std::memmove(target, source, length);
    target[length] = '\0';
}
