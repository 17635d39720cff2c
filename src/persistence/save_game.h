// Saving a game and restoring it.
#pragma once

#include <cstddef>
#include <cstdint>

// The "S" command; true when a file was written.
bool save_command();
// Saves what it can to save_file_path and ends the process with status 1.
// It may run inside a signal handler (signal_number > 0), so it uses only
// calls that are safe there.
[[noreturn]] void emergency_save(int signal_number);
// Writes a save file: first to a new file beside `path`, synced, then
// renamed over it, so that a failed save leaves an older one whole. False
// with errno set when it could not be written. Safe inside a signal handler.
bool write_save_file(const char* path);
// Writes every byte, going on after a signal cuts a write short; false with
// errno set when it cannot. Safe inside a signal handler.
bool write_all(int fd, const uint8_t* data, std::size_t size);
// Reads a saved game into the state and deletes the file; false (with its
// messages printed) when it cannot be restored. The caller resumes play.
bool restore_game(const char* path);

// The header and the body in memory, as write_save_file writes them; the
// identity fields are those of `identity_fd`'s file (-1 for none). Null
// when the state does not fit the buffer.
const uint8_t* save_image(int identity_fd, std::size_t& size);
// The bytes of the file the last restore_game read: a recording of the
// restored game starts with them.
const uint8_t* restored_file_bytes(std::size_t& size);
// Reads a file image as restore_game does after the file is open: false
// when it cannot be restored.
bool restore_from_image(const uint8_t* data, std::size_t size, bool linked);
