// A recording: a text header that fixes everything the game took from
// outside at its start (and the save file a restored game came from), then
// one line for each input the game took, with the milliseconds since the
// input before. The manual page describes the format.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* RECORDING_FIRST_LINE = "grolt recording 1";
constexpr int RECORDING_SWITCH_COUNT = 6;
// The longest delay a record holds: a longer wait is recorded as this.
constexpr int64_t LONGEST_DELAY_MS = 24LL * 60 * 60 * 1000;
// What a key typed into a password is recorded as.
constexpr int MASKED_KEY = '*';

struct recording_header {
    std::string version;
    int32_t dungeon_number = 0;
    int32_t lines = 24;
    int32_t cols = 80;
    std::string player_name;
    std::string fruit_name;
    std::string save_path;
    std::string home_folder;
    // terse, flush, jump, step, askme, passgo.
    std::array<bool, RECORDING_SWITCH_COUNT> switches{};
    bool wizard = false;
    // Only a hosted game's header has the line that says so.
    bool hosted = false;
    bool scored = true;
    int64_t start_time = 0;
    bool restored = false;
    std::vector<uint8_t> save_copy;
};

enum class record_kind : uint8_t {
    key,
    interrupt,
    pause,
    busy_answer,
    shell_return,
    file_found,
    save_written,
    options_written,
    password_checked,
    name_checked,
};

struct record_row {
    record_kind kind;
    char letter;
    // How many numbers follow the delay on the line.
    int numbers;
    // How the record is named in a message.
    const char* description;
};

constexpr record_row record_rows[] = {
    {record_kind::key, 'k', 1, "a key"},
    {record_kind::interrupt, 'i', 2, "an interrupt"},
    {record_kind::pause, 'p', 0, "a pause for a small terminal"},
    {record_kind::busy_answer, 'b', 1, "an answer to the busy score file"},
    {record_kind::shell_return, 's', 0, "a shell's return"},
    {record_kind::file_found, 'f', 1, "a look for a save file"},
    {record_kind::save_written, 'w', 1, "a save's outcome"},
    {record_kind::options_written, 'o', 1, "an options file's outcome"},
    {record_kind::password_checked, 'c', 1, "a check of the wizard's password"},
    {record_kind::name_checked, 'n', 1, "a check of a typed file name"},
};
static_assert(std::size(record_rows) == static_cast<std::size_t>(record_kind::name_checked) + 1);

const record_row& row_of(record_kind kind);

struct input_record {
    record_kind kind = record_kind::key;
    uint32_t delay_ms = 0;
    // The key, the answer or the outcome; for an interrupt, where it acted.
    int32_t value = 0;
    // For an interrupt: the checks between turns since the record before.
    int32_t checks = 0;
};

std::string header_text(const recording_header& header);
std::string record_line(const input_record& record);

// Reads a recording from bytes that may still be growing (a game being
// followed). Results: a header or record read, more bytes needed, or a
// damaged recording (with its reason).
enum class read_result : uint8_t { done, needs_more, damaged };

class recording_reader {
public:
    void add_bytes(const char* data, std::size_t size) { text_.append(data, size); }
    read_result read_header(recording_header& header);
    // More is needed at a line not yet whole, when what there is of it
    // could begin a record; anything else after the last newline is damage.
    read_result read_record(input_record& record);
    // Whether the bytes end on a whole line (a cut recording does not).
    bool at_line_end() const { return position_ == text_.size(); }
    const std::string& reason() const { return reason_; }
    const std::string& text() const { return text_; }
    int keys_read() const { return keys_read_; }

private:
    // The next whole line, without its newline; false when none is there.
    bool next_line(std::string& line);
    read_result damaged(const std::string& why);
    // A header not yet whole: its reason, should no more bytes come.
    read_result needs_more(const std::string& cut_before);

    std::string text_;
    std::size_t position_ = 0;
    std::string reason_;
    int keys_read_ = 0;
};
