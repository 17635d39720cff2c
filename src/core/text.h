// Fixed-size text buffers.
#pragma once

#include <cstddef>

// Copies as much of `source` as fits, always ending the target.
void copy_text(char* target, const char* source, std::size_t size);
