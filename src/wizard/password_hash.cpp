#include "wizard/password_hash.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/hosted_mode.h"

namespace {

// The DES tables, as the standard gives them: entry i names the input bit
// (numbered from 1 at the most significant end) that becomes output bit i+1.
constexpr std::array<std::uint8_t, 64> INITIAL_PERMUTATION = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7,
};

constexpr std::array<std::uint8_t, 56> KEY_CHOICE_1 = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4,
};

constexpr std::array<std::uint8_t, 16> KEY_ROTATIONS = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr std::array<std::uint8_t, 48> KEY_CHOICE_2 = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
    26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
    51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32,
};

constexpr std::array<std::uint8_t, 48> EXPANSION = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1,
};

constexpr std::array<std::uint8_t, 32> PERMUTATION = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25,
};

// Each box is four rows of sixteen columns.
constexpr std::array<std::array<std::uint8_t, 64>, 8> S_BOXES = {{
    {14, 4,  13, 1,  2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0,  7,
     0,  15, 7,  4,  14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3,  8,
     4,  1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5,  0,
     15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7,  2,  13, 12, 0,  5,  10,
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0,  1,  10, 6,  9,  11, 5,
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8,  12, 6,  9,  3,  2,  15,
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,
     13, 7,  0,  9,  3,  4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,
     13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,
     1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2,  8,  5,  11, 12, 4,  15,
     13, 8,  11, 5,  6,  15, 0,  3,  4,  7,  2,  12, 1,  10, 14, 9,
     10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14, 5,  2,  8,  4,
     3,  15, 0,  6,  10, 1,  13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0,  14, 9,
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9,  8,  6,
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3,  0,  14,
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,
     10, 15, 4,  2,  7,  12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,
     9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,
     4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,
     13, 0,  11, 7,  4,  9,  1,  10, 14, 3,  5,  12, 2,  15, 8,  6,
     1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,  0,  5,  9,  2,
     6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,
     1,  15, 13, 8,  10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,
     7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,
     2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11},
}};

constexpr std::array<std::uint8_t, 64> inverted(const std::array<std::uint8_t, 64>& permutation) {
    std::array<std::uint8_t, 64> inverse{};
    for (int bit = 0; bit < 64; ++bit) inverse[permutation[bit] - 1] = static_cast<std::uint8_t>(bit + 1);
    return inverse;
}

constexpr std::array<std::uint8_t, 64> FINAL_PERMUTATION = inverted(INITIAL_PERMUTATION);

constexpr std::string_view ALPHABET = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr char BUILT_IN_WIZARD_HASH[] = "Hq7.Zp2Lw9sXe";
constexpr int TRADITIONAL_ROUNDS = 25;
constexpr std::size_t KEY_LENGTH = 8;
constexpr std::size_t EXTENDED_SETTING_LENGTH = 9;
constexpr std::uint64_t LOW_28_BITS = (std::uint64_t{1} << 28) - 1;

// Moves the bits of an `in_width`-bit value as `table` says, one by one.
template <std::size_t N>
std::uint64_t permute(std::uint64_t in, int in_width, const std::array<std::uint8_t, N>& table) {
    std::uint64_t out = 0;
    for (std::uint8_t from : table) out = (out << 1) | ((in >> (in_width - from)) & 1);
    return out;
}

// The same permutation, done by looking up CHUNK input bits at a time.
template <int IN_WIDTH, int CHUNK>
struct fast_permutation {
    static constexpr int PARTS = IN_WIDTH / CHUNK;
    static constexpr std::uint64_t CHUNK_MASK = (std::uint64_t{1} << CHUNK) - 1;
    std::array<std::array<std::uint64_t, std::size_t{1} << CHUNK>, PARTS> parts{};

    static constexpr int shift_of(int part) { return IN_WIDTH - CHUNK * (part + 1); }

    template <std::size_t N>
    explicit fast_permutation(const std::array<std::uint8_t, N>& table) {
        for (int part = 0; part < PARTS; ++part)
            for (std::uint64_t value = 0; value <= CHUNK_MASK; ++value)
                parts[part][value] = permute(value << shift_of(part), IN_WIDTH, table);
    }

