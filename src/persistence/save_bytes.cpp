/*
 * Turns values into bytes and back for the save file, lowest byte first whatever the host's own
 * order. In both classes the typed methods end in a private operation, which checks the space
 * left, copies, passes the copy through scramble_bytes and moves the position on. The stream
 * carries no type marks, so a reader has to repeat the writer's calls in the same order and with
 * the same widths. Failures are sticky: the writer drops later output, while the reader ends the
 * process at its next operation.
 */
#include "persistence/save_bytes.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/process_exit.h"
#include "display/screen.h"
#include "persistence/scramble.h"

void save_writer::operation(const void* source, std::size_t count) {
    // Since used_ never exceeds capacity_, the subtraction cannot wrap, as used_ + count might.
    // With 2 bytes left an int32 is refused whole, and a single byte after it is refused too, so
    // the buffer never has a gap.
    if (overflowed_ || count > capacity_ - used_) {
        overflowed_ = true;
        return;
    }
    std::memcpy(data_ + used_, source, count);
    // Scrambling works on the copy, which leaves the caller's data unchanged.
    scramble_bytes(data_ + used_, count);
    used_ += count;
}

void save_writer::byte(uint8_t value) { operation(&value, 1); }
void save_writer::flag(bool value) { byte(value ? 1 : 0); }

void save_writer::int16(int16_t value) {
    uint16_t bits = static_cast<uint16_t>(value);
    uint8_t out[2] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8)};
    operation(out, sizeof out);
}

void save_writer::int32(int32_t value) {
    uint32_t bits = static_cast<uint32_t>(value);
    uint8_t out[4];
    // 0x01020304 becomes 04 03 02 01 before scrambling.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
    operation(out, sizeof out);
}

void save_writer::int64(int64_t value) {
    uint64_t bits = static_cast<uint64_t>(value);
    uint8_t out[8];
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
    operation(out, sizeof out);
}

void save_writer::pair(map_pos value) {
    byte(static_cast<uint8_t>(value.x));
    byte(static_cast<uint8_t>(value.y));
}

void save_writer::bytes(const void* source, std::size_t count) { operation(source, count); }

void save_writer::text(const char* value, bool empty_is_missing) {
    if (value == nullptr || (empty_is_missing && value[0] == '\0')) {
        int32(0);
        return;
    }
    // The length counts the NUL: "abc" is stored as 4 and four bytes, and a present but empty text
    // as 1, distinct from the 0 of a missing one.
    std::size_t length = std::strlen(value) + 1;
    int32(static_cast<int32_t>(length));
    operation(value, length);
}

void print_restore_message(const char* format, ...) {
    end_curses();
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

bool save_reader::operation(void* target, std::size_t count) {
    // The call that fails still returns, giving its caller the chance to test failed(); only the
    // call after it ends here.
    if (read_error_) {
        print_restore_message("read error has occurred. restore short-circuited.\n");
        end_process(1);
    }
    if (format_invalid_) {
        print_restore_message("game format invalid. restore short-circuited.\n");
        end_process(1);
    }
    if (count > size_ - at_) {
        at_ = size_;
        read_error_ = true;
        return false;
    }
    std::memcpy(target, data_ + at_, count);
    scramble_bytes(static_cast<uint8_t*>(target), count);
    at_ += count;
    return true;
}

void save_reader::byte(uint8_t& value) {
    uint8_t in;
    if (operation(&in, 1)) value = in;
}

void save_reader::byte(char& value) {
    // Starting from the current value means a failed read stores that same value back.
    uint8_t in = static_cast<uint8_t>(value);
    byte(in);
    value = static_cast<char>(in);
}

void save_reader::byte(int8_t& value) {
    uint8_t in = static_cast<uint8_t>(value);
    byte(in);
    value = static_cast<int8_t>(in);
}

// A bool holds only true or false, so any non-zero byte reads as true.
void save_reader::flag(bool& value) {
    uint8_t in;
    if (operation(&in, 1)) value = in != 0;
}

void save_reader::int16(uint16_t& value) {
    uint8_t in[2];
    if (operation(in, sizeof in)) value = static_cast<uint16_t>(in[0] | (in[1] << 8));
}

void save_reader::int16(int16_t& value) {
    uint16_t bits = static_cast<uint16_t>(value);
    int16(bits);
    value = static_cast<int16_t>(bits);
}

void save_reader::int32(int32_t& value) {
    uint8_t in[4];
    if (!operation(in, sizeof in)) return;
    uint32_t bits = 0;
    // The cast comes before the shift because a byte of 0x80 or more, promoted to int, would run
    // into the sign bit at 24.
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(in[i]) << (8 * i);
    value = static_cast<int32_t>(bits);
}

void save_reader::int64(int64_t& value) {
    uint8_t in[8];
    if (!operation(in, sizeof in)) return;
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(in[i]) << (8 * i);
    value = static_cast<int64_t>(bits);
}

void save_reader::pair(map_pos& value) {
    byte(value.x);
    byte(value.y);
}

void save_reader::bytes(void* target, std::size_t count) { operation(target, count); }

void save_reader::text(char* target, std::size_t capacity) {
    int32_t length = 0;
    int32(length);
    // On a short file length is still 0, which would otherwise pass for a missing text and clear
    // the target.
    if (failed()) return;
    if (length == 0) {
        target[0] = '\0';
        return;
    }
    // A length of 80 fits an 80-byte field because the NUL is included; 81 is refused. The
    // capacity test keeps the read within buffer.
    if (length < 0 || static_cast<std::size_t>(length) > capacity || capacity > SAVE_TEXT_LIMIT) {
        refuse_format("String length is out of range. %ld > %ld\n", length, static_cast<long>(capacity));
        return;
    }
    // Reading into a local buffer keeps the target's old text until the terminator has been
    // checked.
    char buffer[SAVE_TEXT_LIMIT];
    if (!operation(buffer, static_cast<std::size_t>(length))) return;
    if (buffer[length - 1] != '\0') {
        refuse("String is not terminated.\n", "Sorry, invalid save game format\n");
        return;
    }
    std::memcpy(target, buffer, static_cast<std::size_t>(length));
}

void save_reader::refuse(const char* first, const char* second) {
    // Passed as an argument, so a percent sign in the text is not taken as a format.
    print_restore_message("%s", first);
    print_restore_message("%s", second);
    format_invalid_ = true;
}

void save_reader::refuse_format(const char* format, long found, long allowed) {
    char first[160];
    std::snprintf(first, sizeof first, format, found, allowed);
    refuse(first, "Sorry, invalid save game format\n");
}

void save_reader::text_field(char* field, std::size_t capacity) {
    bytes(field, capacity);
    // The bytes are already in the field here, so a refused field must not be used as a string.
    // After a short read there is nothing new to check.
    if (!failed() && std::memchr(field, '\0', capacity) == nullptr)
        refuse("String is not terminated.\n", "Sorry, invalid save game format\n");
}
