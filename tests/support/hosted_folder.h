// A player's folder for a hosted game in the test runner: GROLT_HOSTED names
// it and the mode is settled there; afterwards the mode is off again, the
// working folder is as before, and the folder is gone.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/hosted_mode.h"

class hosted_folder_scope {
public:
    hosted_folder_scope() : previous_(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "grolt-player-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
    }
    ~hosted_folder_scope() {
        set_hosted_mode(false);
        unsetenv("GROLT_HOSTED");
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    hosted_folder_scope(const hosted_folder_scope&) = delete;
    hosted_folder_scope& operator=(const hosted_folder_scope&) = delete;

    // Turns the hosted mode on with `value` as GROLT_HOSTED (the folder's
    // own path by default); the refusal, or null.
    const char* settle(const std::string& value) {
        setenv("GROLT_HOSTED", value.c_str(), 1);
        return settle_hosted_mode();
    }
    void settle() { ASSERT_EQ(settle(folder_.string()), nullptr); }

    const std::filesystem::path& path() const { return folder_; }
    std::string file(const std::string& name) const { return (folder_ / name).string(); }

private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
};