    std::uint64_t apply(std::uint64_t in) const {
        std::uint64_t out = 0;
        for (int part = 0; part < PARTS; ++part) out |= parts[part][(in >> shift_of(part)) & CHUNK_MASK];
        return out;
    }
};

// The S-boxes followed by P: for each box, its 32-bit contribution for each
// 6-bit input.
using substitution_tables = std::array<std::array<std::uint32_t, 64>, 8>;

substitution_tables make_substitution_tables() {
    substitution_tables tables{};
    for (int box = 0; box < 8; ++box)
        for (std::uint32_t input = 0; input < 64; ++input) {
            const std::uint32_t row = ((input >> 4) & 2) | (input & 1);
            const std::uint32_t column = (input >> 1) & 15;
            const std::uint32_t output = S_BOXES[box][row * 16 + column];
            tables[box][input] = static_cast<std::uint32_t>(permute(output << (28 - 4 * box), 32, PERMUTATION));
        }
    return tables;
}

struct des_tables {
    fast_permutation<64, 8> initial{INITIAL_PERMUTATION};
    fast_permutation<64, 8> final{FINAL_PERMUTATION};
    fast_permutation<64, 8> key_choice_1{KEY_CHOICE_1};
    fast_permutation<56, 7> key_choice_2{KEY_CHOICE_2};
    fast_permutation<32, 8> expansion{EXPANSION};
    substitution_tables substitution = make_substitution_tables();
};

const des_tables& tables() {
    static const des_tables built;
    return built;
}

// The sixteen round keys of the last key set; hashing the same password
// again, or folding it in the extended form, skips the schedule.
struct key_schedule {
    bool ready = false;
    std::uint64_t key = 0;
    std::array<std::uint64_t, 16> round_keys{};
};

key_schedule schedule;

std::uint32_t rotated_28(std::uint32_t half, int places) {
    return static_cast<std::uint32_t>(((half << places) | (half >> (28 - places))) & LOW_28_BITS);
}

void set_key(std::uint64_t key) {
    if (schedule.ready && schedule.key == key) return;
    const std::uint64_t chosen = tables().key_choice_1.apply(key);
    std::uint32_t c = static_cast<std::uint32_t>(chosen >> 28);
    std::uint32_t d = static_cast<std::uint32_t>(chosen & LOW_28_BITS);
    for (int round = 0; round < 16; ++round) {
        c = rotated_28(c, KEY_ROTATIONS[round]);
        d = rotated_28(d, KEY_ROTATIONS[round]);
        schedule.round_keys[round] = tables().key_choice_2.apply((std::uint64_t{c} << 28) | d);
    }
    schedule.key = key;
    schedule.ready = true;
}

// Salt bit k swaps bits k and k+24 of the expansion (counted from its first
// bit); as a mask on each 24-bit half that is bit 23-k.
std::uint32_t salt_mask(std::uint32_t salt) {
    std::uint32_t mask = 0;
    for (int bit = 0; bit < 24; ++bit)
        if ((salt >> bit) & 1) mask |= std::uint32_t{1} << (23 - bit);
    return mask;
}

std::uint32_t feistel(std::uint32_t right, std::uint64_t round_key, std::uint32_t mask) {
    const des_tables& t = tables();
    std::uint64_t expanded = t.expansion.apply(right);
    const std::uint64_t swapped = ((expanded >> 24) ^ expanded) & mask;
    expanded ^= swapped | (swapped << 24);
    expanded ^= round_key;
    std::uint32_t out = 0;
    for (int box = 0; box < 8; ++box) out |= t.substitution[box][(expanded >> (42 - 6 * box)) & 63];
    return out;
}

// Encrypts `block` `times` times over with the current key. The final and
// initial permutations between two encryptions cancel, so they are left out.
std::uint64_t encrypt(std::uint64_t block, std::uint32_t salt, std::uint32_t times) {
    const std::uint32_t mask = salt_mask(salt);
    const std::uint64_t permuted = tables().initial.apply(block);
    std::uint32_t left = static_cast<std::uint32_t>(permuted >> 32);
    std::uint32_t right = static_cast<std::uint32_t>(permuted);
    for (std::uint32_t pass = 0; pass < times; ++pass) {
        for (std::uint64_t round_key : schedule.round_keys) {
            const std::uint32_t next = left ^ feistel(right, round_key, mask);
            left = right;
            right = next;
        }
        std::swap(left, right);
    }
    return tables().final.apply((std::uint64_t{left} << 32) | right);
}

