// The host's command line: every option with its default in --help, values
// within their limits, and a clear refusal of anything else.
#include "server_options.h"

#include <gtest/gtest.h>

namespace grolt_server {
namespace {

// The expectation does not stop the test, so value_or hands back default options instead of
// reading an empty optional.
ServerOptions parsed(const std::vector<std::string>& arguments) {
  ParsedCommandLine command_line = parse_command_line(arguments);
  EXPECT_TRUE(command_line.options.has_value()) << command_line.error;
  return command_line.options.value_or(ServerOptions{});
}

// Gives the error text, so that a test can compare the exact wording the user sees.
std::string refusal(const std::vector<std::string>& arguments) {
  ParsedCommandLine command_line = parse_command_line(arguments);
  EXPECT_FALSE(command_line.options.has_value());
  return command_line.error;
}

TEST(server_options, help_lists_every_option_with_its_default) {
  std::string help = help_text();
  // The second text is a fragment to look for. Some are left open, such as "(default: none", so
  // that the words after them may change without breaking the test.
  const std::vector<std::pair<std::string, std::string>> options = {
      {"--listen ADDR:PORT", "(default: 127.0.0.1:8080)"},
      {"--data DIR", "(default: $XDG_STATE_HOME/grolt/server, else ~/.local/state/grolt/server)"},
      {"--grolt PATH", "(default: the grolt beside grolt-server)"},
      {"--web DIR", "(default: the project's web/ folder)"},
      {"--origin URL", "(default: the scheme and the Host header"},
      {"--behind-tls", "(default: off)"},
      {"--forwarded-for", "(default: off)"},
      {"--file-key-file FILE", "(default: none"},
      {"--idle-minutes N", "(default: 15)"},
      {"--idle-seconds N", "(default: 0)"},
      {"--max-games N", "(default: 100)"},
      {"--max-connections N", "(default: 1000)"},
      {"--max-connections-per-address N", "(default: 20)"},
      {"--sign-ins-per-minute N", "(default: 10)"},
      {"--sign-ups-per-hour N", "(default: 5)"},
      {"--session-days N", "(default: 30)"},
      {"--request-seconds N", "(default: 10)"},
      {"--keep-alive-seconds N", "(default: 30)"},
      {"--socket-idle-seconds N", "(default: 60)"},
      {"--max-header-bytes N", "(default: 8192)"},
      {"--max-body-bytes N", "(default: 16384)"},
      {"--max-page-queue-bytes N", "(default: 1048576)"},
      {"--cpu-seconds N", "(default: 3600)"},
      {"--max-file-mb N", "(default: 64)"},
      {"--open-files N", "(default: 64)"},
      {"--memory-mb N", "(default: "},
      {"--exit-seconds N", "(default: 10)"},
      {"--help", "this text"},
  };
  for (const auto& [option, fallback] : options) {
    // The two spaces and the newline make this match the whole option line, placeholder included,
    // and not a mention inside a description.
    std::size_t at = help.find("  " + option + "\n");
    ASSERT_NE(at, std::string::npos) << option << "\n" << help;
    // The inner find gives the end of the option line and the outer one the end of the line below
    // it. The default must therefore stand on the first line under its option; on a later line it
    // would not be found.
    std::size_t end = help.find('\n', help.find('\n', at) + 1);
    EXPECT_NE(help.substr(at, end - at).find(fallback), std::string::npos) << option;
  }
  std::size_t listed = 0;
  // Counting the option lines catches the opposite gap: an option that is in the help but missing
  // from the table above. The first option needs a line before it to be counted, since the search
  // starts at a newline.
  for (std::size_t at = help.find("\n  --"); at != std::string::npos; at = help.find("\n  --", at + 1)) ++listed;
  EXPECT_EQ(listed, options.size());
  EXPECT_TRUE(parse_command_line({"--help"}).help);
}

TEST(server_options, options_take_their_values_in_either_form) {
  // Mixes "--name value" with "--name=value", and puts the valueless --behind-tls between them to
  // show that it does not swallow the next argument.
  ServerOptions options = parsed({"--listen", "0.0.0.0:9000", "--data=/srv/grolt", "--idle-minutes", "5",
                                  "--behind-tls", "--origin", "https://grolt.example.org/", "--max-games=3"});
  EXPECT_EQ(options.listen_host, "0.0.0.0");
  EXPECT_EQ(options.listen_port, 9000);
  EXPECT_EQ(options.data_folder, "/srv/grolt");
  EXPECT_EQ(options.idle_minutes, 5);
  EXPECT_TRUE(options.behind_tls);
  // The slash at the end of the given URL is dropped.
  EXPECT_EQ(options.origin, "https://grolt.example.org");
  EXPECT_EQ(options.max_games, 3);
  // The brackets only separate an IPv6 address from its port and are not kept in the host. Port 0
  // is accepted.
  EXPECT_EQ(parsed({"--listen", "[::1]:0"}).listen_host, "::1");
  EXPECT_EQ(parsed({}).listen_port, 8080);
}

TEST(server_options, a_value_out_of_its_limits_or_an_unknown_option_is_refused) {
  EXPECT_EQ(refusal({"--frobnicate"}), "unknown option --frobnicate");
  EXPECT_EQ(refusal({"--data"}), "--data needs a value");
  EXPECT_EQ(refusal({"--behind-tls=yes"}), "--behind-tls takes no value");
  // One above the upper limit, which is also the default, so this option can only be lowered.
  EXPECT_EQ(refusal({"--max-body-bytes", "16385"}), "--max-body-bytes takes a whole number from 1024 to 16384");
  EXPECT_EQ(refusal({"--idle-minutes", "0"}), "--idle-minutes takes a whole number from 1 to 1440");
  // A fraction is refused rather than cut down to 1, which would have been within the limits.
  EXPECT_EQ(refusal({"--idle-minutes", "1.5"}), "--idle-minutes takes a whole number from 1 to 1440");
  EXPECT_EQ(refusal({"--max-games", "-1"}), "--max-games takes a whole number from 1 to 100000");
  // An empty value counts as given, so the refusal names the range instead of saying that a value
  // is needed.
  EXPECT_EQ(refusal({"--max-games", ""}), "--max-games takes a whole number from 1 to 100000");
  // In order: no colon, no port, a port above 65535, no host, a bracket left open, and a port with
  // a letter after its digit. All of them get the same message.
  for (const char* listen : {"8080", "host:", "host:65536", ":80", "[::1:80", "h:8x"})
    EXPECT_EQ(refusal({"--listen", listen}), "--listen takes ADDR:PORT, such as 127.0.0.1:8080") << listen;
  // A host name without a scheme is not enough for an origin.
  EXPECT_EQ(refusal({"--origin", "grolt.example.org"}), "--origin takes a URL such as https://grolt.example.org");
}

}  // namespace
}  // namespace grolt_server
