#include "platform/hosted_mode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "core/file_paths.h"
#include "platform/input_points.h"

namespace {

// The home folder's own limit: a longer folder could not hold the save.
constexpr std::size_t LONGEST_FOLDER = 259;

bool hosted = false;
std::string folder;

// "." and ".." lead out of the folder, or back into it by a detour: either
// way the name is not a plain one.
bool has_dot_component(std::string_view path) {
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (part == "." || part == "..") return true;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return false;
}

// A name with a folder part names a file of the player's folder only when
// that part is an absolute path of the folder itself (as "~" gives it).
bool folder_part_is_players(std::string_view folder_part) {
    if (folder_part.empty() || folder_part[0] != '/' || has_dot_component(folder_part)) return false;
    return same_file(std::string(folder_part).c_str(), folder.c_str());
}

}  // namespace

const char* settle_hosted_mode() {
    const char* value = std::getenv("GROLT_HOSTED");
    if (value == nullptr) return nullptr;
    if (value[0] == '\0') return "GROLT_HOSTED is empty; it must name the player's folder";
    if (value[0] != '/') return "GROLT_HOSTED must be an absolute path";
    struct stat status {};
    if (stat(value, &status) != 0 || !S_ISDIR(status.st_mode)) return "GROLT_HOSTED names no folder";
    // The folder's own path, without "." or ".." or links, so that the save
    // file's default path in it passes the check of typed names.
    char* real = realpath(value, nullptr);
    if (real == nullptr) return "GROLT_HOSTED names no folder";
    const std::string resolved = real;
    std::free(real);
    if (resolved.size() > LONGEST_FOLDER) return "GROLT_HOSTED names a folder with too long a path";
    // Plain names are then files of the player's folder.
    if (chdir(resolved.c_str()) != 0) return "GROLT_HOSTED names a folder that cannot be entered";
    folder = resolved;
    hosted = true;
    return nullptr;
}

bool hosted_mode() { return hosted; }
const char* hosted_folder() { return folder.c_str(); }

void set_hosted_mode(bool on) {
    hosted = on;
    if (!on) folder.clear();
}

name_verdict live_name_verdict(const char* name) {
    // An empty name opens nothing: it fails as it does anywhere.
    const std::string_view text(name);
    if (text.empty()) return name_verdict::allowed;
    const std::size_t slash = text.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? text : text.substr(slash + 1);
    if (last.empty() || last == "." || last == "..") return name_verdict::outside_folder;
    if (slash != std::string_view::npos && !folder_part_is_players(slash == 0 ? "/" : text.substr(0, slash)))
        return name_verdict::outside_folder;
    struct stat status {};
    if (lstat(name, &status) == 0 && S_ISLNK(status.st_mode)) return name_verdict::link;
    return name_verdict::allowed;
}

const char* refusal_of_typed_name(const char* name) {
    if (!hosted) return nullptr;
    const int verdict = input_supplied()
                            ? static_cast<int>(supplied_input(input_point::name_checked, 0))
                            : outside_outcome(input_point::name_checked, static_cast<int>(live_name_verdict(name)));
    // A recording's verdicts are checked for range as it is read.
    return name_verdict_rows[verdict].refusal;
}
