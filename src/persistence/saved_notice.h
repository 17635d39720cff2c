// The line that tells a player leaving with a save where the game went and
// how to go on with it.
#pragma once

#include <cstddef>

// "Saved to PATH. Continue with: grolt -r" and a newline, or with "grolt
// PATH" when the file is not the one "-r" restores; PATH starts at the root
// and is quoted for the shell where it needs to be, and control bytes show
// as "?". Built
// without the library's formatting into a buffer of its own, so that a
// signal handler may call it.
const char* saved_notice(const char* path, std::size_t& length);
