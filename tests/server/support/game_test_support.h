// What the tests of the host's games share: a data folder of their own, the
// io_context run until an event, and a page that keeps what it was sent.
#pragma once

#include "game_hub.h"
#include "game_launch.h"
#include "game_process.h"
#include "screen_copy.h"
#include "run_until.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

namespace grolt_server::testing {


class TemporaryFolder {
 public:
  TemporaryFolder() {
    static int made = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("grolt-games-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};


inline GameSettings settings_in(const std::filesystem::path& folder) {
  GameSettings settings;
  settings.grolt_program = GROLT_BINARY;
  settings.data_folder = folder;
  return settings;
}

// A shell script used as the game, for what the real game does not show.
inline std::filesystem::path write_script(const std::filesystem::path& folder, const std::string& body) {
  std::filesystem::path script = folder / "fake-grolt";
  std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  return script;
}

// The real game from a given dungeon number, and so the same every time.
inline std::filesystem::path seeded_game_script(const std::filesystem::path& folder) {
  return write_script(folder, std::string("SEED=4242 exec ") + GROLT_BINARY + " \"$@\"");
}

// A page: what it is sent is drawn on its own terminal copy, as a browser's
// terminal would draw it.
class RecordingViewer : public Viewer {
 public:
  explicit RecordingViewer(int columns = 80, int lines = 24) : page(columns, lines) {}

  void output(std::string_view bytes) override {
    if (received.empty()) first_output = std::string(bytes);
    received += bytes;
    page.feed(bytes);
  }
  void state(std::string_view word, std::string_view text) override {
    states.emplace_back(word, text);
    if (on_state) on_state(word);
  }
  bool got_state(std::string_view word) const {
    for (const auto& [got, text] : states) {
      if (got == word) return true;
    }
    return false;
  }

  ScreenCopy page;
  std::string first_output, received;
  std::vector<std::pair<std::string, std::string>> states;
  std::function<void(std::string_view word)> on_state;
};

inline std::string describe(const CellColour& colour) {
  switch (colour.kind) {
    case CellColour::Kind::standard:
      return "standard";
    case CellColour::Kind::indexed:
      return "index " + std::to_string(colour.index);
    case CellColour::Kind::rgb:
      return "rgb " + std::to_string(colour.red) + "/" + std::to_string(colour.green) + "/" +
             std::to_string(colour.blue);
  }
  return "";
}

inline std::string describe(const CellLook& look) {
  return "'" + look.text + "' width " + std::to_string(look.width) + (look.bold ? " bold" : "") +
         (look.italic ? " italic" : "") + (look.blink ? " blink" : "") + (look.reverse ? " reverse" : "") +
         (look.strike ? " strike" : "") + " underline " + std::to_string(look.underline) + " font " +
         std::to_string(look.font) + " on " + describe(look.foreground) + " / " + describe(look.background);
}

// Every cell, the cursor, the key modes and the pen of two copies agree.
inline void expect_same_screen(const ScreenCopy& expected, const ScreenCopy& actual) {
  ASSERT_EQ(expected.columns(), actual.columns());
  ASSERT_EQ(expected.lines(), actual.lines());
  for (int row = 0; row < expected.lines(); ++row) {
    for (int column = 0; column < expected.columns(); ++column) {
      CellLook want = expected.cell(row, column), got = actual.cell(row, column);
      EXPECT_TRUE(want == got) << "row " << row << " column " << column << ": " << describe(want)
                               << " became " << describe(got);
    }
  }
  EXPECT_TRUE(expected.cursor() == actual.cursor())
      << "cursor " << expected.cursor().row << "," << expected.cursor().column << " became "
      << actual.cursor().row << "," << actual.cursor().column;
  EXPECT_TRUE(expected.modes() == actual.modes());
  EXPECT_TRUE(expected.pen() == actual.pen()) << describe(expected.pen()) << " became " << describe(actual.pen());
}

// A program run under a pseudo-terminal, its output drawn on a copy.
struct ProcessRun {
  ProcessRun(boost::asio::io_context& io, const LaunchPlan& plan) : screen(plan.columns, plan.lines) {
    GameProcess::Handlers handlers;
    handlers.output = [this](std::string_view bytes) {
      output += bytes;
      screen.feed(bytes);
    };
    handlers.exited = [this](int status) {
      exited = true;
      exit_status = status;
    };
    process = GameProcess::start(io, plan, std::move(handlers));
  }

  ScreenCopy screen;
  std::string output;
  bool exited = false;
  int exit_status = -1;
  std::shared_ptr<GameProcess> process;
};

// The real game in a folder of its own, from a given dungeon number and so
// the same every time, with no recording or record.
inline LaunchPlan seeded_game_plan(const std::filesystem::path& folder, int columns = 80, int lines = 24) {
  LaunchPlan plan;
  plan.program = GROLT_BINARY;
  plan.environment = {"TERM=xterm-256color", "LANG=C.UTF-8",   "PATH=/usr/bin:/bin",
                      "HOME=" + folder.string(), "LOGNAME=tester", "GROLT_RECORD=-",
                      "GROLT_DUMP_DIR=-",  "GROLT_SCORE_DIR=" + folder.string(), "SEED=4242"};
  plan.working_folder = folder;
  plan.columns = columns;
  plan.lines = lines;
  return plan;
}

inline bool shows_status_line(const ScreenCopy& screen) {
  return screen.row_text(screen.lines() - 1).starts_with("Level: 1");
}

// A game hub of the test's own on a folder of its own, made when first used,
// that keeps the hub's events ("Ede started") for the test to read.
class HubTest : public ::testing::Test {
 protected:
  HubTest() : settings(settings_in(folder.path())) {}

  GameHub& hub() {
    if (!hub_) {
      hub_.emplace(io, settings);
      hub_->on_game_event = [this](const std::string& name, std::string_view how) {
        events.push_back(name + " " + std::string(how));
      };
    }
    return *hub_;
  }

  bool saw(const std::string& event) const {
    return std::find(events.begin(), events.end(), event) != events.end();
  }

  std::shared_ptr<RecordingViewer> attach(const std::string& name, std::string_view where = "here") {
    auto page = std::make_shared<RecordingViewer>(80, 24);
    hub().attach_player(name, page, 80, 24, where);
    return page;
  }

  TemporaryFolder folder;
  GameSettings settings;
  boost::asio::io_context io;
  std::optional<GameHub> hub_;
  std::vector<std::string> events;
};

}  // namespace grolt_server::testing
