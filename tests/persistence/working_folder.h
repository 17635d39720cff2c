// Runs a test inside a fresh, empty working folder, since the score file and
// its lock live in the working folder; the old one is entered again after.
#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

class working_folder {
public:
    working_folder() : previous_(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "grolt-scores-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        std::filesystem::current_path(folder_);
    }
    ~working_folder() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    working_folder(const working_folder&) = delete;
    working_folder& operator=(const working_folder&) = delete;

    std::filesystem::path path(const char* name) const { return folder_ / name; }

private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
};
