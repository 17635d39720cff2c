// Fixed-size text buffers.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

// Copies as much of `source` as fits, always ending the target.
void copy_text(char* target, const char* source, std::size_t size);
// The same, keeping only printable characters (codes 32 to 126), so that
// outside text never sends control sequences to the terminal.
void copy_printable_text(char* target, const char* source, std::size_t size);
// A player's name as part of a file's name: at most 40 characters, letters,
// digits, '-', '_' and a '.' that is not first kept, any other byte made '_',
// so that no name reaches another folder or hides its file.
std::string file_name_part(const char* name);
// `text` as the terminal may show it: each byte outside codes 32 to 126 made
// '?'.
std::string shown_safely(const std::string& text);
// Appends formatted text at `length` in a buffer of `size` bytes, cutting it
// at the buffer's end rather than overrunning; `length` grows by what fits.
void append_formatted(char* buffer, int size, int& length, const char* format, va_list args);
