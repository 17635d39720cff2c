// An install into a fresh prefix, as a packager makes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The status stays -1 when the pipe cannot be opened or the shell does not exit normally, so it
// never looks like success.
struct command_run {
    int status = -1;
    std::string output;
};

// Runs the command through the shell and reads until the end of its output before pclose collects
// the status. Standard error is joined in, so a failed check can print the cause.
command_run run_command(const std::string& command) {
    command_run run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Reads in binary mode, so comparisons are byte for byte. A file that cannot be opened gives an
// empty string.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes one shell word of any path. A single quote closes the word, adds an escaped quote and
// opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& text) {
    std::string quoted = "'";
    for (char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return quoted + "'";
}

TEST(install_e2e, installs_the_game_its_manual_page_and_its_readme_and_nothing_else) {
    // The process id keeps test runs going on at the same time out of each other's folders.
    fs::path scratch = fs::temp_directory_path() / ("grolt-install-" + std::to_string(getpid()));
    fs::path prefix = scratch / "prefix";
    fs::path elsewhere = scratch / "elsewhere";
    fs::create_directories(elsewhere);

    command_run install =
        run_command(quote(GROLT_CMAKE) + " --install " + quote(GROLT_BUILD_DIR) + " --prefix " + quote(prefix.string()));
    // Everything below reads the installed tree, so a failed install ends the test here.
    ASSERT_EQ(install.status, 0) << install.output;

    std::set<std::string> installed;
    // Collects paths relative to the prefix and compares them as a set, so an extra file fails the
    // test just as a missing one does.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(prefix))
        if (!entry.is_directory()) installed.insert(fs::relative(entry.path(), prefix).string());
    const std::string game = std::string(GROLT_INSTALL_BINDIR) + "/grolt";
    const std::string page = std::string(GROLT_INSTALL_MANDIR) + "/man6/grolt.6";
    const std::string readme = std::string(GROLT_INSTALL_DOCDIR) + "/README.md";
    EXPECT_EQ(installed, (std::set<std::string>{game, page, readme}));

    EXPECT_EQ(contents(prefix / page), contents(fs::path(GROLT_SOURCE_DIR) / "doc/grolt.6"));
    EXPECT_EQ(contents(prefix / readme), contents(fs::path(GROLT_SOURCE_DIR) / "README.md"));

    // From a folder of its own, with nothing of the build in reach.
    command_run version = run_command("cd " + quote(elsewhere.string()) + " && env -i PATH=/usr/bin:/bin HOME=" +
                                      quote(elsewhere.string()) + " " + quote((prefix / game).string()) +
                                      " --version");
    EXPECT_EQ(version.status, 0);
    // The output includes standard error, so a warning printed beside the version would fail here
    // too.
    EXPECT_EQ(version.output, "grolt version 5.2. R0.12\n");

    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

}  // namespace