std::uint32_t char_value(char c) {
    const std::size_t at = c == '\0' ? std::string_view::npos : ALPHABET.find(c);
    return at == std::string_view::npos ? 0 : static_cast<std::uint32_t>(at);
}

// A character whose low seven bits are zero ends the password.
bool ends_password(unsigned char c) { return (c & 0x7f) == 0; }

// Takes up to eight more password characters, each shifted left by one, into
// the key bytes from the first on; the walk stops at the password's end.
std::uint64_t next_key_bytes(const unsigned char*& password) {
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < KEY_LENGTH; ++i) {
        std::uint8_t byte = 0;
        if (!ends_password(*password)) byte = static_cast<std::uint8_t>(*password++ << 1);
        bytes = (bytes << 8) | byte;
    }
    return bytes;
}

// Writes the 64-bit result as 11 characters, six bits each from the top; the
// last takes the final four bits and two zero bits.
void write_result(std::uint64_t result, char* out) {
    for (int i = 0; i < 10; ++i) out[i] = ALPHABET[(result >> (58 - 6 * i)) & 63];
    out[10] = ALPHABET[(result << 2) & 63];
    out[11] = '\0';
}

char result_buffer[EXTENDED_SETTING_LENGTH + 12];

const char* traditional_hash(const unsigned char* password, const char* setting) {
    const char first = setting[0] != '\0' ? setting[0] : ALPHABET[0];
    const char second = setting[0] != '\0' && setting[1] != '\0' ? setting[1] : first;
    set_key(next_key_bytes(password));
    const std::uint32_t salt = setting[0] == '\0' ? 0 : char_value(setting[0]) | (char_value(setting[1]) << 6);
    result_buffer[0] = first;
    result_buffer[1] = second;
    write_result(encrypt(0, salt, TRADITIONAL_ROUNDS), result_buffer + 2);
    return result_buffer;
}

// Four setting characters from `from` on as a 24-bit number, lowest first;
// characters missing from a short setting count as '.'.
std::uint32_t setting_number(const char* setting, std::size_t from) {
    std::uint32_t number = 0;
    for (std::size_t i = 0; i < 4; ++i) number |= char_value(setting[from + i]) << (6 * i);
    return number;
}

const char* extended_hash(const unsigned char* password, const char* setting) {
    const std::size_t given = strnlen(setting, EXTENDED_SETTING_LENGTH);
    std::memset(result_buffer, ALPHABET[0], EXTENDED_SETTING_LENGTH);
    std::memcpy(result_buffer, setting, given);
    const std::uint32_t count = setting_number(result_buffer, 1);
    const std::uint32_t salt = setting_number(result_buffer, 5);

    std::uint64_t key = next_key_bytes(password);
    set_key(key);
    while (!ends_password(*password)) {
        key = encrypt(key, 0, 1) ^ next_key_bytes(password);
        set_key(key);
    }
    // A count of zero still encrypts once, as the rest of the family does.
    write_result(encrypt(0, salt, count == 0 ? 1 : count), result_buffer + EXTENDED_SETTING_LENGTH);
    return result_buffer;
}

}  // namespace

const char* password_hash(const char* password, const char* setting) {
    const auto* key = reinterpret_cast<const unsigned char*>(password);
    return setting[0] == '_' ? extended_hash(key, setting) : traditional_hash(key, setting);
}

const char* wizard_hash() {
    const char* configured = hosted_mode() ? nullptr : std::getenv("GROLT_WIZARD_HASH");
    return configured != nullptr && configured[0] != '\0' ? configured : BUILT_IN_WIZARD_HASH;
}

bool wizard_password_matches(const char* typed) {
    const char* hash = wizard_hash();
    const char salt[3] = {hash[0], hash[1], '\0'};
    return std::strcmp(password_hash(typed, salt), hash) == 0;
}
