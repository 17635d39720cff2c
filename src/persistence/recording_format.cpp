/*
 * Turns a recording's header and input records into text and back. header_text and record_line
 * write; recording_reader keeps the bytes it was given and a position in them, and takes whole
 * lines from there. read_header must come first and succeed, since it starts over at the first
 * byte and leaves the position at the first record, where read_record goes on. A line still
 * without its newline is not consumed, so a caller may add bytes and ask again. Both directions
 * must agree on labels, order and ranges.
 */
#include "persistence/recording_format.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "core/game_state.h"
#include "platform/hosted_mode.h"
#include "platform/input_points.h"

namespace {

// The bytes of the save copy on each of its lines, as hexadecimal pairs.
constexpr std::size_t SAVE_BYTES_PER_LINE = 64;
// No save file is larger than the game's save buffer.
constexpr std::size_t SAVE_COPY_LIMIT = 1 << 20;
// The screen sizes a header may name, both ends included: 22 to 32 lines and 70 to 80 columns.
// read_header calls a header outside them damaged.
constexpr int32_t SMALLEST_LINES = 22;
constexpr int32_t SMALLEST_COLS = 70;
constexpr int32_t LARGEST_LINES = 32;
constexpr int32_t LARGEST_COLS = 80;

// The labels of the header's lines after the first, in their order.
enum header_field : uint8_t {
    // The values index header_labels and drive the loop in read_header, which stops at H_KEYS
    // because the save copy stands between "restored" and "keys". A new line needs its place here,
    // in the labels, in header_text and in the reader's switch.
    H_VERSION, H_DUNGEON, H_SCREEN, H_NAME, H_FRUIT, H_FILE, H_HOME, H_OPTIONS, H_WIZARD, H_HOSTED, H_SCORED,
    H_START, H_RESTORED, H_KEYS, HEADER_LINE_COUNT
};
constexpr const char* header_labels[] = {"version", "dungeon", "screen", "name",  "fruit",    "file", "home",
                                         "options", "wizard",  "hosted", "scored", "start", "restored", "keys"};
// This compares the counts, not whether each label stands at its own field's place.
static_assert(std::size(header_labels) == HEADER_LINE_COUNT);

// Texts are kept printable: a byte outside the printable range, and the
// escape character itself, become "%" and two hexadecimal digits.
std::string escaped(const std::string& text) {
    std::string out;
    // Taken as unsigned, a byte above 127 prints as two digits. A newline becomes "%0A", so a text
    // cannot end its header line early, and "a%b" becomes "a%25b".
    for (unsigned char ch : text) {
        if (ch >= 32 && ch <= 126 && ch != '%') {
            out += static_cast<char>(ch);
        } else {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", ch);
            out += code;
        }
    }
    return out;
}

// Takes both cases, as texts are written with capital digits and the save copy with small ones; -1
// for anything else.
int hex_digit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

// Undoes escaped: "%41" gives 4 * 16 + 1 = 65, an "A". False for a raw byte that escaped would
// have written as a code, and for a broken code; out then holds what was decoded up to there.
bool unescaped(const std::string& text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch < 32 || ch > 126) return false;
        if (ch != '%') {
            out += static_cast<char>(ch);
            continue;
        }
        // Both digits must be there: in "%4" the second would lie at index 2, which is the text's
        // size.
        if (i + 2 >= text.size()) return false;
        int high = hex_digit(text[i + 1]);
        int low = hex_digit(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// The version of another game, as a message may show it: printable and
// short.
std::string shown_version(const std::string& version) {
    // The text comes from the recording, so unprintable bytes are dropped and at most 40
    // characters reach the message.
    constexpr std::size_t SHOWN_LIMIT = 40;
    std::string shown;
    for (unsigned char ch : version)
        if (ch >= 32 && ch <= 126 && shown.size() < SHOWN_LIMIT) shown += static_cast<char>(ch);
    return shown;
}

// Whole decimal numbers only, with an optional minus sign, in range.
bool whole_number(const char*& at, int64_t low, int64_t high, int64_t& value) {
    // strtoll would also take leading blanks and a plus sign, so the first character is checked
    // here.
    if (*at != '-' && (*at < '0' || *at > '9')) return false;
    // strtoll sets errno on overflow but does not clear it. A lone "-" passes the check above and
    // is caught by end == at.
    errno = 0;
    char* end = nullptr;
    long long read = std::strtoll(at, &end, 10);
    if (errno != 0 || end == at || read < low || read > high) return false;
    value = read;
    at = end;
    return true;
}

// Numbers separated by single spaces, and nothing after them: a NUL byte
// is something after them, not the line's end.
bool numbers_of(const std::string& text, int64_t* values, int count, int64_t low, int64_t high) {
    const char* at = text.c_str();
    for (int i = 0; i < count; ++i) {
        // "24 80" with a count of 2 passes; with two spaces whole_number meets a space and fails.
        // Values before a failure are already stored, so the result decides whether they count.
        if (i > 0 && *at++ != ' ') return false;
        if (!whole_number(at, low, high, values[i])) return false;
    }
    return at == text.c_str() + text.size();
}

// What follows the last whole line: the beginning of a record's line, as a
// game still writing it or a full disk that cut it leaves it, or nothing.
bool could_begin_a_record(std::string_view part) {
    // "k" and "k 12" may still grow into a record; "kx" and "q 1" cannot, and waiting for more
    // bytes would not help.
    if (part.empty()) return true;
    const bool known = std::any_of(std::begin(record_rows), std::end(record_rows),
                                   [&](const record_row& row) { return row.letter == part[0]; });
    if (!known || (part.size() > 1 && part[1] != ' ')) return false;
    return part.find_first_not_of("0123456789- ", 1) == std::string_view::npos;
}

bool switch_value(const std::string& text, bool& value) {
    if (text != "0" && text != "1") return false;
    value = text == "1";
    return true;
}

constexpr int32_t LARGEST_ERRNO = 4095;

// read_record has checked only that the numbers fit 32 bits; the kind sets the narrower limits
// here. Pauses and shell returns carry no value, so there is nothing to check.
bool values_in_range(const input_record& record) {
    switch (record.kind) {
        case record_kind::key: return record.value >= 0 && record.value <= 127;
        case record_kind::interrupt: return record.value >= 0 && record.value <= 1 && record.checks >= 0;
        case record_kind::busy_answer:
        case record_kind::password_checked:
        case record_kind::file_found: return record.value == 0 || record.value == 1;
        case record_kind::save_written: return record.value >= 0 && record.value <= LARGEST_ERRNO;
        case record_kind::options_written: return record.value >= OPTIONS_UNOPENED && record.value <= OPTIONS_FAILED;
        case record_kind::name_checked:
            return record.value >= 0 && record.value < static_cast<int32_t>(std::size(name_verdict_rows));
        case record_kind::pause:
        case record_kind::shell_return: return true;
    }
    return false;
}

}  // namespace

// The enumerator is the index, so record_rows must keep the order of record_kind; the assertion
// below the table compares the counts alone.
const record_row& row_of(record_kind kind) { return record_rows[static_cast<std::size_t>(kind)]; }

std::string header_text(const recording_header& header) {
    std::string text = std::string(RECORDING_FIRST_LINE) + "\n";
    // Holds labels and numbers; the texts, which may be of any length, are added to the string
    // directly.
    char line[128];
    text += "version " + escaped(header.version) + "\n";
    std::snprintf(line, sizeof line, "dungeon %d\nscreen %d %d\n", header.dungeon_number, header.lines, header.cols);
    text += line;
    text += "name " + escaped(header.player_name) + "\n";
    text += "fruit " + escaped(header.fruit_name) + "\n";
    text += "file " + escaped(header.save_path) + "\n";
    text += "home " + escaped(header.home_folder) + "\n";
    text += "options";
    for (bool on : header.switches) text += on ? " 1" : " 0";
    std::snprintf(line, sizeof line, "\nwizard %d\n", header.wizard ? 1 : 0);
    text += line;
    // read_header takes a missing line as not hosted and refuses "hosted 0".
    if (header.hosted) text += "hosted 1\n";
    // The "restored" line gives the size of the copy that follows, and 0 stands for a game that
    // was not restored; the reader derives its flag from the size.
    std::snprintf(line, sizeof line, "scored %d\nstart %lld\nrestored %zu\n", header.scored ? 1 : 0,
                  static_cast<long long>(header.start_time),
                  header.restored ? header.save_copy.size() : std::size_t{0});
    text += line;
    if (header.restored) {
        for (std::size_t i = 0; i < header.save_copy.size(); ++i) {
            std::snprintf(line, sizeof line, "%02x", header.save_copy[i]);
            text += line;
            // A copy of 100 bytes makes one line of 128 digits and one of 72. With exactly 64
            // bytes both conditions hold at the same byte and still give one newline.
            if (i % SAVE_BYTES_PER_LINE == SAVE_BYTES_PER_LINE - 1 || i + 1 == header.save_copy.size()) text += "\n";
        }
    }
    text += "keys\n";
    return text;
}

// The kind's row decides how many numbers follow the delay: key 97 after 250 ms is "k 250 97", a
// pause after 250 ms is "p 250".
std::string record_line(const input_record& record) {
    const record_row& row = row_of(record.kind);
    char line[64];
    if (row.numbers == 2)
        std::snprintf(line, sizeof line, "%c %u %d %d\n", row.letter, record.delay_ms, record.value, record.checks);
    else if (row.numbers == 1)
        std::snprintf(line, sizeof line, "%c %u %d\n", row.letter, record.delay_ms, record.value);
    else
        std::snprintf(line, sizeof line, "%c %u\n", row.letter, record.delay_ms);
    return line;
}

// Without a newline neither the position nor line changes, so the same line is found again once
// its rest has been added.
bool recording_reader::next_line(std::string& line) {
    std::size_t end = text_.find('\n', position_);
    if (end == std::string::npos) return false;
    line.assign(text_, position_, end - position_);
    position_ = end + 1;
    return true;
}

read_result recording_reader::damaged(const std::string& why) {
    reason_ = why;
    return read_result::damaged;
}

// For headers alone: read_record must not go back to the first byte, so it returns the result
// without calling this.
read_result recording_reader::needs_more(const std::string& cut_before) {
    position_ = 0;
    reason_ = "the recording is cut short before " + cut_before;
    return read_result::needs_more;
}

read_result recording_reader::read_header(recording_header& header) {
    // A header still being written is read again from its start.
    position_ = 0;
    std::string line;
    if (!next_line(line)) return needs_more("its first line ends");
    if (line != RECORDING_FIRST_LINE) return damaged("this is not a recording of this game");
    // Clears what an earlier try left; otherwise the bytes of a save copy read before would stay
    // in save_copy and the new ones would be added behind them.
    header = recording_header{};
    std::size_t save_size = 0;
    for (int field = 0; field < H_KEYS; ++field) {
        const std::string label = header_labels[field];
        const std::size_t line_start = position_;
        // The line that may be missing is not the one a cut header lacks.
        const std::string awaited = header_labels[field == H_HOSTED ? H_SCORED : field];
        if (!next_line(line)) return needs_more("the header's \"" + awaited + "\" line");
        // The space belongs to the label, so an empty name is the line "name " with an empty
        // value. A line shorter than the label compares unequal.
        if (line.compare(0, label.size() + 1, label + " ") != 0) {
            // A game that was not hosted has no "hosted" line.
            if (field == H_HOSTED) {
                // Puts the line back, so that the next pass reads it as "scored"; hosted keeps its
                // default of false.
                position_ = line_start;
                continue;
            }
            return damaged("the header's \"" + label + "\" line is missing");
        }
        const std::string value = line.substr(label.size() + 1);
        // Zeros, so that the cases below may copy from it even after a failed parse; the check of
        // sound after the switch then refuses the header.
        int64_t numbers[RECORDING_SWITCH_COUNT] = {};
        bool sound = true;
        switch (static_cast<header_field>(field)) {
            case H_VERSION:
                // The version is compared at once, so that a header from another version is
                // reported as that and not as damage in a later line.
                sound = unescaped(value, header.version);
                if (sound && header.version != VERSION_TEXT)
                    return damaged("it was recorded by version " + shown_version(header.version) +
                                   ", this is version " + VERSION_TEXT);
                break;
            case H_DUNGEON:
                sound = numbers_of(value, numbers, 1, INT32_MIN, INT32_MAX);
                header.dungeon_number = static_cast<int32_t>(numbers[0]);
                break;
            case H_SCREEN:
                // numbers_of has one range for both numbers, so the narrower limits follow: "24
                // 80" passes, "33 80" has too many lines.
                sound = numbers_of(value, numbers, 2, 0, LARGEST_COLS) && numbers[0] >= SMALLEST_LINES &&
                        numbers[0] <= LARGEST_LINES && numbers[1] >= SMALLEST_COLS;
                header.lines = static_cast<int32_t>(numbers[0]);
                header.cols = static_cast<int32_t>(numbers[1]);
                break;
            case H_NAME: sound = unescaped(value, header.player_name); break;
            case H_FRUIT: sound = unescaped(value, header.fruit_name); break;
            case H_FILE: sound = unescaped(value, header.save_path); break;
            case H_HOME: sound = unescaped(value, header.home_folder); break;
            case H_OPTIONS:
                sound = numbers_of(value, numbers, RECORDING_SWITCH_COUNT, 0, 1);
                for (int i = 0; i < RECORDING_SWITCH_COUNT; ++i) header.switches[i] = numbers[i] == 1;
                break;
            case H_WIZARD: sound = switch_value(value, header.wizard); break;
            case H_HOSTED:
                header.hosted = value == "1";
                sound = header.hosted;
                break;
            case H_SCORED: sound = switch_value(value, header.scored); break;
            case H_START:
                sound = numbers_of(value, numbers, 1, 0, INT64_MAX);
                header.start_time = numbers[0];
                break;
            case H_RESTORED:
                // The limit is checked before the copy is read, so a damaged size cannot ask for
                // more than 1048576 bytes.
                sound = numbers_of(value, numbers, 1, 0, static_cast<int64_t>(SAVE_COPY_LIMIT));
                save_size = static_cast<std::size_t>(numbers[0]);
                header.restored = save_size > 0;
                break;
            case H_KEYS:
            case HEADER_LINE_COUNT: break;
        }
        if (!sound) return damaged("the header's \"" + label + "\" line is damaged");
    }
    while (header.save_copy.size() < save_size) {
        if (!next_line(line)) return needs_more("the end of the copy of the save file");
        // What is left, up to a full line. The line must have exactly two digits for each byte, so
        // a lost or extra character shows as damage.
        std::size_t wanted = std::min(SAVE_BYTES_PER_LINE, save_size - header.save_copy.size());
        if (line.size() != 2 * wanted) return damaged("the copy of the save file is damaged");
        for (std::size_t i = 0; i < wanted; ++i) {
            int high = hex_digit(line[2 * i]);
            int low = hex_digit(line[2 * i + 1]);
            if (high < 0 || low < 0) return damaged("the copy of the save file is damaged");
            header.save_copy.push_back(static_cast<uint8_t>(high * 16 + low));
        }
    }
    if (!next_line(line)) return needs_more("the header's \"keys\" line");
    if (line != header_labels[H_KEYS]) return damaged("the header's \"keys\" line is missing");
    return read_result::done;
}

read_result recording_reader::read_record(input_record& record) {
    std::size_t start = position_;
    std::string line;
    // Faults are named by the key being waited for, counted from 1: after 4 keys, a fault in a
    // record of another kind is also told as "key 5".
    const int position = keys_read_ + 1;
    auto fault = [&](const char* why) {
        // Puts the bad line back, so that another call reports the same fault instead of passing
        // over it.
        position_ = start;
        return damaged("key " + std::to_string(position) + ": " + why);
    };
    if (!next_line(line)) {
        if (!could_begin_a_record(std::string_view(text_).substr(position_))) return fault("a damaged line");
        return read_result::needs_more;
    }
    // The shortest record is a letter, a space and one digit, as in "p 0".
    if (line.size() < 3 || line[1] != ' ') return fault("a damaged line");
    const record_row* row = nullptr;
    for (const record_row& known : record_rows)
        if (known.letter == line[0]) row = &known;
    if (row == nullptr) return fault("an unknown event");
    // Numbers a kind does not have stay 0, so nothing is left from an earlier record. "i 40 1 3"
    // gives a delay of 40, value 1 and checks 3.
    int64_t numbers[3] = {};
    if (!numbers_of(line.substr(2), numbers, 1 + row->numbers, INT32_MIN, INT32_MAX)) return fault("a damaged event");
    record.kind = row->kind;
    record.delay_ms = static_cast<uint32_t>(numbers[0]);
    record.value = static_cast<int32_t>(numbers[1]);
    record.checks = static_cast<int32_t>(numbers[2]);
    // The delay is tested in its 64-bit form, as -1 has already become 4294967295 in delay_ms. The
    // record is filled before this test, so its fields count only when the result is done.
    if (numbers[0] < 0 || numbers[0] > LONGEST_DELAY_MS || !values_in_range(record)) return fault("a damaged event");
    if (record.kind == record_kind::key) ++keys_read_;
    return read_result::done;
}
