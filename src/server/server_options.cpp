/*
 * Turns command-line arguments into a ServerOptions, a request for help or an error text, and
 * builds the help from the same table that drives the parsing. The parser finds an argument's
 * record by its exact name, settles whether a value belongs to it and where that value comes from,
 * then has it checked and stored, stopping at the first problem. Numeric options share one path
 * through number_of, which gives the field both for storing a value and for showing its default;
 * the others are handled case by case. The data folder's default stands apart: the parser does not
 * call it, so without --data the field stays as ServerOptions sets it.
 */
#include "server_options.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <string_view>

namespace grolt_server {
namespace {

// count must stay last, since it gives option_table its size. A new numeric option needs an entry
// here, a row in the table and a case in number_of; any other needs its cases in apply and
// default_text instead.
enum class OptionId {
  listen,
  data,
  grolt,
  web,
  origin,
  behind_tls,
  forwarded_for,
  file_key_file,
  idle_minutes,
  idle_seconds,
  max_games,
  max_connections,
  max_connections_per_address,
  sign_ins_per_minute,
  sign_ups_per_hour,
  session_days,
  request_seconds,
  keep_alive_seconds,
  socket_idle_seconds,
  max_header_bytes,
  max_body_bytes,
  max_page_queue_bytes,
  cpu_seconds,
  max_file_mb,
  open_files,
  memory_mb,
  exit_seconds,
  help,
  count
};

// An empty value field does more than shorten the help: it makes parse_command_line refuse
// "--name=x" and leave the next argument alone.
struct OptionRecord {
  OptionId id;
  std::string_view name;
  std::string_view value;  // empty: a switch without a value
  std::string_view help;
  // Both ends are allowed. They are read only for options that number_of knows; the other rows
  // leave them at 0.
  int least = 0;  // the range of a number
  int most = 0;
};

// Records are looked up by name, not by position, so the order of the rows matters only to the
// help, which prints them as they stand. A row beyond OptionId::count does not compile.
constexpr std::array<OptionRecord, static_cast<std::size_t>(OptionId::count)> option_table = {{
    {OptionId::listen, "--listen", "ADDR:PORT", "the address and port to listen on (port 0: any free port)"},
    {OptionId::data, "--data", "DIR", "the host's folder: database, players' folders, shared scores"},
    {OptionId::grolt, "--grolt", "PATH", "the game program"},
    {OptionId::web, "--web", "DIR", "the folder of the pages' static files and of node_modules/"},
    {OptionId::origin, "--origin", "URL", "the public origin (scheme://host[:port]) when behind a proxy"},
    {OptionId::behind_tls, "--behind-tls", "",
     "the pages are served over TLS by a proxy: Secure cookies, https origin"},
    {OptionId::forwarded_for, "--forwarded-for", "",
     "trust X-Forwarded-For from a proxy on this machine for the client's address"},
    {OptionId::file_key_file, "--file-key-file", "FILE", "a file holding the games' 40-character file key"},
    {OptionId::idle_minutes, "--idle-minutes", "N", "a game with no page for N minutes is hung up (it saves)", 1,
     24 * 60},
    {OptionId::idle_seconds, "--idle-seconds", "N",
     "for tests: hang up after N seconds instead (0: use --idle-minutes)", 0, 24 * 3600},
    {OptionId::max_games, "--max-games", "N", "the most games that run at once", 1, 100000},
    {OptionId::max_connections, "--max-connections", "N", "the most open connections", 1, 1000000},
    {OptionId::max_connections_per_address, "--max-connections-per-address", "N",
     "the most open connections from one address", 1, 1000000},
    {OptionId::sign_ins_per_minute, "--sign-ins-per-minute", "N",
     "sign-in attempts per address and per account in a minute (then 429)", 1, 100000},
    {OptionId::sign_ups_per_hour, "--sign-ups-per-hour", "N", "accounts made per address in an hour (then 429)", 1,
     100000},
    {OptionId::session_days, "--session-days", "N", "a sign-in lasts N days", 1, 3650},
    {OptionId::request_seconds, "--request-seconds", "N", "the time a request's headers and body may take", 1, 3600},
    {OptionId::keep_alive_seconds, "--keep-alive-seconds", "N",
     "an idle kept-alive connection is closed after N seconds", 1, 3600},
    {OptionId::socket_idle_seconds, "--socket-idle-seconds", "N",
     "a play socket that answers no ping for N seconds is closed", 2, 3600},
    {OptionId::max_header_bytes, "--max-header-bytes", "N", "the most bytes of a request's headers (then 431)", 1024,
     65536},
    {OptionId::max_body_bytes, "--max-body-bytes", "N", "the most bytes of a request's body (then 413)", 1024, 16384},
    {OptionId::max_page_queue_bytes, "--max-page-queue-bytes", "N", "a page that lets more output wait is dropped",
     65536, 1 << 30},
    {OptionId::cpu_seconds, "--cpu-seconds", "N", "a game's CPU time (0: no limit)", 0, 1 << 30},
    {OptionId::max_file_mb, "--max-file-mb", "N", "the largest file a game may write, in MB (0: no limit)", 0, 1 << 20},
    {OptionId::open_files, "--open-files", "N", "the files a game may hold open (0: no limit)", 0, 1 << 20},
    {OptionId::memory_mb, "--memory-mb", "N", "a game's address space, in MB (0: no limit)", 0, 1 << 20},
    {OptionId::exit_seconds, "--exit-seconds", "N", "how long a hung-up game may take to save and exit", 1, 600},
    {OptionId::help, "--help", "", "this text"},
}};
static_assert(option_table.size() == static_cast<std::size_t>(OptionId::count));

// The field of a numeric option inside the given options, or null for an option that is not a
// number. Callers use the null to choose their path: a numeric option without a case here would be
// taken for a text one, and apply would accept its value without storing it.
int* number_of(ServerOptions& options, OptionId id) {
  switch (id) {
    case OptionId::idle_minutes:
      return &options.idle_minutes;
    case OptionId::idle_seconds:
      return &options.idle_seconds;
    case OptionId::max_games:
      return &options.max_games;
    case OptionId::max_connections:
      return &options.max_connections;
    case OptionId::max_connections_per_address:
      return &options.max_connections_per_address;
    case OptionId::sign_ins_per_minute:
      return &options.sign_ins_per_minute;
    case OptionId::sign_ups_per_hour:
      return &options.sign_ups_per_hour;
    case OptionId::session_days:
      return &options.session_days;
    case OptionId::request_seconds:
      return &options.request_seconds;
    case OptionId::keep_alive_seconds:
      return &options.keep_alive_seconds;
    case OptionId::socket_idle_seconds:
      return &options.socket_idle_seconds;
    case OptionId::max_header_bytes:
      return &options.max_header_bytes;
    case OptionId::max_body_bytes:
      return &options.max_body_bytes;
    case OptionId::max_page_queue_bytes:
      return &options.max_page_queue_bytes;
    case OptionId::cpu_seconds:
      return &options.cpu_seconds;
    case OptionId::max_file_mb:
      return &options.max_file_mb;
    case OptionId::open_files:
      return &options.open_files;
    case OptionId::memory_mb:
      return &options.memory_mb;
    case OptionId::exit_seconds:
      return &options.exit_seconds;
    default:
      return nullptr;
  }
}

// The default as the help shows it. Numbers and the listen address are read from a fresh
// ServerOptions, so they follow a change of its initial values; the texts below are written by
// hand and must be changed along with the behaviour they describe.
std::string default_text(OptionId id) {
  ServerOptions defaults;
  if (int* number = number_of(defaults, id)) return std::to_string(*number);
  switch (id) {
    case OptionId::listen:
      return defaults.listen_host + ":" + std::to_string(defaults.listen_port);
    case OptionId::data:
      return "$XDG_STATE_HOME/grolt/server, else ~/.local/state/grolt/server";
    case OptionId::grolt:
      return "the grolt beside grolt-server";
    case OptionId::web:
      return "the project's web/ folder";
    case OptionId::origin:
      return "the scheme and the Host header of the request";
    case OptionId::file_key_file:
      return "none: the games' built-in key";
    case OptionId::behind_tls:
    case OptionId::forwarded_for:
      return "off";
    // --help ends here, and the empty text makes help_text leave out the "(default: ...)" part.
    default:
      return "";
  }
}

bool parse_listen(std::string_view text, ServerOptions& options) {
  // The last colon separates the port, so the colons within an IPv6 host stay with the host:
  // "[::]:80" gives host "::" and port 80.
  std::size_t colon = text.rfind(':');
  // Refusing a colon at the start also ensures that host has a first character to look at below.
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string_view host = text.substr(0, colon);
  if (host.front() == '[') {
    // Three characters are the least that hold something between the brackets, so "[]" is refused.
    if (host.size() < 3 || host.back() != ']') return false;
    host = host.substr(1, host.size() - 2);
  }
  std::string_view port = text.substr(colon + 1);
  unsigned value = 0;
  auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  // The end check refuses trailing characters, as in "80x", and an unsigned from_chars takes no
  // minus sign. The range must be checked before the cast to 16 bits, which would turn 70000 into
  // 4464. The options are written only once all of this has passed.
  if (port.empty() || error != std::errc{} || end != port.data() + port.size() || value > 65535) return false;
  options.listen_host = std::string(host);
  options.listen_port = static_cast<std::uint16_t>(value);
  return true;
}

// Accepts plain decimal digits that fill the whole text: "5x", "+5" and " 5" fail, and so does a
// number too large for int. The number is stored before its range is checked, so after a failure
// it may hold a refused value.
bool parse_number(std::string_view text, const OptionRecord& record, int& number) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return !text.empty() && error == std::errc{} && end == text.data() + text.size() && number >= record.least &&
         number <= record.most;
}

const OptionRecord* find_option(std::string_view name) {
  for (const OptionRecord& record : option_table)
    if (record.name == name) return &record;
  return nullptr;
}

// Sets one option; an error text when its value is not acceptable.
std::string apply(const OptionRecord& record, const std::string& value, ServerOptions& options) {
  if (int* number = number_of(options, record.id)) {
    // This writes straight into the options, even when the range check then fails;
    // parse_command_line returns no options after an error, so such a value goes no further.
    if (!parse_number(value, record, *number))
      return std::string(record.name) + " takes a whole number from " + std::to_string(record.least) + " to " +
             std::to_string(record.most);
    return {};
  }
  // Numeric options have already returned, so this catches an empty text value, as from "--data=".
  // A switch comes with an empty value too, and its empty record.value lets it pass.
  if (value.empty() && !record.value.empty()) return std::string(record.name) + " needs a value";
  switch (record.id) {
    case OptionId::listen:
      if (!parse_listen(value, options)) return "--listen takes ADDR:PORT, such as 127.0.0.1:8080";
      break;
    case OptionId::data:
      options.data_folder = value;
      break;
    case OptionId::grolt:
      options.grolt_program = value;
      break;
    case OptionId::web:
      options.web_folder = value;
      break;
    case OptionId::origin:
      if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0)
        return "--origin takes a URL such as https://grolt.example.org";
      // Trailing slashes are dropped, so an origin given with or without them is stored the same.
      options.origin = value;
      while (!options.origin.empty() && options.origin.back() == '/') options.origin.pop_back();
      break;
    case OptionId::behind_tls:
      options.behind_tls = true;
      break;
    case OptionId::forwarded_for:
      options.forwarded_for = true;
      break;
    case OptionId::file_key_file:
      options.file_key_file = value;
      break;
    default:
      break;
  }
  return {};
}

}  // namespace

