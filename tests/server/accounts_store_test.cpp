// What the host keeps in its database: accounts, sessions (only their
// tokens' hashes), the attempts the limits count, and the games.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "accounts.h"
#include "attempt_limits.h"
#include "database.h"
#include "games_table.h"
#include "password_hashing.h"
#include "sessions.h"
#include "support/host_under_test.h"

namespace grolt_server {
namespace {

using testing::ScratchFolder;

// Calls the host's stores directly, with no host running, on one database file that they share.
// Time comes from a clock that reads now_, so a test reaches an expiry or the end of a window by
// adding seconds instead of waiting. Where it matters what is really stored, a test reads the raw
// bytes of the file rather than asking the store that wrote them.
class accounts_store : public ::testing::Test {
 protected:
  void SetUp() override { start_sodium(); }
  std::string database_bytes() const {
    std::ifstream in(scratch_.path() / "grolt.db", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  ScratchFolder scratch_;
  std::int64_t now_ = 1'800'000'000;
  // The lambda reads now_ at each call, so a change made by a test reaches the stores already
  // built with this clock.
  UnixClock clock_ = [this] { return now_; };
  // Members are built in the order they are declared: the folder and the clock must come before
  // the database and the stores that take them.
  Database db_{scratch_.path() / "grolt.db"};
  Accounts accounts_{db_, clock_};
  Sessions sessions_{db_, clock_, std::chrono::hours(24 * 30)};
};

TEST_F(accounts_store, an_account_name_is_unique_whatever_its_case_and_kept_as_signed_up) {
  std::optional<Account> made = accounts_.create("Ede", "hash");
  ASSERT_TRUE(made.has_value());
  EXPECT_FALSE(accounts_.create("eDE", "other").has_value());
  std::optional<StoredAccount> found = accounts_.find("EDE");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->account.name, "Ede");
  EXPECT_EQ(found->account.id, made->id);
  // The text comes back as it was given, so hashing the password is the caller's task and not the
  // store's.
  EXPECT_EQ(found->password_hash, "hash");
  accounts_.set_password_hash(made->id, "new hash");
  EXPECT_EQ(accounts_.find("ede")->password_hash, "new hash");
  EXPECT_FALSE(accounts_.find("Bo").has_value());
}

TEST_F(accounts_store, a_password_is_kept_as_an_argon2id_hash_that_only_it_matches) {
  std::optional<std::string> hash = hash_password("correct horse");
  ASSERT_TRUE(hash.has_value());
  // The prefix names the algorithm. The salt is part of the same text, which is why
  // password_matches needs nothing else to check a password.
  EXPECT_EQ(hash->rfind("$argon2id$", 0), 0u) << *hash;
  EXPECT_EQ(hash->find("correct horse"), std::string::npos);
  EXPECT_TRUE(password_matches(*hash, "correct horse"));
  EXPECT_FALSE(password_matches(*hash, "correct horsE"));
  EXPECT_FALSE(password_matches(*hash, ""));
  EXPECT_NE(*hash_password("correct horse"), *hash);  // salted
}

TEST_F(accounts_store, a_session_token_is_256_random_bits_and_only_its_hash_is_stored) {
  Account ede = *accounts_.create("Ede", "hash");
  std::string token = sessions_.open(ede.id);
  // Each base64url character carries 6 bits, so 256 bits need 42.67 characters, rounded up to 43.
  EXPECT_EQ(token.size(), 43u);
  EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  EXPECT_NE(sessions_.open(ede.id), token);
  std::optional<Account> found = sessions_.find(token);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->name, "Ede");
  EXPECT_EQ(database_bytes().find(token), std::string::npos);
  // The hash must be found in the file; otherwise the missing token could simply mean that nothing
  // had been written yet.
  EXPECT_NE(database_bytes().find(token_hash(token)), std::string::npos);
}

TEST_F(accounts_store, text_that_is_no_open_session_finds_nobody) {
  Account ede = *accounts_.create("Ede", "hash");
  std::string token = sessions_.open(ede.id);
  std::string changed = token;
  // The first character is changed, not the last: 43 characters hold 258 bits, so the last has two
  // bits to spare and is a poorer place to alter the token. The choice between A and B makes sure
  // that the text really differs.
  changed[0] = changed[0] == 'A' ? 'B' : 'A';
  for (const std::string& other :
       {std::string(), changed, token.substr(1), token + "A", std::string(43, '*'), std::string(43, 'A')})
    EXPECT_FALSE(sessions_.find(other).has_value()) << other;
  EXPECT_TRUE(token_hash("not a token").empty());
}

TEST_F(accounts_store, a_session_expires_and_is_forgotten) {
  Account ede = *accounts_.create("Ede", "hash");
  std::string token = sessions_.open(ede.id);
  // Thirty days are 2,592,000 seconds. One second before that the session still stands, and at
  // exactly that age it is over.
  now_ += 30 * 24 * 3600 - 1;
  EXPECT_TRUE(sessions_.find(token).has_value());
  now_ += 1;
  EXPECT_FALSE(sessions_.find(token).has_value());
  // An expired session is already refused before this call, which clears the stored row. The raw
  // bytes are searched so that a hash left in freed space would show up too.
  sessions_.forget_expired();
  EXPECT_EQ(database_bytes().find(token_hash(token)), std::string::npos);
}

TEST_F(accounts_store, closing_a_session_ends_it_and_closing_the_others_keeps_one) {
  Account ede = *accounts_.create("Ede", "hash");
  Account bo = *accounts_.create("Bo", "hash");
  std::string first = sessions_.open(ede.id);
  std::string second = sessions_.open(ede.id);
  std::string third = sessions_.open(ede.id);
  std::string bos = sessions_.open(bo.id);
  sessions_.close(first);
  EXPECT_FALSE(sessions_.find(first).has_value());
  EXPECT_TRUE(sessions_.find(second).has_value());
  // Only Ede's sessions are closed, apart from the one passed in; Bo's stays open.
  sessions_.close_others(ede.id, third);
  EXPECT_FALSE(sessions_.find(second).has_value());
  EXPECT_TRUE(sessions_.find(third).has_value());
  EXPECT_TRUE(sessions_.find(bos).has_value());
}

TEST_F(accounts_store, an_attempt_limit_counts_within_its_window_per_kind_and_key) {
  AttemptLimits limits(db_, clock_);
  AttemptLimit three{3, std::chrono::seconds(60)};
  for (int i = 0; i < 3; ++i) {
    // Asking does not use up an attempt; only count records one. The third is therefore allowed
    // with two on record, and the fourth question is refused.
    EXPECT_TRUE(limits.allows("sign-in", "1.2.3.4", three)) << i;
    limits.count("sign-in", "1.2.3.4");
  }
  EXPECT_FALSE(limits.allows("sign-in", "1.2.3.4", three));
  EXPECT_TRUE(limits.allows("sign-in", "1.2.3.5", three));
  EXPECT_TRUE(limits.allows("sign-up", "1.2.3.4", three));
  // The attempts are now exactly 60 seconds old, which already puts them outside the window.
  now_ += 60;
  EXPECT_TRUE(limits.allows("sign-in", "1.2.3.4", three));
  limits.forget_older_than(std::chrono::seconds(0));
  // One attempt an hour would be refused if the three from a minute ago were still stored, so this
  // shows that they are gone.
  EXPECT_TRUE(limits.allows("sign-in", "1.2.3.4", {1, std::chrono::seconds(3600)}));
}

// Keeps the order in which the table returns the games; the expectations rely on the oldest coming
// first.
std::vector<std::string> hows(GamesTable& games, const std::string& player) {
  std::vector<std::string> found;
  for (const GameRow& row : games.games_of(player)) found.push_back(row.how);
  return found;
}

TEST_F(accounts_store, the_games_table_follows_what_the_hub_tells) {
  GamesTable games(db_, clock_);
  games.record("Ede", "started");
  EXPECT_EQ(hows(games, "Ede"), std::vector<std::string>{"running"});
  // Saving closes the first game's row, and restoring opens a new one, which then ends. With the
  // killed game that makes three rows out of six reports.
  games.record("Ede", "saved");
  games.record("Ede", "restored");
  games.record("Ede", "ended");
  games.record("Ede", "started");
  games.record("Ede", "killed");
  games.record("Bo", "started");
  EXPECT_EQ(hows(games, "Ede"), (std::vector<std::string>{"saved", "ended", "killed"}));
  EXPECT_EQ(hows(games, "Bo"), std::vector<std::string>{"running"});
  // A game the hub never reported as over is not left running by the next.
  games.record("Bo", "started");
  EXPECT_EQ(hows(games, "Bo"), (std::vector<std::string>{"ended", "running"}));
}

TEST_F(accounts_store, at_start_up_no_game_stays_marked_running) {
  std::filesystem::path players = scratch_.path() / "players";
  std::filesystem::create_directories(players / "Ede");
  std::filesystem::create_directories(players / "Bo");
  // The save file decides the outcome: Ede's game is marked as saved, and Bo's, with none, as
  // ended.
  std::ofstream(players / "Ede/grolt52.sav") << "a save";
  GamesTable games(db_, clock_);
  games.record("Ede", "started");
  games.record("Bo", "started");
  games.recover(players, std::chrono::seconds(0));
  EXPECT_EQ(hows(games, "Ede"), std::vector<std::string>{"saved"});
  EXPECT_EQ(hows(games, "Bo"), std::vector<std::string>{"ended"});
}

TEST_F(accounts_store, at_start_up_an_old_game_still_saving_is_waited_for) {
  std::filesystem::path players = scratch_.path() / "players";
  std::filesystem::create_directories(players / "Ede");
  // The test takes the lock itself to stand for a game that is still running. A flock belongs to
  // the open file, so it also holds off another open of the same file in this process.
  int lock = ::open((players / "Ede/.running").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  GamesTable games(db_, clock_);
  games.record("Ede", "started");
  // The old game writes its save and lets go of the lock as it exits.
  std::thread old_game([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::ofstream(players / "Ede/grolt52.sav") << "a save";
    ::close(lock);
  });
  // The save appears only after 200 milliseconds, just before the lock is released. Looking for it
  // without waiting would mark the game as ended; 20 seconds leaves ample room.
  games.recover(players, std::chrono::seconds(20));
  old_game.join();
  EXPECT_EQ(hows(games, "Ede"), std::vector<std::string>{"saved"});
}

}  // namespace
}  // namespace grolt_server
