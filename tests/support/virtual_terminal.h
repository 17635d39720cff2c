// A terminal for tests: real curses writing to nowhere and reading keys from
// a pipe the test types into. The screen is read back through curses itself.
#pragma once

#include <cstdio>
#include <string>

// Thrown when the game waits for a key and none is left.
struct keys_exhausted {};

class virtual_terminal {
public:
    // Curses writes to `output` when one is given (the caller closes it),
    // else to nowhere.
    void open(int lines = 24, int cols = 80, std::FILE* output = nullptr);
    void close();
    void type(const std::string& keys);
    // Whether typed keys are still waiting to be read.
    bool keys_waiting() const;
    // One screen line, trailing blanks kept, as the main window holds it.
    std::string row(int line) const;
    std::string overlay_row(int line) const;
    // The whole main window, one line per row, trailing blanks dropped.
    std::string screen() const;
    bool is_open() const { return input_write_fd_ >= 0; }

private:
    int input_write_fd_ = -1;
    std::FILE* input_ = nullptr;
    std::FILE* output_ = nullptr;
    bool owns_output_ = false;
};
