// Shared by the save-file tests: a folder of their own, what the standard
// output receives meanwhile, and byte patches of a save image that go
// through the file's scramble.
#pragma once

#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_paths.h"
#include "persistence/scramble.h"
#include "support/game_fixture.h"

class scratch_folder {
public:
    scratch_folder() {
        static int made = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("grolt-save-" + std::to_string(getpid()) + "-" + std::to_string(++made));
        std::filesystem::create_directories(path_);
    }
    ~scratch_folder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Collects what is written to the standard output while it lives.
class standard_output_capture {
public:
    standard_output_capture() : saved_(dup(STDOUT_FILENO)), file_(std::tmpfile()) {
        std::fflush(stdout);
        dup2(fileno(file_), STDOUT_FILENO);
    }
    ~standard_output_capture() { release(); }
    std::string text() {
        release();
        std::rewind(file_);
        std::string out;
        char chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file_)) > 0) out.append(chunk, n);
        return out;
    }

private:
    void release() {
        if (saved_ < 0) return;
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        saved_ = -1;
    }
    int saved_;
    std::FILE* file_;
};

inline std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The plain value of bytes `count` long at byte `index` of an operation that
// starts at `start`.
inline std::vector<uint8_t> scramble_key_bytes(std::size_t index, std::size_t count) {
    std::vector<uint8_t> key(index + count, 0);
    scramble_bytes(key.data(), key.size());
    return std::vector<uint8_t>(key.begin() + static_cast<long>(index), key.end());
}

inline void put_plain(std::vector<uint8_t>& image, std::size_t offset, std::size_t index_in_operation,
                      const std::vector<uint8_t>& plain) {
    std::vector<uint8_t> key = scramble_key_bytes(index_in_operation, plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) image.at(offset + i) = plain[i] ^ key[i];
}

inline std::vector<uint8_t> int32_bytes(int32_t value) {
    uint32_t bits = static_cast<uint32_t>(value);
    return {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
            static_cast<uint8_t>(bits >> 24)};
}

// The plain bytes of one operation `count` long at `offset`.
inline std::vector<uint8_t> get_plain(const std::vector<uint8_t>& image, std::size_t offset, std::size_t count) {
    std::vector<uint8_t> key = scramble_key_bytes(0, count);
    std::vector<uint8_t> plain(count);
    for (std::size_t i = 0; i < count; ++i) plain[i] = image.at(offset + i) ^ key[i];
    return plain;
}

inline int64_t get_number(const std::vector<uint8_t>& image, std::size_t offset, std::size_t count) {
    std::vector<uint8_t> plain = get_plain(image, offset, count);
    uint64_t bits = 0;
    for (std::size_t i = 0; i < count; ++i) bits |= static_cast<uint64_t>(plain[i]) << (8 * i);
    if (count < 8 && (bits >> (8 * count - 1)) != 0) bits |= ~0ULL << (8 * count);
    return static_cast<int64_t>(bits);
}

// A one-operation int32 at `offset`.
inline void put_int32(std::vector<uint8_t>& image, std::size_t offset, int32_t value) {
    put_plain(image, offset, 0, int32_bytes(value));
}

// The offset of the first int32 operation holding `value` at or after `from`.
inline std::size_t find_int32(const std::vector<uint8_t>& image, int32_t value, std::size_t from = 0) {
    std::vector<uint8_t> pattern = int32_bytes(value);
    std::vector<uint8_t> key = scramble_key_bytes(0, 4);
    for (std::size_t i = 0; i < 4; ++i) pattern[i] ^= key[i];
    for (std::size_t at = from; at + 4 <= image.size(); ++at)
        if (std::memcmp(image.data() + at, pattern.data(), 4) == 0) return at;
    return std::string::npos;
}

// Keeps the actions of the signals the game takes over (its own handlers, the
// emergency save's ignoring of them, a size limit's signal) and puts them
// back when the test ends.
class kept_signal_actions {
public:
    kept_signal_actions() {
        for (std::size_t i = 0; i < std::size(SIGNALS); ++i) sigaction(SIGNALS[i], nullptr, &saved_[i]);
    }
    ~kept_signal_actions() {
        for (std::size_t i = 0; i < std::size(SIGNALS); ++i) sigaction(SIGNALS[i], &saved_[i], nullptr);
    }

private:
    static constexpr int SIGNALS[] = {SIGILL, SIGFPE, SIGSEGV, SIGBUS,  SIGTERM, SIGHUP,
                                      SIGINT, SIGQUIT, SIGABRT, SIGXFSZ, SIGXCPU, SIGWINCH};
    struct sigaction saved_[std::size(SIGNALS)] {};
};

// A game fixture whose save file lies in a folder of the test's own.
class save_fixture : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        std::snprintf(save_file_path, sizeof save_file_path, "%s", target.c_str());
    }
    // No later test may save into this folder's name by chance.
    void TearDown() override {
        game_fixture::TearDown();
        save_file_path[0] = '\0';
    }

    kept_signal_actions signals;
    scratch_folder folder;
    std::string target = folder.file("grolt52.sav");
};
