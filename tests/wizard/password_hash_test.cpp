/*
 * Checks password_hash against the system's crypt, for the two-character salt form and for the
 * extended form that begins with an underscore. Fixed cases cover the edges, and random ones from
 * fixed seeds cover the bulk and repeat exactly on each run. Tests of the length rule, odd salts
 * and the byte 0x80 compare the function's results with each other. The last group sets the wizard
 * hash through the environment and tries typed passwords against it.
 */
#include "wizard/password_hash.h"

#include <crypt.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace {

// A character's place is its value: '.' is 0, '/' is 1, 'A' is 12 and 'z' is 63.
constexpr std::string_view ALPHABET = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

std::string system_crypt(const std::string& password, const std::string& setting) {
    // The result lies in storage that the next crypt call may overwrite, so it is copied into a
    // string at once. A null result becomes an empty string, which makes a comparison fail instead
    // of crashing.
    const char* result = crypt(password.c_str(), setting.c_str());
    return result != nullptr ? result : "";
}

bool system_has_extended_form() {
    const char* result = crypt("probe", "_J9..CCCC");
    // A library that does not know the form answers with null or with a text beginning with '*'.
    return result != nullptr && result[0] != '*';
}

std::string printable(const std::string& text) {
    std::string shown;
    // Unsigned, so that bytes above 127 stay positive and print as two hex digits, such as \xff.
    for (unsigned char c : text) {
        if (c >= 32 && c < 127) {
            shown += static_cast<char>(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            shown += code;
        }
    }
    return shown;
}

// Random passwords of every sort: empty, short, longer than a key, with
// bytes above 127. The byte 0x80 is left out: it ends the password here,
// while the system's hash reads past it (see its own test below).
std::string random_password(std::mt19937& random, int longest) {
    const int length = std::uniform_int_distribution<int>(0, longest)(random);
    // Starts at 1, because a zero byte would end the C string early.
    std::uniform_int_distribution<int> byte(1, 255);
    std::string password;
    // Tests the size and not a loop counter, so a rejected 0x80 does not shorten the password.
    while (static_cast<int>(password.size()) < length) {
        const int c = byte(random);
        if (c != 0x80) password += static_cast<char>(c);
    }
    return password;
}

std::string random_salt(std::mt19937& random, int length) {
    std::uniform_int_distribution<std::size_t> pick(0, ALPHABET.size() - 1);
    std::string salt;
    for (int i = 0; i < length; ++i) salt += ALPHABET[pick(random)];
    return salt;
}

// A small iteration count (at most a few hundred) keeps the extended cases quick.
std::string random_count(std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> low(0, ALPHABET.size() - 1);
    // The low digit comes first in the setting, so the largest count is 63 + 3 * 64 = 255.
    std::uniform_int_distribution<std::size_t> high(0, 3);
    return std::string{ALPHABET[low(random)], ALPHABET[high(random)], '.', '.'};
}

// Sets or unsets the variable for one scope and puts the earlier state back on leaving it, also
// when a failed assertion returns early. Objects must be nested, since each restores what it
// found.
class scoped_wizard_hash {
public:
    explicit scoped_wizard_hash(const char* value) {
        // Copied before the change, because setenv or unsetenv may invalidate the pointer from
        // getenv.
        if (const char* old = std::getenv(NAME)) saved_ = old;
        if (value != nullptr) {
            setenv(NAME, value, 1);
        } else {
            unsetenv(NAME);
        }
    }
    ~scoped_wizard_hash() {
        // An empty optional means the variable was not set at all, which differs from being set to
        // an empty text.
        if (saved_) {
            setenv(NAME, saved_->c_str(), 1);
        } else {
            unsetenv(NAME);
        }
    }
    // A copy would restore the variable a second time, at some later moment.
    scoped_wizard_hash(const scoped_wizard_hash&) = delete;
    scoped_wizard_hash& operator=(const scoped_wizard_hash&) = delete;

private:
    static constexpr const char* NAME = "GROLT_WIZARD_HASH";
    std::optional<std::string> saved_;
};

TEST(PasswordHash, TraditionalFormMatchesSystemForKnownCases) {
    struct hash_case {
        const char* password;
        const char* setting;
    };
    // The last setting has 13 characters, the length of a full hash; the two beyond which nothing
    // counts are the salt.
    constexpr hash_case CASES[] = {
        {"", ".."},          {"", "zz"},           {"password", "ab"},     {"password", "ba"},
        {"x", "./"},         {"abcdefgh", "Hq"},   {"\xff\xfe\x81", "9Z"}, {"same key", "A."},
        {"same key", "zA"},  {"abcdefgh", "abcdefghijklm"},
    };
    for (const hash_case& c : CASES) {
        SCOPED_TRACE(std::string("password \"") + printable(c.password) + "\" setting \"" + c.setting + "\"");
        EXPECT_EQ(password_hash(c.password, c.setting), system_crypt(c.password, c.setting));
    }
}

TEST(PasswordHash, TraditionalFormMatchesSystemForRandomPasswordsAndSalts) {
    std::mt19937 random(20240521);
    for (int i = 0; i < 400; ++i) {
        // Up to 12 bytes, so that some passwords run past the eight that count.
        const std::string password = random_password(random, 12);
        const std::string salt = random_salt(random, 2);
        SCOPED_TRACE("password \"" + printable(password) + "\" salt \"" + salt + "\"");
        const std::string ours = password_hash(password.c_str(), salt.c_str());
        // Two characters of salt and eleven of hash.
        ASSERT_EQ(ours.size(), 13u);
        ASSERT_EQ(ours, system_crypt(password, salt));
    }
}

TEST(PasswordHash, ExtendedFormMatchesSystemForKnownCases) {
    if (!system_has_extended_form()) GTEST_SKIP() << "the system's crypt lacks the extended form";
    struct hash_case {
        const char* password;
        const char* setting;
    };
    // After the underscore come four characters of count, lowest first, and four of salt. In
    // "_J9.." the count is 21 + 11 * 64 = 725. The passwords of 8, 16 and 17 characters sit on and
    // just past the edges of eight-byte blocks.
    constexpr hash_case CASES[] = {
        {"", "_J9..CCCC"},
        {"zero count", "_....CCCC"},
        {"one round", "_/...CCCC"},
        {"exactly8", "_7C/.AbCd"},
        {"sixteen chars ok", "_7C/.AbCd"},
        {"seventeen chars !", "_7C/.AbCd"},
    };
    for (const hash_case& c : CASES) {
        SCOPED_TRACE(std::string("password \"") + c.password + "\" setting \"" + c.setting + "\"");
        EXPECT_EQ(password_hash(c.password, c.setting), system_crypt(c.password, c.setting));
    }
}

TEST(PasswordHash, ExtendedFormMatchesSystemForRandomPasswordsAndSalts) {
    if (!system_has_extended_form()) GTEST_SKIP() << "the system's crypt lacks the extended form";
    std::mt19937 random(8675309);
    for (int i = 0; i < 150; ++i) {
        // Up to 30 bytes, so a password can fill more than three blocks of eight.
        const std::string password = random_password(random, 30);
        const std::string setting = "_" + random_count(random) + random_salt(random, 4);
        SCOPED_TRACE("password \"" + printable(password) + "\" setting \"" + setting + "\"");
        const std::string ours = password_hash(password.c_str(), setting.c_str());
        // Nine characters of setting and eleven of hash.
        ASSERT_EQ(ours.size(), 20u);
        ASSERT_EQ(ours, system_crypt(password, setting));
    }
}

TEST(PasswordHash, ExtendedFormKeepsTheSettingAndUsesEveryCharacter) {
    const std::string setting = "_/...SALT";
    const std::string eight = password_hash("abcdefgh", setting.c_str());
    const std::string nine = password_hash("abcdefghi", setting.c_str());
    EXPECT_EQ(eight.substr(0, 9), setting);
    EXPECT_EQ(nine.substr(0, 9), setting);
    EXPECT_NE(eight, nine);
    // The two passwords differ only in the ninth character, so it must be hashed and not merely
    // counted.
    EXPECT_NE(nine, password_hash("abcdefghj", setting.c_str()));
}

TEST(PasswordHash, OnlyTheFirstEightCharactersMatter) {
    struct length_case {
        const char* eight;
        const char* longer;
    };
    constexpr length_case CASES[] = {
        {"abcdefgh", "abcdefghijklmnop"},
        {"hunter22", "hunter22!"},
        {"\xe4\xf6\xfc\xdf\xe4\xf6\xfc\xdf", "\xe4\xf6\xfc\xdf\xe4\xf6\xfc\xdf\xe4"},
    };
    for (const length_case& c : CASES) {
        SCOPED_TRACE(printable(c.longer));
        const std::string short_hash = password_hash(c.eight, "Hq");
        EXPECT_EQ(short_hash, password_hash(c.longer, "Hq"));
        std::string changed = c.eight;
        // Flips the lowest bit of the eighth character, 'h' to 'i' for instance, to show that this
        // one still counts.
        changed[7] ^= 1;
        EXPECT_NE(short_hash, password_hash(changed.c_str(), "Hq"));
    }
}

TEST(PasswordHash, ResultBeginsWithTheSaltAndVerifiesAgainstItself) {
    std::mt19937 random(77);
    for (int i = 0; i < 50; ++i) {
        const std::string password = random_password(random, 10);
        const std::string salt = random_salt(random, 2);
        const std::string hash = password_hash(password.c_str(), salt.c_str());
        SCOPED_TRACE("password \"" + printable(password) + "\" salt \"" + salt + "\"");
        EXPECT_EQ(hash.substr(0, 2), salt);
        // The full hash serves as the setting, as it does when a stored hash is checked; only its
        // first two characters are used.
        EXPECT_EQ(password_hash(password.c_str(), hash.c_str()), hash);
    }
}

TEST(PasswordHash, OneCharacterSettingRepeatsIt) {
    const std::string hash = password_hash("swordfish", "k");
    EXPECT_EQ(hash.substr(0, 2), "kk");
    // The missing second character counts as '.', value 0.
    EXPECT_EQ(hash.substr(2), std::string(password_hash("swordfish", "k.")).substr(2));
}

TEST(PasswordHash, SaltCharactersOutsideTheAlphabetCountAsZero) {
    // The system's hash refuses such a setting; ours keeps it and salts with 0.
    const std::string odd = password_hash("swordfish", "!~");
    EXPECT_EQ(odd.substr(0, 2), "!~");
    EXPECT_EQ(odd.substr(2), std::string(password_hash("swordfish", "..")).substr(2));
    // The bad character zeroes its own position only; the valid 'a' beside it keeps its value.
    EXPECT_EQ(std::string(password_hash("swordfish", "a~")).substr(2),
              std::string(password_hash("swordfish", "a.")).substr(2));
}

TEST(PasswordHash, ByteWithLowSevenBitsClearEndsThePassword) {
    const std::string cut_short = password_hash("ab", "xy");
    // Only the low seven bits of a byte enter the key. 0x80 has none set and acts like the
    // terminator, while 0x81 does not. The literal is split because 'c' and 'd' would otherwise be
    // read as further hex digits.
    EXPECT_EQ(password_hash("ab\x80" "cd", "xy"), cut_short);
    EXPECT_NE(password_hash("ab\x81" "cd", "xy"), cut_short);
}

// Calls with different passwords take turns, so anything kept from the previous key would show.
// From the second round on, "first" is also hashed right after "second".
TEST(PasswordHash, AlternatingKeysGiveTheSameResultsAsFreshOnes) {
    const std::string first = system_crypt("first", "ab");
    const std::string second = system_crypt("second", "ab");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(password_hash("first", "ab"), first);
        EXPECT_EQ(password_hash("second", "ab"), second);
    }
}

