// Line editing for names, option values and numbers.
#pragma once

#include <cstdint>

#include "display/screen.h"

enum text_result { TEXT_ACCEPTED = 0, TEXT_QUIT = 1, TEXT_BACK = 2 };

// The keys that erase one character and that throw away a whole answer.

// Edits `target` (at most 50 printable characters are typed; the buffer
// must hold at least 51 bytes). An empty answer leaves `target` as it was.
int get_text(char* target, window_id w = window_id::main);
// A number typed as text; `target` is unchanged unless the answer is accepted.
int get_number(int16_t* target, window_id w = window_id::main);
// Copies the printable characters among the first `length` (at most 50) of
// `source` and ends the target.
void copy_printable(char* target, const char* source, int length);
