/*
 * Turns a request path into a file under the web folder and reads that file whole into memory.
 * static_file_path accepts two fixed vendor paths or a checked name; read_static_file opens
 * whatever path it is given, so text from a request must pass through the first.
 */
#include "static_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace grolt_server {
namespace {

struct ContentType {
  std::string_view extension;
  std::string_view type;
};

constexpr std::array<ContentType, 9> content_types = {{
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".html", "text/html; charset=utf-8"},
    {".txt", "text/plain; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
    {".map", "application/json"},
}};
static_assert(content_types.size() == 9);

// Larger files are no page's part.
constexpr off_t most_static_bytes = 8 * 1024 * 1024;

std::string_view content_type_of(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  for (const ContentType& entry : content_types)
    if (entry.extension == extension) return entry.type;
  return "application/octet-stream";
}

bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

bool is_static_name(std::string_view name) {
  // The first character cannot be a dot, which refuses ".." and hidden files; the loop refuses a
  // slash, so the name stays directly inside static/.
  if (name.empty() || !is_name_start(name.front())) return false;
  for (char c : name)
    if (!is_name_start(c) && c != '.' && c != '_' && c != '-') return false;
  return true;
}

std::optional<std::filesystem::path> static_file_path(const std::filesystem::path& web_folder, std::string_view path) {
  constexpr std::string_view static_prefix = "/static/";
  if (path == "/vendor/xterm.js") return web_folder / "node_modules/@xterm/xterm/lib/xterm.js";
  if (path == "/vendor/xterm.css") return web_folder / "node_modules/@xterm/xterm/css/xterm.css";
  // The prefix test must come first: substr(8) throws on a path shorter than eight characters.
  // "/static/" alone leaves an empty name, which is refused.
  if (path.substr(0, static_prefix.size()) == static_prefix && is_static_name(path.substr(static_prefix.size())))
    return web_folder / "static" / std::string(path.substr(static_prefix.size()));
  return std::nullopt;
}

std::optional<StaticFile> read_static_file(const std::filesystem::path& file) {
  // Without O_NONBLOCK, opening a FIFO would hang until a writer came; with it, the S_ISREG test
  // below gets to refuse it.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  // Checking the open descriptor rather than the path means the file checked is the file read.
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > most_static_bytes) {
    ::close(fd);
    return std::nullopt;
  }
  std::string body(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t done = 0;
  while (done < body.size()) {
    ssize_t got = ::read(fd, body.data() + done, body.size() - done);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  // A file that shrank after fstat ends the loop early; this drops the unfilled zero bytes.
  body.resize(done);
  return StaticFile{std::move(body), content_type_of(file)};
}

}  // namespace grolt_server
