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
    // Starts the file at `path` (made anew); false with errno set on failure.
    bool open(const char* path, int width, int height, int64_t timestamp);
    void add_output(double seconds, const std::string& bytes);
    // False when any write failed.
    bool close();

private:
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};
