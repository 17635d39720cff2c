// A recording's text: what the recorder writes reads back as it was, and
// the reader refuses damage at every part with a reason that names it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/game_state.h"
#include "persistence/recorder.h"
#include "persistence/recording_format.h"

namespace {

using namespace std::string_literals;

// Turns headers and event records into recording text, feeds that text to a recording_reader and
// checks what comes back. The header built here, full of awkward values, is the base that the
// tests extend, split, cut or alter. A reader is given its bytes first, then asked for the header,
// then for one record at a time. Its answers are done, needs_more when the text stops early, and
// damaged, for which a table below names the expected reasons.
recording_header odd_header() {
    recording_header header;
    header.version = VERSION_TEXT;
    // The lowest 32-bit number, so the sign and all ten digits must survive. The damage table cuts
    // the text at the resulting "dungeon -2147483648".
    header.dungeon_number = -2147483647 - 1;
    header.lines = 32;
    header.cols = 70;
    // A percent sign, a newline and an escape byte would break a line of text or act on a
    // terminal, so they must go out escaped. The percent sign becomes %25 and the line starts
    // "name 100%25".
    header.player_name = "100% Ede\n\x1b[2J";
    // The outer spaces belong to the name and must not be trimmed. With the separator in front,
    // the line reads "fruit", two spaces, "kiwi", one space.
    header.fruit_name = " kiwi ";
    header.save_path = "/home/ede/my saves/grolt52.sav";
    header.home_folder = "/home/ede/";
    header.switches = {true, false, true, false, false, true};
    header.wizard = true;
    header.scored = false;
    header.start_time = 1798920077;
    // A restored game carries its save file along. The line says "restored 150", the number of
    // bytes, and the copy follows in hex: bytes 0 and 37 start it as 0025.
    header.restored = true;
    // Across three lines of the copy, the last one short.
    for (int i = 0; i < 150; ++i) header.save_copy.push_back(static_cast<uint8_t>(i * 37));
    return header;
}

TEST(recording_format, a_header_reads_back_field_for_field) {
    const recording_header written = odd_header();
    const std::string text = header_text(written);
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << "no control byte reaches the file";
    recording_reader reader;
    reader.add_bytes(text.data(), text.size());
    recording_header read;
    ASSERT_EQ(reader.read_header(read), read_result::done) << reader.reason();
    EXPECT_EQ(read.version, written.version);
    EXPECT_EQ(read.dungeon_number, written.dungeon_number);
    EXPECT_EQ(read.lines, written.lines);
    EXPECT_EQ(read.cols, written.cols);
    EXPECT_EQ(read.player_name, written.player_name);
    EXPECT_EQ(read.fruit_name, written.fruit_name);
    EXPECT_EQ(read.save_path, written.save_path);
    EXPECT_EQ(read.home_folder, written.home_folder);
    EXPECT_EQ(read.switches, written.switches);
    EXPECT_EQ(read.wizard, written.wizard);
    EXPECT_EQ(read.scored, written.scored);
    EXPECT_EQ(read.start_time, written.start_time);
    EXPECT_TRUE(read.restored);
    EXPECT_EQ(read.save_copy, written.save_copy);
    EXPECT_TRUE(reader.at_line_end());
}

// The hosted line is written for a hosted game and left out otherwise, standing between wizard and
// scored. Reading text without it must therefore give false, while an explicit "hosted 0" counts
// as damage further down.
TEST(recording_format, only_a_hosted_games_header_says_so) {
    recording_header written = odd_header();
    const std::string plain = header_text(written);
    EXPECT_EQ(plain.find("hosted"), std::string::npos);
    written.hosted = true;
    const std::string hosted = header_text(written);
    EXPECT_NE(hosted.find("\nwizard 1\nhosted 1\nscored 0\n"), std::string::npos) << hosted;
    // Both texts go through the same checks, so the extra line is also shown not to disturb the
    // fields that follow it, down to the save copy.
    const std::pair<std::string, bool> headers[] = {{plain, false}, {hosted, true}};
    for (const auto& [text, is_hosted] : headers) {
        recording_reader reader;
        reader.add_bytes(text.data(), text.size());
        recording_header read;
        ASSERT_EQ(reader.read_header(read), read_result::done) << reader.reason();
        EXPECT_EQ(read.hosted, is_hosted);
        EXPECT_FALSE(read.scored);
        EXPECT_EQ(read.save_copy, written.save_copy);
    }
}

TEST(recording_format, every_kind_of_record_reads_back) {
    // The values sit near the edges of what is accepted: a delay of 86400000 ms is a whole day,
    // and the name verdict 2 is the neighbour of the 3 that the damage table has refused. One
    // interrupt carries a nonzero checks value, so that field is compared with something other
    // than its default.
    const std::vector<input_record> written = {
        {record_kind::key, 0, 'h', 0},           {record_kind::key, 86400000, 127, 0},
        {record_kind::interrupt, 12, 0, 7},      {record_kind::interrupt, 3, 1, 0},
        {record_kind::pause, 5000, 0, 0},        {record_kind::busy_answer, 1, 1, 0},
        {record_kind::shell_return, 90000, 0, 0}, {record_kind::file_found, 2, 1, 0},
        {record_kind::save_written, 4, 28, 0},   {record_kind::options_written, 9, 2, 0},
        {record_kind::name_checked, 6, 0, 0},    {record_kind::name_checked, 8, 2, 0},
    };
    std::string text = header_text(odd_header());
    for (const input_record& record : written) text += record_line(record);
    recording_reader reader;
    reader.add_bytes(text.data(), text.size());
    recording_header header;
    ASSERT_EQ(reader.read_header(header), read_result::done);
    for (const input_record& expected : written) {
        input_record read;
        ASSERT_EQ(reader.read_record(read), read_result::done) << reader.reason();
        EXPECT_EQ(read.kind, expected.kind);
        EXPECT_EQ(read.delay_ms, expected.delay_ms);
        EXPECT_EQ(read.value, expected.value);
        EXPECT_EQ(read.checks, expected.checks);
    }
    // Running out of text on a line's end is no damage: the reader asks for more, as the recording
    // may still be growing.
    input_record none;
    EXPECT_EQ(reader.read_record(none), read_result::needs_more);
    // Of the twelve records two are keys; the other kinds are read but not counted.
    EXPECT_EQ(reader.keys_read(), 2);
}

TEST(recording_format, a_growing_recording_is_read_as_its_lines_come) {
    const std::string text = header_text(odd_header()) + "k 5 104\n";
    recording_reader reader;
    recording_header header;
    // Half the text ends inside the header, far ahead of the single key line, so the first read
    // must fail without spoiling the second one, which sees the rest.
    const std::size_t half = text.size() / 2;
    reader.add_bytes(text.data(), half);
    EXPECT_EQ(reader.read_header(header), read_result::needs_more);
    // Holds back the last three bytes, "04" and the newline. The reader then has "k 5 1", which
    // looks like a finished record with the value 1 but must not be taken for one until its
    // newline comes.
    reader.add_bytes(text.data() + half, text.size() - half - 3);
    ASSERT_EQ(reader.read_header(header), read_result::done);
    input_record record;
    EXPECT_EQ(reader.read_record(record), read_result::needs_more);
    EXPECT_FALSE(reader.at_line_end());
    reader.add_bytes(text.data() + text.size() - 3, 3);
    ASSERT_EQ(reader.read_record(record), read_result::done);
    EXPECT_EQ(record.value, 'h');
}

// One row of the damage table. The text is a std::string because some rows contain NUL bytes, and
// the reason is a piece to be found in the reader's message, not the whole of it.
struct damage {
    const char* what;
    std::string text;
    const char* reason;
};

// A sound recording of a restored game, cut or changed at each of its parts.
std::vector<damage> damaged_recordings() {
    const std::string sound = header_text(odd_header()) + "k 10 104\nk 20 106\n";
    // Keeps the text up to and including the first place where the mark occurs. The mark has to be
    // in the text, as a failed find is not checked for.
    auto cut_after = [&](const std::string& mark) { return sound.substr(0, sound.find(mark) + mark.size()); };
    // Changes the first occurrence. If the header's format moves on and the piece is no longer
    // there, replace throws out_of_range, so a row cannot quietly test the sound text.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = sound;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Literals with a NUL need the s suffix, or they would end at it. In the save copy row "\0"
    // and "0" are separate literals, since together they would be one octal escape. Two sound keys
    // come before anything appended, hence "key 3" in those rows. The 13 added to a find is the
    // length of "restored 150" with its newline, so the cut falls after the first line of the
    // copy. A foreign version with an encoded escape byte must be reported without that byte.
    return {
        {"empty", "", "the recording is cut short before its first line ends"},
        {"another file", "GIF89a\n", "this is not a recording of this game"},
        {"cut in the first line", "grolt rec", "the recording is cut short before its first line ends"},
        {"cut before the version", cut_after("recording 1\n"), "before the header's \"version\" line"},
        {"cut before the dungeon", cut_after("R0.12\n"), "before the header's \"dungeon\" line"},
        {"cut before the screen", cut_after("dungeon -2147483648\n"), "before the header's \"screen\" line"},
        {"cut before the name", cut_after("screen 32 70\n"), "before the header's \"name\" line"},
        {"cut before the options", cut_after("home /home/ede/\n"), "before the header's \"options\" line"},
        {"cut before the scored", cut_after("wizard 1\n"), "before the header's \"scored\" line"},
        {"cut before the start", cut_after("scored 0\n"), "before the header's \"start\" line"},
        {"cut in the save copy", cut_after("restored 150\n") + "0025\n", "the copy of the save file is damaged"},
        {"cut between lines of the save copy",
         sound.substr(0, sound.find('\n', sound.find("restored 150\n") + 13) + 1),
         "before the end of the copy of the save file"},
        {"cut after the save copy", sound.substr(0, sound.find("keys\n")), "before the header's \"keys\" line"},
        {"something no line begins with after the last", sound + "%PDF-1.4", "key 3: a damaged line"},
        {"a cut line that is no record's", sound + "k 2x", "key 3: a damaged line"},
        {"a NUL inside a key's line", replaced("k 20 106\n", "k 20 106\0garbage\n"s), "key 2: a damaged event"},
        {"a NUL for a newline", replaced("k 10 104\n", "k 10 104\0"s), "key 1: a damaged event"},
        {"a NUL in a cut line", sound + "k 3\0"s, "key 3: a damaged line"},
        {"a NUL in a header's number", replaced("start 1798920077\n", "start 1798920077\0 1\n"s),
         "the header's \"start\" line is damaged"},
        {"a NUL in the first line", "grolt recording 1\0"s + sound.substr(sound.find('\n')),
         "this is not a recording of this game"},
        {"a NUL in a header's text", replaced("fruit  kiwi \n", "fruit  ki\0wi \n"s),
         "the header's \"fruit\" line is damaged"},
        {"a NUL in the save copy", replaced("restored 150\n00", "restored 150\n\0" "0"s),
         "the copy of the save file is damaged"},
        {"a NUL in a header's switch", replaced("scored 0\n", "scored 0\0\n"s), "the header's \"scored\" line is damaged"},
        {"another version", replaced("5.2. R0.12", "5.1. R0.11"),
         "it was recorded by version 5.1. R0.11, this is version 5.2. R0.12"},
        {"another version that would steer the terminal", replaced("5.2. R0.12", "6%1B[2J"),
         "it was recorded by version 6[2J, this is version 5.2. R0.12"},
        {"a screen too large", replaced("screen 32 70", "screen 40 70"), "the header's \"screen\" line is damaged"},
        {"a screen too small", replaced("screen 32 70", "screen 32 60"), "the header's \"screen\" line is damaged"},
        {"a field missing", replaced("fruit  kiwi \n", ""), "the header's \"fruit\" line is missing"},
        {"a name not escaped", replaced("name 100%25", "name 100%2"), "the header's \"name\" line is damaged"},
        {"a switch that is not one", replaced("wizard 1", "wizard 2"), "the header's \"wizard\" line is damaged"},
        {"an unknown event", replaced("k 20 106", "z 20 106"), "key 2: an unknown event"},
        {"a key out of range", replaced("k 20 106", "k 20 300"), "key 2: a damaged event"},
        {"a name's verdict out of range", replaced("k 20 106", "n 20 3"), "key 2: a damaged event"},
        {"a hosted line that does not say so", replaced("wizard 1\n", "wizard 1\nhosted 0\n"),
         "the header's \"hosted\" line is damaged"},
        {"a negative delay", replaced("k 10 104", "k -1 104"), "key 1: a damaged event"},
        {"a number too many", replaced("k 10 104", "k 10 104 1"), "key 1: a damaged event"},
        {"a line without its numbers", replaced("k 10 104", "k"), "key 1: a damaged line"},
    };
}

// Reads a recording to its end as a playback would: the reason it is
// refused, or empty.
std::string refusal_of(const std::string& text) {
    recording_reader reader;
    reader.add_bytes(text.data(), text.size());
    recording_header header;
    // Anything but done is a refusal here, so a header that merely stops early also yields its
    // reason. Among the records, by contrast, needs_more is a normal end.
    if (reader.read_header(header) != read_result::done) return reader.reason();
    input_record record;
    for (;;) {
        read_result result = reader.read_record(record);
        if (result == read_result::damaged) return reader.reason();
        // An unfinished last line lands here as well and is not refused, provided it could still
        // grow into a record: "k 2" passes, "k 2x" does not.
        if (result == read_result::needs_more) break;
    }
    return "";
}

TEST(recording_format, damage_at_every_part_is_refused_with_its_reason) {
    // The unharmed text must pass first; otherwise the refusals below would prove nothing about
    // the damage.
    EXPECT_EQ(refusal_of(header_text(odd_header()) + "k 10 104\nk 20 106\n"), "");
    for (const damage& row : damaged_recordings()) {
        std::string reason = refusal_of(row.text);
        EXPECT_NE(reason.find(row.reason), std::string::npos) << row.what << ": " << reason;
    }
}

TEST(recording_format, a_recording_cut_inside_a_line_reads_to_its_last_whole_line) {
    const std::string whole = header_text(odd_header()) + "k 10 104\n";
    // The beginnings stop at each stage of a key's line, and in one case at the minus sign of an
    // interrupt's last number. "k 20 10" already has both its numbers, yet stays unread because no
    // newline confirms the 10.
    for (const char* part : {"k", "k ", "k 2", "k 20", "k 20 ", "k 20 10", "i 5 1 -"}) {
        SCOPED_TRACE(part);
        const std::string text = whole + part;
        EXPECT_EQ(refusal_of(text), "");
        recording_reader reader;
        reader.add_bytes(text.data(), text.size());
        recording_header header;
        input_record record;
        ASSERT_EQ(reader.read_header(header), read_result::done);
        ASSERT_EQ(reader.read_record(record), read_result::done);
        EXPECT_EQ(reader.read_record(record), read_result::needs_more);
        EXPECT_FALSE(reader.at_line_end());
        // The key on the whole line counts, the cut one does not.
        EXPECT_EQ(reader.keys_read(), 1);
    }
}

TEST(recording_format, a_file_name_keeps_only_safe_characters_of_the_name) {
    // Slashes, spaces and the escape byte each become an underscore, and so does a dot in first
    // place. The "../" therefore turns into "_._", and the closing slash and escape byte into
    // "__".
    const std::string name = recording_file_name(1798920077, "../Ede the Brave/\x1b");
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_EQ(name.rfind("grolt-", 0), 0u) << name;
    EXPECT_NE(name.find("-_._Ede_the_Brave__.rec"), std::string::npos) << name;
    // Of the 200 letters 40 are kept: 26 characters of frame and 40 of name make 66. Comparing
    // sizes keeps the check free of the time zone, which could change the digits but not their
    // number.
    EXPECT_EQ(recording_file_name(0, std::string(200, 'a').c_str()).size(),
              std::string("grolt-19700101-000000-.rec").size() + 40);
}

}  // namespace
