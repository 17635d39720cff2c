// The game's hosted mode as a player of the host meets it: no shell, no
// suspend, no wizard mode, and no typed file name outside the player's own
// folder, on the save dialogue or the options screen.
#include <gtest/gtest.h>

#include "support/host_under_test.h"
#include "support/http_client.h"
#include "support/play_client.h"

namespace grolt_server::testing {
namespace {

constexpr const char* password = "correct horse";
// The message line starts its texts with a capital letter.
constexpr const char* outside_refusal = "nly a file directly in your own folder can be used here";

class hosted_mode : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<HostUnderTest>(data());
    ASSERT_TRUE(host_->listening()) << host_->log();
    page_ = std::make_unique<PlayClient>(host_->port(), sign_up(host_->port(), "Ede", password), host_->origin());
    page_->send_size(80, 24);
    ASSERT_TRUE(page_->wait_until([&] { return in_play(); })) << screen_of(*page_);
  }
  std::filesystem::path data() const { return scratch_.path() / "data"; }
  std::filesystem::path folder() const { return data() / "players/Ede"; }
  bool in_play() const { return page_->screen_shows("Level: 1") && page_->screen_shows("@"); }
  // The game still takes keys: its pack shows, and goes away.
  void expect_the_game_goes_on() {
    page_->send_keys("i");
    EXPECT_TRUE(page_->wait_for_screen("--Press space to continue--")) << screen_of(*page_);
    page_->send_keys(" ");
    EXPECT_TRUE(page_->wait_until([&] { return !page_->screen_shows("--Press space") && in_play(); }))
        << screen_of(*page_);
  }
  // Nothing was made beside the player's folder or the host's own files.
  void expect_nothing_made_outside() {
    for (const auto& entry : std::filesystem::directory_iterator(data()))
      EXPECT_TRUE(entry.path().filename() == "players" || entry.path().filename() == "scores" ||
                  entry.path().filename().string().rfind("grolt.db", 0) == 0 || entry.path().filename() == "host.lock")
          << entry.path();
    for (const auto& entry : std::filesystem::directory_iterator(data() / "players"))
      EXPECT_EQ(entry.path().filename(), "Ede") << entry.path();
    EXPECT_FALSE(std::filesystem::exists(scratch_.path() / "outside.sav"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/outside.sav"));
  }

  ScratchFolder scratch_;
  std::unique_ptr<HostUnderTest> host_;
  std::unique_ptr<PlayClient> page_;
};

TEST_F(hosted_mode, the_shell_key_says_there_is_no_shell) {
  page_->send_keys("!");
  EXPECT_TRUE(page_->wait_for_screen("There is no shell here")) << screen_of(*page_);
  expect_the_game_goes_on();
}

TEST_F(hosted_mode, suspend_does_not_stop_the_game) {
  page_->send_keys("\x1a");
  expect_the_game_goes_on();
}

TEST_F(hosted_mode, the_wizards_key_answers_sorry_without_asking_a_password) {
  page_->send_keys("\x10");
  EXPECT_TRUE(page_->wait_for_screen("Sorry")) << screen_of(*page_);
  EXPECT_FALSE(page_->screen_shows("assword")) << screen_of(*page_);
  expect_the_game_goes_on();
}

TEST_F(hosted_mode, the_save_dialogue_refuses_a_name_outside_the_folder_and_asks_again) {
  page_->send_keys("S");
  ASSERT_TRUE(page_->wait_for_screen("ave file (")) << screen_of(*page_);
  page_->send_keys("n");
  for (const char* outside : {"../outside.sav", "../../outside.sav", "/tmp/outside.sav", "sub/outside.sav", "."}) {
    ASSERT_TRUE(page_->wait_for_screen("ile name:")) << screen_of(*page_);
    page_->send_keys(std::string(outside) + "\r");
    ASSERT_TRUE(page_->wait_for_screen(outside_refusal)) << outside << "\n" << screen_of(*page_);
    // The refusal waits to be read before the name is asked again.
    ASSERT_TRUE(page_->wait_for_screen("--More--")) << screen_of(*page_);
    page_->send_keys(" ");
  }
  // A link in the folder that leads out of it is refused as well.
  std::filesystem::create_symlink(scratch_.path() / "outside.sav", folder() / "link.sav");
  ASSERT_TRUE(page_->wait_for_screen("ile name:")) << screen_of(*page_);
  page_->send_keys("link.sav\r");
  ASSERT_TRUE(page_->wait_for_screen("hat file is a link, which cannot be used here")) << screen_of(*page_);
  ASSERT_TRUE(page_->wait_for_screen("--More--")) << screen_of(*page_);
  page_->send_keys(" ");
  ASSERT_TRUE(page_->wait_for_screen("ile name:")) << screen_of(*page_);
  page_->send_keys("kept.sav\r");
  ASSERT_TRUE(page_->wait_for_close()) << screen_of(*page_);
  EXPECT_TRUE(std::filesystem::exists(folder() / "kept.sav"));
  expect_nothing_made_outside();
}

TEST_F(hosted_mode, the_options_screen_refuses_a_save_file_outside_the_folder) {
  for (const char* outside : {"../outside.sav", "~/../outside.sav", "/tmp/outside.sav"}) {
    page_->send_keys("o");
    ASSERT_TRUE(page_->wait_for_screen("Terse output: ")) << screen_of(*page_);
    // Past the six switches, the name and the fruit, to the save file.
    for (int option = 0; option < 8; ++option) page_->send_keys("\r");
    ASSERT_TRUE(page_->wait_for_screen("Save file: ")) << screen_of(*page_);
    page_->send_keys(std::string(outside) + "\r");
    ASSERT_TRUE(page_->wait_for_screen(outside_refusal)) << outside << "\n" << screen_of(*page_);
    // Asked again, with the file it had.
    EXPECT_TRUE(page_->screen_shows("Save file: ~/grolt52.sav")) << screen_of(*page_);
    page_->send_keys("\x1b");
    ASSERT_TRUE(page_->wait_for_screen("--Press space to continue--")) << screen_of(*page_);
    page_->send_keys(" ");
    ASSERT_TRUE(page_->wait_until([&] { return in_play(); })) << screen_of(*page_);
  }
  // The save still goes where it did: the player's own folder.
  page_->send_keys("S");
  ASSERT_TRUE(page_->wait_for_screen("ave file (")) << screen_of(*page_);
  page_->send_keys("y");
  ASSERT_TRUE(page_->wait_for_close()) << screen_of(*page_);
  EXPECT_TRUE(std::filesystem::exists(folder() / "grolt52.sav"));
  expect_nothing_made_outside();
}

}  // namespace
}  // namespace grolt_server::testing
