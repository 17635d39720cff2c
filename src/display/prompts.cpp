// Placeholder line editor.
#include "display/prompts.h"

#include <cstring>

void copy_printable(char* target, const char* source, int length) {
    int n = 0;
    for (int i = 0; i < length && i < 50 && source[i] != '\0'; ++i)
        if (source[i] >= 32 && source[i] <= 126) target[n++] = source[i];
    target[n] = '\0';
}

int get_text(char*, window_id) { return TEXT_ACCEPTED; }
int get_number(int16_t*, window_id) { return TEXT_ACCEPTED; }
