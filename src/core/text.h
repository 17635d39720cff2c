// Fixed-size text buffers.
#pragma once

#include <cstdarg>
#include <cstddef>

// Copies as much of `source` as fits, always ending the target.
void copy_text(char* target, const char* source, std::size_t size);
// The same, keeping only printable characters (codes 32 to 126), so that
// outside text never sends control sequences to the terminal.
void copy_printable_text(char* target, const char* source, std::size_t size);
// Appends formatted text at `length` in a buffer of `size` bytes, cutting it
// at the buffer's end rather than overrunning; `length` grows by what fits.
void append_formatted(char* buffer, int size, int& length, const char* format, va_list args);
