// The hosted mode's start and its verdict on the file names a player types.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/hosted_mode.h"
#include "platform/platform_services.h"
#include "support/hosted_folder.h"

namespace {

void make_file(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

// Null is the answer for "no refusal", whether a folder was accepted or the variable is missing.
// The test therefore also checks hosted_mode() and the working folder, which tell the two apart.
TEST(hosted_mode, without_the_variable_nothing_changes) {
    hosted_folder_scope scope;
    unsetenv("GROLT_HOSTED");
    const std::filesystem::path before = std::filesystem::current_path();
    EXPECT_EQ(settle_hosted_mode(), nullptr);
    EXPECT_FALSE(hosted_mode());
    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST(hosted_mode, a_value_that_names_no_folder_is_refused) {
    hosted_folder_scope scope;
    make_file(scope.path() / "plain");
    std::filesystem::path deep = scope.path();
    // Six levels of fifty letters, each with its separator, add 306 characters. Splitting them
    // keeps each single name short enough for a file system, and the folders are really created,
    // so the refusal is about the length and not about a missing folder.
    for (int level = 0; level < 6; ++level) deep /= std::string(50, static_cast<char>('a' + level));
    std::filesystem::create_directories(deep);
    struct refused_value {
        std::string value;
        const char* reason;
    };
    // A path that does not exist and a path to a plain file share one reason. The braced list
    // lives until the loop ends, so the references into it stay valid.
    for (const refused_value& r : {
             refused_value{"", "GROLT_HOSTED is empty; it must name the player's folder"},
             refused_value{"players/Ede", "GROLT_HOSTED must be an absolute path"},
             refused_value{scope.file("missing"), "GROLT_HOSTED names no folder"},
             refused_value{scope.file("plain"), "GROLT_HOSTED names no folder"},
             refused_value{deep.string(), "GROLT_HOSTED names a folder with too long a path"},
         }) {
        SCOPED_TRACE(r.value);
        const char* refusal = scope.settle(r.value);
        ASSERT_NE(refusal, nullptr);
        EXPECT_STREQ(refusal, r.reason);
        EXPECT_FALSE(hosted_mode());
    }
}

TEST(hosted_mode, the_folder_is_known_by_its_own_path_so_its_save_file_is_allowed) {
    hosted_folder_scope scope;
    std::filesystem::create_directories(scope.path() / "players");
    std::filesystem::create_directory_symlink(scope.path() / "players", scope.path() / "link");
    // The value takes a detour: "link" leads to players, ".." climbs back to the scope's folder,
    // and "players/." comes down again. The mode must report the resolved path, without the link
    // or the dots.
    ASSERT_EQ(scope.settle(scope.file("link") + "/../players/./"), nullptr);
    EXPECT_EQ(std::string(hosted_folder()), scope.file("players"));
    EXPECT_EQ(live_name_verdict((scope.file("players") + "/grolt52.sav").c_str()), name_verdict::allowed);
}

TEST(hosted_mode, a_folder_becomes_the_working_folder_and_holds_the_players_files) {
    hosted_folder_scope scope;
    const char* home = std::getenv("HOME");
    const std::optional<std::string> home_before = home != nullptr ? std::optional<std::string>(home) : std::nullopt;
    // An unset HOME must become unset again, not empty, so the two cases are kept apart by the
    // optional.
    auto put_home_back = [&] { home_before ? setenv("HOME", home_before->c_str(), 1) : unsetenv("HOME"); };
    setenv("HOME", "/elsewhere", 1);
    const char* refusal = scope.settle(scope.path().string() + "/./");
    // HOME is put back before the assertion, because a failing ASSERT leaves the test at once and
    // "/elsewhere" would stay for the tests after it.
    put_home_back();
    ASSERT_EQ(refusal, nullptr);
    EXPECT_TRUE(hosted_mode());
    EXPECT_EQ(std::string(hosted_folder()), scope.path().string());
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), scope.path()));
    // With HOME pointing elsewhere again, only the hosted folder can give the expected text. It
    // ends in a separator here, while the options folder below has none.
    setenv("HOME", "/elsewhere", 1);
    EXPECT_EQ(std::string(home_folder_text()), scope.path().string() + "/");
    put_home_back();
    EXPECT_EQ(std::string(options_file_folder()), scope.path().string());
}

TEST(hosted_mode, only_a_plain_file_directly_in_the_folder_is_allowed) {
    hosted_folder_scope scope;
    scope.settle();
    const std::string folder = scope.path().string();
    // This folder lies beside the scope's own folder, so it is removed by hand at the end. The
    // checks in the loop are EXPECTs, which do not return early, so a failed one still reaches
    // that removal.
    const std::filesystem::path outside = scope.path().parent_path() / ("outside-" + scope.path().filename().string());
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(scope.path() / "sub");
    make_file(outside / "theirs.sav");
    make_file(scope.path() / "mine.sav");
    // One link leads out of the player's folder and one stays inside; both must get the link
    // verdict. The third link is a folder outside that leads to the player's folder, and a new
    // file named through it is allowed.
    std::filesystem::create_symlink(outside / "theirs.sav", scope.path() / "out.sav");
    std::filesystem::create_symlink(scope.path() / "mine.sav", scope.path() / "in.sav");
    std::filesystem::create_symlink(scope.path(), outside / "to-player");
    struct name_case {
        std::string name;
        name_verdict verdict;
    };
    for (const name_case& c : {
             // A name with a "." or ".." step is refused even where it would end up in the folder,
             // as "sub/../new.sav" does. The empty name is allowed.
             name_case{"new.sav", name_verdict::allowed},
             name_case{"mine.sav", name_verdict::allowed},
             name_case{folder + "/new.sav", name_verdict::allowed},
             name_case{folder + "//new.sav", name_verdict::allowed},  // "~" and then "/"
             name_case{(outside / "to-player" / "new.sav").string(), name_verdict::allowed},
             name_case{"", name_verdict::allowed},
             name_case{"sub/new.sav", name_verdict::outside_folder},
             name_case{folder + "/sub/new.sav", name_verdict::outside_folder},
             name_case{"../new.sav", name_verdict::outside_folder},
             name_case{folder + "/../new.sav", name_verdict::outside_folder},
             name_case{folder + "/sub/../new.sav", name_verdict::outside_folder},
             name_case{folder + "/./new.sav", name_verdict::outside_folder},
             name_case{(outside / "theirs.sav").string(), name_verdict::outside_folder},
             name_case{"/new.sav", name_verdict::outside_folder},
             name_case{".", name_verdict::outside_folder},
             name_case{"..", name_verdict::outside_folder},
             name_case{"sub/", name_verdict::outside_folder},
             name_case{folder, name_verdict::outside_folder},
             name_case{"out.sav", name_verdict::link},
             name_case{folder + "/out.sav", name_verdict::link},
             name_case{"in.sav", name_verdict::link},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(live_name_verdict(c.name.c_str()), c.verdict);
        const char* refusal = refusal_of_typed_name(c.name.c_str());
        // The text shown to the player must be null exactly when the verdict is allowed; its
        // wording is left open here.
        EXPECT_EQ(refusal == nullptr, c.verdict == name_verdict::allowed);
    }
    std::filesystem::remove_all(outside);
}

TEST(hosted_mode, outside_the_mode_no_name_is_refused) {
    hosted_folder_scope scope;
    // The scope is not settled, so these names, which point outside or below the working folder,
    // must all pass.
    for (const char* name : {"/etc/passwd", "../x", "sub/x"}) EXPECT_EQ(refusal_of_typed_name(name), nullptr) << name;
}

}  // namespace
