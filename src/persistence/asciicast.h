// An asciicast (version 2) file: a JSON header line, then one line for each
// chunk of the terminal's output with its time in seconds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// `bytes` as a JSON string, quotes included. Bytes outside printable ASCII
// are escaped; those above 127 stand for the characters of the same number.
std::string json_string(const std::string& bytes);

class asciicast_writer {
public:
    // Starts the cast in a new file of its own beside `out` (OUT.partial,
    // else OUT-2.partial and on), so that no file of anyone else's is
    // touched; false with errno set on failure.
    bool open(const std::string& out, int width, int height, int64_t timestamp);
    void add_output(double seconds, const std::string& bytes);
    // Ends the file and gives it the name `out`, taking the place of a file
    // of that name only when `replace`. False with errno set when a write
    // failed or the name is taken; the file is then removed.
    bool finish(const std::string& out, bool replace);
    // Removes the unfinished file.
    void discard();

private:
    bool close();

    std::FILE* file_ = nullptr;
    std::string partial_;
    int error_ = 0;
};
