/*
 * Runs copy_printable_text over a table of sources and buffer sizes and compares the whole string
 * it leaves.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/text.h"

namespace {

TEST(text, a_printable_copy_drops_control_bytes_and_fits_its_buffer) {
    struct copy_case { const char* what; std::string source; std::size_t size; std::string copied; };
    const copy_case cases[] = {
        {"plain text stays", "Tamsin", 80, "Tamsin"},
        {"escape sequences lose their control bytes", "Ta\x1b[2Jm\x07", 80, "Ta[2Jm"},
        {"delete and bytes above it go", "a\x7f" "b\x9b" "c\xc3\xa9", 80, "abc"},
        {"blanks and tildes stay", " ~ ", 80, " ~ "},
        {"cut to the buffer after filtering", "\x01\x02" "abcdef", 4, "abc"},
        {"a buffer of one byte is empty", "abc", 1, ""},
    };
    for (const copy_case& c : cases) {
        SCOPED_TRACE(c.what);
        // No row may give a size above these 80 bytes. With size 4, "\x01\x02abcdef" loses its
        // control bytes first, then abc and the terminator fill the buffer.
        char target[80];
        copy_printable_text(target, c.source.c_str(), c.size);
        EXPECT_EQ(std::string(target), c.copied);
    }
}

}  // namespace
