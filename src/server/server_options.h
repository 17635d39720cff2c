// The host's command line: every option, its default and its limits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game_launch.h"

namespace grolt_server {

struct ServerOptions {
  std::string listen_host = "127.0.0.1";
  std::uint16_t listen_port = 8080;     // 0: any free port (the host prints the one it got)
  std::filesystem::path data_folder;    // empty: the user's state folder's grolt/server/
  std::filesystem::path grolt_program;  // empty: the grolt beside grolt-server
  std::filesystem::path web_folder;     // empty: the project's web/ folder
  std::string origin;                   // empty: the scheme and the Host the page was asked with
  bool behind_tls = false;
  bool forwarded_for = false;
  std::filesystem::path file_key_file;
  int idle_minutes = 15;
  int idle_seconds = 0;
  int max_games = 100;
  int max_connections = 1000;
  int max_connections_per_address = 20;
  int sign_ins_per_minute = 10;
  int sign_ups_per_hour = 5;
  int session_days = 30;
  int request_seconds = 10;
  int keep_alive_seconds = 30;
  int socket_idle_seconds = 60;
  int max_header_bytes = 8192;
  int max_body_bytes = 16384;
  int max_page_queue_bytes = 1 << 20;
  // A game's limits; 0 leaves one as the host has it.
  int cpu_seconds = static_cast<int>(ResourceLimits{}.cpu_seconds);
  int max_file_mb = static_cast<int>(ResourceLimits{}.file_size_bytes >> 20);
  int open_files = static_cast<int>(ResourceLimits{}.open_files);
  int memory_mb = static_cast<int>(ResourceLimits{}.address_space_bytes >> 20);
  int exit_seconds = 10;
};

struct ParsedCommandLine {
  std::optional<ServerOptions> options;  // nothing: see help or error
  bool help = false;
  std::string error;
};

ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments);
std::string help_text();

// The folders the defaults stand for.
std::filesystem::path default_data_folder();

}  // namespace grolt_server
