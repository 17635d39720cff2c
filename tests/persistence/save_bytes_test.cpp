// The primitives of the save file, byte for byte: each write operation is
// scrambled from the key's first byte, and the reader mirrors the writer.
#include <gtest/gtest.h>

#include <vector>

#include "persistence/save_bytes.h"
#include "persistence/save_test_support.h"

namespace {

// One write call with the bytes it should give before scrambling. The writers are plain function
// pointers, so the lambdas in the table cannot capture anything.
struct primitive_case {
    const char* name;
    void (*write)(save_writer&);
    std::vector<uint8_t> plain;
    // Where each operation starts again at the key's first byte.
    std::vector<std::size_t> operation_starts;
};

// What the file holds for `plain` split into operations at `starts`.
std::vector<uint8_t> scrambled(const std::vector<uint8_t>& plain, const std::vector<std::size_t>& starts) {
    std::vector<uint8_t> out = plain;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // An operation runs to the start of the next one, and the last runs to the end. For the
        // text ab, with starts 0 and 4, that gives four bytes of length and then three of text.
        std::size_t end = i + 1 < starts.size() ? starts[i + 1] : plain.size();
        scramble_bytes(out.data() + starts[i], end - starts[i]);
    }
    return out;
}

TEST(save_bytes, each_primitive_writes_its_bytes_in_its_operations) {
    // Numbers go out lowest byte first, so 0x01020304 becomes 4, 3, 2, 1. A text's length counts
    // its closing NUL: ab has length 3 and an empty text 1, which leaves 0 to mark a missing text
    // with no bytes after it.
    const primitive_case cases[] = {
        {"byte", [](save_writer& w) { w.byte(0xA5); }, {0xA5}, {0}},
        {"flag of any truth", [](save_writer& w) { w.flag(true); }, {1}, {0}},
        {"int16", [](save_writer& w) { w.int16(-2); }, {0xFE, 0xFF}, {0}},
        {"int32", [](save_writer& w) { w.int32(0x01020304); }, {4, 3, 2, 1}, {0}},
        {"pair, x then y", [](save_writer& w) { w.pair(map_pos{7, -1}); }, {7, 0xFF}, {0, 1}},
        {"text with its NUL", [](save_writer& w) { w.text("ab"); }, {3, 0, 0, 0, 'a', 'b', 0}, {0, 4}},
        {"empty text", [](save_writer& w) { w.text(""); }, {1, 0, 0, 0, 0}, {0, 4}},
        {"missing text", [](save_writer& w) { w.text(nullptr); }, {0, 0, 0, 0}, {0}},
        {"empty guess is missing", [](save_writer& w) { w.text("", true); }, {0, 0, 0, 0}, {0}},
    };
    for (const primitive_case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t buffer[64] = {};
        save_writer out(buffer, sizeof buffer);
        c.write(out);
        ASSERT_FALSE(out.overflowed());
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + out.size()), scrambled(c.plain, c.operation_starts));
    }
}

TEST(save_bytes, the_reader_mirrors_the_writer) {
    uint8_t buffer[128] = {};
    save_writer out(buffer, sizeof buffer);
    out.byte(200);
    out.flag(false);
    out.int16(-300);
    out.int32(-70000);
    // Too large for 32 bits, so a value cut on the way would show.
    out.int64(1LL << 40);
    out.pair(map_pos{79, 31});
    out.text("slime-mold");
    out.text(nullptr);
    // The reader gets the number of bytes written, not the size of the buffer, so reading more
    // than was written would fail.
    save_reader in(buffer, out.size());
    uint8_t b = 0;
    // This and the two texts below start with something other than what was written, so a read
    // that leaves its destination alone cannot pass.
    bool f = true;
    int16_t s = 0;
    int32_t i = 0;
    int64_t l = 0;
    map_pos p;
    char text[80] = "x";
    char missing[80] = "stale";
    in.byte(b);
    in.flag(f);
    in.int16(s);
    in.int32(i);
    in.int64(l);
    in.pair(p);
    in.text(text, sizeof text);
    in.text(missing, sizeof missing);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(in.offset(), out.size());
    EXPECT_EQ(b, 200);
    EXPECT_FALSE(f);
    EXPECT_EQ(s, -300);
    EXPECT_EQ(i, -70000);
    EXPECT_EQ(l, 1LL << 40);
    EXPECT_EQ(p, (map_pos{79, 31}));
    EXPECT_STREQ(text, "slime-mold");
    EXPECT_STREQ(missing, "");
}

TEST(save_bytes, a_full_buffer_is_no_save) {
    // Room for one and a half numbers: the second would need bytes 4 to 7. It is refused whole,
    // and the size stays at 4.
    uint8_t buffer[6] = {};
    save_writer out(buffer, sizeof buffer);
    out.int32(1);
    EXPECT_FALSE(out.overflowed());
    out.int32(2);
    EXPECT_TRUE(out.overflowed());
    EXPECT_EQ(out.size(), 4u);
}

// Four bytes are wanted and three are there; the value must not be built from the part that
// exists.
TEST(save_bytes, a_short_read_leaves_its_destination_and_sets_the_read_error) {
    uint8_t buffer[3] = {1, 2, 3};
    save_reader in(buffer, sizeof buffer);
    int32_t value = 42;
    in.int32(value);
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(in.failed());
}

}  // namespace