TEST(WizardHash, ComesFromTheEnvironmentWhenSetAndNotEmpty) {
    struct env_case {
        const char* value;
        const char* expected;
    };
    // Unset and empty must both give the built-in hash; other text comes back unchanged.
    constexpr env_case CASES[] = {
        {nullptr, "Hq7.Zp2Lw9sXe"},
        {"", "Hq7.Zp2Lw9sXe"},
        {"ab01234567890", "ab01234567890"},
    };
    for (const env_case& c : CASES) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        // Ends with each pass of the loop, so one case does not leak into the next.
        scoped_wizard_hash configured(c.value);
        EXPECT_STREQ(wizard_hash(), c.expected);
    }
}

TEST(WizardHash, TypedPasswordIsHashedWithItsSalt) {
    // The hash is made by the system's crypt, so a match also shows that the two agree. The salt
    // is taken from the hash itself.
    const std::string hash = system_crypt("xyzzy", "Zq");
    scoped_wizard_hash configured(hash.c_str());
    EXPECT_TRUE(wizard_password_matches("xyzzy"));
    EXPECT_FALSE(wizard_password_matches("xyzzz"));
    EXPECT_FALSE(wizard_password_matches(""));
}

TEST(WizardHash, OnlyEightTypedCharactersCount) {
    const std::string hash = system_crypt("plughplu", "Hq");
    scoped_wizard_hash configured(hash.c_str());
    // Ten characters typed, of which the first eight equal the password; the seven below fall one
    // short and must fail.
    EXPECT_TRUE(wizard_password_matches("plughplugh"));
    EXPECT_FALSE(wizard_password_matches("plughpl"));
}

}  // namespace