// XDG_STATE_HOME counts only when it is an absolute path; unset, empty or relative, it gives way
// to HOME. Without HOME the folder is relative to the working directory. The help's text for
// --data repeats this rule in words.
std::filesystem::path default_data_folder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::filesystem::path(state) / "grolt/server";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr ? home : ".") / ".local/state/grolt/server";
}

// The result holds the options, the help flag or an error text. Arguments are applied in order, so
// a repeated option keeps its last value.
ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments) {
  ServerOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::string value;
    bool value_given = false;
    // Only the first "=" splits, so a value may contain more of them: "--data=a=b" gives the value
    // "a=b".
    if (std::size_t equals = name.find('='); equals != std::string::npos && name.rfind("--", 0) == 0) {
      value = name.substr(equals + 1);
      name.resize(equals);
      value_given = true;
    }
    const OptionRecord* record = find_option(name);
    if (record == nullptr) return {std::nullopt, false, "unknown option " + arguments[i]};
    // Help wins at once: later arguments are not looked at, but an error in an earlier one has
    // already been returned. Coming before the value checks, it also answers "--help=x".
    if (record->id == OptionId::help) return {std::nullopt, true, {}};
    if (record->value.empty()) {
      if (value_given) return {std::nullopt, false, name + " takes no value"};
    } else if (!value_given) {
      if (i + 1 == arguments.size()) return {std::nullopt, false, name + " needs a value"};
      // The next argument is taken as it is, even when it begins with dashes: "--data --web" names
      // a folder "--web". Advancing i keeps it from being read as an option as well.
      value = arguments[++i];
    }
    if (std::string error = apply(*record, value, options); !error.empty()) return {std::nullopt, false, error};
  }
  return {options, false, {}};
}

// Each record gives two lines: its name with the value's placeholder, then its description,
// indented, with the default when there is one.
std::string help_text() {
  std::string text =
      "Usage: grolt-server [OPTION]...\n"
      "The host of online Grolt games: players sign up and play in a browser.\n\n";
  for (const OptionRecord& record : option_table) {
    std::string left = "  " + std::string(record.name);
    if (!record.value.empty()) left += " " + std::string(record.value);
    text += left + "\n      " + std::string(record.help);
    std::string fallback = default_text(record.id);
    if (!fallback.empty()) text += " (default: " + fallback + ")";
    text += "\n";
  }
  return text;
}

}  // namespace grolt_server
