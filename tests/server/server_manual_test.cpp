// The host's manual page renders without a warning and lists exactly the
// options that grolt-server --help prints, in the same order, so that the
// page and the program cannot drift apart.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string output_of(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr) << command;
  if (pipe == nullptr) return {};
  std::string said;
  char buffer[512];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) said.append(buffer, got);
  EXPECT_EQ(pclose(pipe), 0) << command << "\n" << said;
  return said;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// "--listen ADDR:PORT" for each option line of --help ("  --listen ADDR:PORT").
std::vector<std::string> options_of_help() {
  std::vector<std::string> options;
  for (const std::string& line : lines_of(output_of("'" GROLT_SERVER_BINARY "' --help")))
    if (line.rfind("  --", 0) == 0) options.push_back(line.substr(2));
  return options;
}

// The tags of the OPTIONS section's tagged paragraphs, as plain text.
std::vector<std::string> options_of_manual() {
  std::ifstream in(GROLT_SERVER_MANUAL_PAGE);
  EXPECT_TRUE(in.good()) << GROLT_SERVER_MANUAL_PAGE;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::vector<std::string> tags;
  bool inside = false;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind(".SH ", 0) == 0) inside = lines[i] == ".SH OPTIONS";
    if (!inside || lines[i] != ".TP") continue;
    std::string tag = lines[i + 1];
    if (tag.rfind(".B ", 0) == 0) tag.erase(0, 3);
    for (std::size_t at; (at = tag.find("\\-")) != std::string::npos;) tag.replace(at, 2, "-");
    tags.push_back(tag);
  }
  return tags;
}

TEST(server_manual_page, renders_without_a_warning) {
  EXPECT_EQ(output_of("'" GROLT_GROFF "' -man -Tutf8 -ww -z '" GROLT_SERVER_MANUAL_PAGE "' 2>&1"), "");
}

TEST(server_manual_page, lists_every_option_of_the_help_in_its_order) {
  std::vector<std::string> help = options_of_help();
  ASSERT_FALSE(help.empty());
  EXPECT_EQ(options_of_manual(), help);
}

}  // namespace
