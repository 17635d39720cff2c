// The byte primitives of the save file. Every primitive is one or two
// scrambled operations; the writer fills memory prepared in advance (so the
// emergency save can run inside a signal handler) and the reader takes bytes
// from a file image already in memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records.h"

// The longest text the game keeps: its 80-byte name fields.
constexpr std::size_t SAVE_TEXT_LIMIT = 80;

class save_writer {
public:
    save_writer(uint8_t* buffer, std::size_t capacity) : data_(buffer), capacity_(capacity) {}

    void byte(uint8_t value);
    void flag(bool value);
    void int16(int16_t value);
    void int32(int32_t value);
    void int64(int64_t value);
    void pair(map_pos value);
    void bytes(const void* source, std::size_t count);
    // A missing text (null or, where the game keeps texts in arrays, empty
    // when `empty_is_missing`) is a length of 0.
    void text(const char* value, bool empty_is_missing = false);

    // What has been written is no save (a list too long to be sound).
    void give_up() { overflowed_ = true; }

    std::size_t size() const { return used_; }
    // More was written than the buffer holds, or the writer gave up: what
    // the buffer holds is not a save.
    bool overflowed() const { return overflowed_; }

private:
    void operation(const void* source, std::size_t count);

    uint8_t* data_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    bool overflowed_ = false;
};

// The reader's two failure states. Once either is set, the next operation
// ends the process with its short-circuit message; a short file is a read
// error, so no state is ever built from bytes the file did not hold.
class save_reader {
public:
    save_reader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Each leaves its destination as it was when the file ends early.
    void byte(uint8_t& value);
    void byte(char& value);
    void byte(int8_t& value);
    void flag(bool& value);
    void int16(int16_t& value);
    void int16(uint16_t& value);
    void int32(int32_t& value);
    void int64(int64_t& value);
    void pair(map_pos& value);
    void bytes(void* target, std::size_t count);
    // A fixed text field, read whole as bytes; one without its NUL is refused.
    void text_field(char* field, std::size_t capacity);
    // A text into a field of `capacity` bytes: a missing text leaves it
    // empty; one too long for the field, or not ended by a NUL, is refused.
    void text(char* target, std::size_t capacity);

    // Prints the messages of a failed check (on the standard output, with the
    // screen left first) and sets "format invalid".
    void refuse(const char* first, const char* second);
    void refuse_format(const char* format, long found, long allowed);
    void set_read_error() { read_error_ = true; }

    bool failed() const { return read_error_ || format_invalid_; }
    std::size_t offset() const { return at_; }

private:
    // False (and "read error" set) when fewer than `count` bytes are left.
    bool operation(void* target, std::size_t count);

    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    bool read_error_ = false;
    bool format_invalid_ = false;
};

// Prints on the standard output, leaving curses first so the text is seen.
void print_restore_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
