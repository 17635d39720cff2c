// The pages' static files: /static/NAME from the web folder's static/, and
// xterm.js with its style sheet from node_modules. No other path reaches
// the disk.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace grolt_server {

struct StaticFile {
  std::string body;
  std::string_view content_type;
};

// The file a request path names under the web folder, when it names one.
std::optional<std::filesystem::path> static_file_path(const std::filesystem::path& web_folder, std::string_view path);
// Nothing when the file cannot be read (or is not a plain file).
std::optional<StaticFile> read_static_file(const std::filesystem::path& file);
// NAME for /static/NAME: [a-z0-9][a-z0-9._-]*
bool is_static_name(std::string_view name);

}  // namespace grolt_server
