// Writes a recording of the game being played, line by line as the game
// takes its input, so that a game killed at any point leaves a recording up
// to its last input.
#pragma once

#include "persistence/recording_format.h"

// What the game took from outside at its start, as a recording's header
// keeps it; a restored game's header holds the save file it came from.
recording_header header_of_game(bool restored);
// Starts taking the inputs down before the first level is built (which may
// already wait for a key); start_recording writes them after the header.
void prepare_recording();
// Starts recording when GROLT_RECORD names a folder ("-" or nothing: no
// recording). A recording that cannot be made is reported on the message
// line, once, and the game goes on without it.
void start_recording(bool restored);
// Records into the file at `path`, made anew; false (errno set) when it
// cannot be made or its header written.
bool record_to_file(const char* path, const recording_header& header);
// Closes the recording and stops listening.
void stop_recording();
// The name of a recording: the start time and the player's name, with only
// letters, digits, "-", "_" and "." (never first) kept from the name.
std::string recording_file_name(int64_t start_time, const char* player_name);
