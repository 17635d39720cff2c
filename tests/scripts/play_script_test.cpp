// The play script's choice of the score list's folder, run on a copy of the
// script whose setup and build steps are stand-ins: the "game" it starts
// tells the folder it was given.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::filesystem::path PLAY_SCRIPT = std::filesystem::path(GROLT_CHECK_FLOORS).parent_path() / "play";

void write_program(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path) << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

class play_script_test : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "grolt-play-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        std::filesystem::create_directories(root_ / "scripts");
        std::filesystem::create_directories(root_ / "tools");
        std::filesystem::create_directories(root_ / "home");
        std::filesystem::copy_file(PLAY_SCRIPT, root_ / "scripts" / "play");
        write_program(root_ / "scripts" / "setup", "#!/bin/sh\nexit 0\n");
        // The build step leaves a game that prints its score folder.
        write_program(root_ / "tools" / "cmake",
                      "#!/bin/sh\n"
                      "if [ \"$1\" = --build ]; then\n"
                      "  printf '#!/bin/sh\\necho \"score folder: $GROLT_SCORE_DIR\"\\n' > \"$2/grolt\"\n"
                      "  chmod +x \"$2/grolt\"\n"
                      "fi\n");
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    // What the started game printed, given the environment's settings.
    std::string play_with(const std::string& settings) {
        std::string command = "cd '" + root_.string() + "' && env -i PATH='" + (root_ / "tools").string() +
                              ":/usr/bin:/bin' HOME='" + (root_ / "home").string() + "' " + settings +
                              " scripts/play 2>&1";
        std::string output;
        std::FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return output;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        int status = pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        return output.substr(output.find("score folder: ") == std::string::npos ? 0 : output.find("score folder: "));
    }

    std::filesystem::path root_;
};

TEST_F(play_script_test, keeps_the_score_list_in_the_state_folder_unless_told_otherwise) {
    const std::string home = (root_ / "home").string();
    struct case_row {
        std::string settings;
        std::string folder;
    };
    for (const case_row& c : {
             case_row{"", home + "/.local/state/grolt"},
             case_row{"XDG_STATE_HOME=" + root_.string() + "/state", root_.string() + "/state/grolt"},
             // A relative state folder is ignored, as the game ignores it.
             case_row{"XDG_STATE_HOME=state", home + "/.local/state/grolt"},
             case_row{"GROLT_SCORE_DIR=/var/games/grolt", "/var/games/grolt"},
         }) {
        SCOPED_TRACE(c.settings);
        EXPECT_EQ(play_with(c.settings), "score folder: " + c.folder + "\n");
        if (c.folder.rfind(root_.string(), 0) == 0) {
            EXPECT_TRUE(std::filesystem::is_directory(c.folder));
        }
    }
    EXPECT_FALSE(std::filesystem::exists(root_ / "grolt52.scr"));
}

}  // namespace
