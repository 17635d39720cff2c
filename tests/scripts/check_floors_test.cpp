// The include check: the game's own sources keep to their floors, and a
// small tree with faults in it gets each fault named, and only those.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the floor checker as a child process and judges it by its exit status and the text it
// prints. A test writes a small tree of sources into a temporary folder, hands that folder to the
// checker and looks for the expected texts in the output; the folder goes when the tree leaves
// scope. One test hands over the game's own sources instead. Finding a text shows only that a
// fault was named, so two tests also look for the total, which rules out extra ones.
struct check_result {
    int status;
    std::string output;
};

// The shell joins standard error to standard output, so a message on either stream ends up in the
// result. The single quotes keep a path with spaces as one argument.
check_result check_floors(const std::filesystem::path& sources) {
    std::string command = std::string(GROLT_CHECK_FLOORS) + " '" + sources.string() + "' 2>&1";
    // An exit status lies between 0 and 255, so the -1 left by a pipe that did not open, or by a
    // child ended by a signal, matches no expected status.
    check_result result{-1, ""};
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) result.output += buffer;
    // pclose waits for the child and returns a wait status, which must be unpacked before it can
    // be compared with 0 or 1.
    int status = pclose(pipe);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

class source_tree {
public:
    source_tree() {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string.
        std::string pattern = (std::filesystem::temp_directory_path() / "grolt-floors-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
    }
    ~source_tree() {
        // With an error code passed in, remove_all does not throw a file system error out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    // A copy would own the same folder, and whichever went first would remove it under the other.
    source_tree(const source_tree&) = delete;
    source_tree& operator=(const source_tree&) = delete;

    void write(const std::string& name, const std::string& text) {
        std::filesystem::path path = root_ / name;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the checker starts.
        std::ofstream(path) << text;
    }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

bool names(const std::string& output, const std::string& fault) { return output.find(fault) != std::string::npos; }

TEST(check_floors, the_games_sources_include_nothing_from_a_floor_above) {
    check_result result = check_floors(GROLT_SOURCE_FOLDER);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(names(result.output, "no include runs up")) << result.output;
}

TEST(check_floors, each_include_that_runs_up_is_named_with_its_line) {
    source_tree tree;
    tree.write("core/state.h", "#pragma once\n#include <vector>\n#include \"core/records.h\"\n");
    tree.write("core/records.h", "#pragma once\n");
    tree.write("display/lines.cpp", "#include \"core/state.h\"\n#include \"platform/user.h\"\n#include \"dungeon/view.h\"\n");
    tree.write("platform/user.h", "#pragma once\n");
    // This header and items/pack.h include each other without a fault, so the two folders share a
    // floor. No display/lines.h is in the tree: an include is judged by the folder in its path.
    tree.write("dungeon/view.h", "#pragma once\n#include \"items/pack.h\"\n#include \"display/lines.h\"\n");
    tree.write("items/pack.h", "#pragma once\n#include \"dungeon/view.h\"\n  #  include \"persistence/endings.h\"\n");
    tree.write("persistence/endings.h", "#pragma once\n#include \"items/pack.h\"\n#include \"game/startup.h\"\n");
    tree.write("wizard/commands.cpp", "#include \"persistence/endings.h\"\n#include \"local.h\"\n");
    tree.write("game/startup.cpp", "#include \"wizard/commands.h\"\n#include \"core/state.h\"\n");
    check_result result = check_floors(tree.root());
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_TRUE(names(result.output, "display/lines.cpp:3: includes dungeon/view.h, which runs up from the base "
                                     "floor (display/) to the world floor (dungeon/)")) << result.output;
    EXPECT_TRUE(names(result.output, "items/pack.h:3: includes persistence/endings.h")) << result.output;
    EXPECT_TRUE(names(result.output, "persistence/endings.h:3: includes game/startup.h")) << result.output;
    EXPECT_TRUE(names(result.output, "3 fault(s)")) << result.output;
}

TEST(check_floors, a_folder_on_no_floor_is_a_fault_of_its_own) {
    source_tree tree;
    tree.write("main.cpp", "#include \"game/startup.h\"\n");
    tree.write("sound/beep.cpp", "#include \"core/state.h\"\n");
    tree.write("core/state.cpp", "#include \"music/notes.h\"\n");
    check_result result = check_floors(tree.root());
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_TRUE(names(result.output, "main.cpp: the folder of this file stands on no floor")) << result.output;
    EXPECT_TRUE(names(result.output, "sound/beep.cpp: the folder of this file stands on no floor")) << result.output;
    EXPECT_TRUE(names(result.output, "core/state.cpp:1: includes music/notes.h, from a folder on no floor"))
        << result.output;
}

TEST(check_floors, the_host_includes_only_itself_and_no_floor_includes_the_host) {
    source_tree tree;
    tree.write("server/main.cpp", "#include <vector>\n#include \"game_hub.h\"\n#include \"server/web_app.h\"\n"
                                  "#include \"core/state.h\"\n");
    tree.write("server/game_hub.h", "#pragma once\n#include <boost/asio.hpp>\n#include \"game/startup.h\"\n");
    tree.write("core/state.h", "#pragma once\n");
    tree.write("game/startup.h", "#pragma once\n#include \"core/state.h\"\n#include \"server/game_hub.h\"\n");
    check_result result = check_floors(tree.root());
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_TRUE(names(result.output, "server/main.cpp:4: includes core/state.h, from outside server/, which includes "
                                     "only itself")) << result.output;
    EXPECT_TRUE(names(result.output, "server/game_hub.h:3: includes game/startup.h, from outside server/"))
        << result.output;
    EXPECT_TRUE(names(result.output, "game/startup.h:3: includes server/game_hub.h, from server/, a program of its own"))
        << result.output;
    EXPECT_TRUE(names(result.output, "3 fault(s)")) << result.output;
}

TEST(check_floors, a_tree_without_sources_is_refused) {
    source_tree tree;
    // A folder with files but no sources must fail, or a mistyped path would pass as a tree
    // without faults.
    tree.write("README", "no code here\n");
    check_result result = check_floors(tree.root());
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_TRUE(names(result.output, "no sources")) << result.output;
}

}  // namespace
