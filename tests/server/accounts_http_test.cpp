// Accounts through the real host: sign up, sign in, sign out, a changed
// password, the limits on attempts, and what the host keeps on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>

#include "database.h"
#include "support/host_under_test.h"
#include "support/http_client.h"

namespace grolt_server::testing {
namespace {

// Drives a running host over HTTP and checks the status, headers and page of its replies, then the
// files, log and database it leaves in its data folder. Each test has to call start first, since
// the fixture holds no host until then and the helpers read the port and origin from it. A 303 is
// the reply to a sign-up or sign-in that worked, but also to a request for a page without a valid
// session, so its meaning depends on the request.
constexpr const char* password = "correct horse";

class accounts_http : public ::testing::Test {
 protected:
  // Tests call this themselves, not through SetUp, because some need other options. It returns
  // void because ASSERT_TRUE can only be used in such a function.
  void start(std::vector<std::string> options = {}) {
    host_ = std::make_unique<HostUnderTest>(scratch_.path() / "data", std::move(options));
    ASSERT_TRUE(host_->listening()) << host_->log();
  }
  // The call is built by hand so that a test can choose the address it comes from, which the
  // attempt limits count by. It carries the host's own origin, as a form on its pages would.
  HttpReply sign_in(const std::string& name, const std::string& secret, const std::string& from = "127.0.0.1") {
    HttpCall call;
    call.method = "POST";
    call.target = "/signin";
    call.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Origin", host_->origin()}};
    call.body = form_body({{"name", name}, {"password", secret}});
    return http_call(host_->port(), call, from);
  }
  // An empty cookie sends no Cookie header at all, which stands for a browser that has never
  // signed in.
  int get_status(const std::string& target, const std::string& cookie) {
    HttpCall call;
    call.target = target;
    if (!cookie.empty()) call.headers = {{"Cookie", cookie}};
    return http_call(host_->port(), call).status;
  }
  std::filesystem::path data() const { return scratch_.path() / "data"; }

  // Members are destroyed in reverse order, so the host goes before the folder it keeps its data
  // in.
  ScratchFolder scratch_;
  std::unique_ptr<HostUnderTest> host_;
};

// The mask drops the file type and keeps the permission bits. The struct starts zeroed, so a path
// that cannot be read gives 0, which no expectation here matches.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status.st_mode & 0777;
}

TEST_F(accounts_http, a_sign_up_opens_a_session_in_a_cookie_only_the_host_can_read) {
  start();
  HttpReply reply = post_form(host_->port(), "/signup", {{"name", "Ede"}, {"password", password}});
  EXPECT_EQ(reply.status, 303) << reply.body;
  EXPECT_EQ(reply.header("location"), "/play");
  std::string cookie = reply.header("set-cookie");
  EXPECT_EQ(cookie.rfind("grolt_session=", 0), 0u) << cookie;
  // 256 bits in base64url without padding.
  EXPECT_EQ(session_cookie(reply).size(), std::string("grolt_session=").size() + 43) << cookie;
  for (const char* attribute : {"; HttpOnly", "; SameSite=Strict", "; Path=/"})
    EXPECT_NE(cookie.find(attribute), std::string::npos) << cookie;
  // This host was started without --behind-tls; a browser may refuse to send a Secure cookie back
  // over plain HTTP.
  EXPECT_EQ(cookie.find("Secure"), std::string::npos) << cookie;
  EXPECT_EQ(get_status("/play", session_cookie(reply)), 200);
  EXPECT_EQ(get_status("/play", ""), 303);
  // This value has the length and alphabet of a real token, so it is turned away because no
  // session goes with it, not for its shape.
  EXPECT_EQ(get_status("/play", "grolt_session=" + std::string(43, 'A')), 303);
}

TEST_F(accounts_http, behind_tls_the_cookie_is_secure) {
  start({"--behind-tls"});
  // The origin passed last begins with https, as a browser would send it when TLS ends in front of
  // the host.
  HttpReply reply = post_form(host_->port(), "/signup", {{"name", "Ede"}, {"password", password}}, "",
                              "https://" + host_->host_header());
  EXPECT_EQ(reply.status, 303) << reply.body;
  EXPECT_NE(reply.header("set-cookie").find("; Secure"), std::string::npos) << reply.header("set-cookie");
}

TEST_F(accounts_http, names_and_passwords_that_break_the_rules_are_refused_with_a_reason) {
  start();
  struct Case {
    std::string name, secret, reason;
  };
  // The lengths sit one step outside the limits: 21 characters against 20 for a name, 7 against 8
  // and 257 against 256 for a password. The accented name is split into two literals because the
  // hex escape would otherwise take in the letters d and e after it.
  const std::vector<Case> cases = {
      {"", password, "Please choose a name."},
      {"Ede Bo", password, "only letters, digits"},
      {"../Ede", password, "only letters, digits"},
      {"Ed%e", password, "only letters, digits"},
      {"\xc3\x89"
       "de",
       password, "only letters, digits"},
      {std::string(21, 'a'), password, "at most 20 characters"},
      {"dosuser", password, "cannot be used"},
      {"DosUser", password, "cannot be used"},
      {"Ede", "seven77", "at least 8 characters"},
      {"Ede", std::string(257, 'p'), "at most 256 characters"},
  };
  for (const Case& refused : cases) {
    HttpReply reply = post_form(host_->port(), "/signup", {{"name", refused.name}, {"password", refused.secret}});
    EXPECT_EQ(reply.status, 400) << refused.name;
    EXPECT_NE(reply.body.find(refused.reason), std::string::npos) << refused.name << "\n" << reply.body;
    EXPECT_TRUE(reply.header("set-cookie").empty()) << refused.name;
  }
  // Two cases pair the valid name Ede with a bad password, so this shows that a refused password
  // leaves no player folder behind.
  EXPECT_FALSE(std::filesystem::exists(data() / "players/Ede"));
  // A name of exactly 20 characters and a password of exactly 256 are still accepted.
  HttpReply longest =
      post_form(host_->port(), "/signup", {{"name", std::string(20, 'a')}, {"password", std::string(256, 'p')}});
  EXPECT_EQ(longest.status, 303) << longest.body;
}

TEST_F(accounts_http, a_name_is_taken_whatever_its_case) {
  start();
  EXPECT_EQ(post_form(host_->port(), "/signup", {{"name", "Ede_2-x"}, {"password", password}}).status, 303);
  // The password differs from the first one, so the 409 can only be about the name.
  HttpReply again = post_form(host_->port(), "/signup", {{"name", "EDE_2-X"}, {"password", "another one"}});
  EXPECT_EQ(again.status, 409);
  EXPECT_NE(again.body.find("That name is taken."), std::string::npos) << again.body;
  // The account keeps the name as it was signed up, in any case it is typed.
  HttpReply in = sign_in("ede_2-X", password);
  EXPECT_EQ(in.status, 303) << in.body;
  EXPECT_TRUE(std::filesystem::is_directory(data() / "players/Ede_2-x"));
  EXPECT_FALSE(std::filesystem::exists(data() / "players/EDE_2-X"));
}

TEST_F(accounts_http, a_wrong_password_or_an_unknown_name_does_not_sign_in) {
  start();
  sign_up(host_->port(), "Ede", password);
  // A wrong password and an unknown name get the same status and the same text, so the reply does
  // not tell which names have accounts.
  for (const auto& [name, secret] : std::vector<std::pair<std::string, std::string>>{
           {"Ede", "correct horsE"}, {"Ede", ""}, {"Nobody", password}, {"", ""}}) {
    HttpReply reply = sign_in(name, secret);
    EXPECT_EQ(reply.status, 403) << name << "/" << secret;
    EXPECT_NE(reply.body.find("Wrong name or password."), std::string::npos);
    EXPECT_TRUE(reply.header("set-cookie").empty());
  }
  // Four failures from this address, two of them for Ede, stay below the limit of ten, so the
  // right password still works.
  EXPECT_EQ(sign_in("Ede", password).status, 303);
}

TEST_F(accounts_http, after_ten_attempts_in_a_minute_even_the_right_password_is_answered_429) {
  start();
  sign_up(host_->port(), "Ede", password);
  sign_up(host_->port(), "Bo", password);
  // These ten failures fill two counts at once, one for the account Ede and one for the address
  // 127.0.0.1. The checks below take them apart.
  for (int attempt = 0; attempt < 10; ++attempt) EXPECT_EQ(sign_in("Ede", "wrong password").status, 403) << attempt;
  HttpReply locked = sign_in("Ede", password);
  EXPECT_EQ(locked.status, 429);
  EXPECT_NE(locked.body.find("Too many attempts"), std::string::npos) << locked.body;
  // The account is held from other addresses too, and the address for other accounts.
  EXPECT_EQ(sign_in("Ede", password, "127.0.0.2").status, 429);
  EXPECT_EQ(sign_in("Bo", password).status, 429);
  // Neither Bo's account nor this address has reached its limit, so the sign-in goes through.
  EXPECT_EQ(sign_in("Bo", password, "127.0.0.3").status, 303);
}

TEST_F(accounts_http, a_flood_of_sign_ins_leaves_no_more_than_the_limit_in_the_database) {
  start();
  // Every attempt uses a different name, so only the count for the shared address can reach the
  // limit.
  for (int attempt = 0; attempt < 30; ++attempt)
    sign_in(std::string(2000, 'x') + std::to_string(attempt) + "/not a name", "wrong password");
  Database db(data() / "grolt.db");
  Statement count = db.prepare("SELECT count(*), max(length(key)) FROM attempts");
  ASSERT_TRUE(count.step());
  // Of 30 attempts ten rows remain: refused attempts add none, and neither do the impossible
  // names. The bound on the key's length shows that no name of 2000 characters was stored.
  EXPECT_EQ(count.number(0), 10);
  EXPECT_LE(count.number(1), 20);
}

TEST_F(accounts_http, sign_ups_from_one_address_are_limited) {
  start({"--sign-ups-per-hour", "2"});
  EXPECT_EQ(post_form(host_->port(), "/signup", {{"name", "One"}, {"password", password}}).status, 303);
  EXPECT_EQ(post_form(host_->port(), "/signup", {{"name", "Two"}, {"password", password}}).status, 303);
  HttpReply third = post_form(host_->port(), "/signup", {{"name", "Three"}, {"password", password}});
  EXPECT_EQ(third.status, 429);
  EXPECT_FALSE(std::filesystem::exists(data() / "players/Three"));
}

// The hashing of each sign-up takes a while: sign-ups sent all at once must
// not all pass the limit before the first is counted.
TEST_F(accounts_http, sign_ups_sent_at_once_from_one_address_are_limited_too) {
  start({"--sign-ups-per-hour", "2"});
  std::vector<std::future<int>> replies;
  // std::launch::async gives each request its own thread; a deferred one would run only at get,
  // one after another, and never race. The names differ, so a refusal comes from the limit and not
  // from a taken name.
  for (int sign_up = 0; sign_up < 8; ++sign_up)
    replies.push_back(std::async(std::launch::async, [this, sign_up] {
      return post_form(host_->port(), "/signup", {{"name", "Ede" + std::to_string(sign_up)}, {"password", password}})
          .status;
    }));
  int made = 0;
  for (std::future<int>& reply : replies) {
    int status = reply.get();
    EXPECT_TRUE(status == 303 || status == 429) << status;
    if (status == 303) ++made;
  }
  // Exactly two: the limit must neither let a third through nor turn away the first two.
  EXPECT_EQ(made, 2);
}

TEST_F(accounts_http, signing_out_ends_the_session) {
  start();
  std::string cookie = sign_up(host_->port(), "Ede", password);
  HttpReply out = post_form(host_->port(), "/signout", {}, cookie);
  EXPECT_EQ(out.status, 303);
  // Max-Age=0 makes the browser drop its cookie. The next check sends the old one anyway, to show
  // that the session has ended on the host as well.
  EXPECT_NE(out.header("set-cookie").find("Max-Age=0"), std::string::npos) << out.header("set-cookie");
  EXPECT_EQ(get_status("/play", cookie), 303);
}

TEST_F(accounts_http, a_changed_password_ends_the_other_sessions_and_only_the_new_one_signs_in) {
  start();
  std::string kept = sign_up(host_->port(), "Ede", password);
  std::string other = session_cookie(sign_in("Ede", password));
  // Neither this wrong current password nor the short new one in the next call may change
  // anything; the third call still succeeds with the old password.
  EXPECT_EQ(
      post_form(host_->port(), "/password", {{"password", "wrong"}, {"new_password", "a new secret"}}, kept).status,
      403);
  EXPECT_EQ(post_form(host_->port(), "/password", {{"password", password}, {"new_password", "short"}}, kept).status,
            400);
  HttpReply changed =
      post_form(host_->port(), "/password", {{"password", password}, {"new_password", "a new secret"}}, kept);
  EXPECT_EQ(changed.status, 200) << changed.body;
  EXPECT_NE(changed.body.find("Your password is changed"), std::string::npos);
  EXPECT_EQ(get_status("/play", kept), 200);
  EXPECT_EQ(get_status("/play", other), 303);
  EXPECT_EQ(sign_in("Ede", password).status, 403);
  EXPECT_EQ(sign_in("Ede", "a new secret").status, 303);
  // Without a session the reply is the redirect, although both passwords here would be refused on
  // their own.
  EXPECT_EQ(post_form(host_->port(), "/password", {{"password", "x"}, {"new_password", "y"}}, "").status, 303);
}

TEST_F(accounts_http, the_host_keeps_its_files_to_its_user_and_logs_no_secret) {
  start();
  std::string cookie = sign_up(host_->port(), "Ede", password);
  // A failed sign-in gives the log a chance to show a mistyped password, which is looked for
  // below.
  sign_in("Ede", "the wrong one");
  std::string token = cookie.substr(cookie.find('=') + 1);
  EXPECT_EQ(mode_of(data()), 0700u);
  EXPECT_EQ(mode_of(data() / "grolt.db"), 0600u);
  EXPECT_EQ(mode_of(data() / "players"), 0700u);
  EXPECT_EQ(mode_of(data() / "players/Ede"), 0700u);
  EXPECT_EQ(mode_of(data() / "scores"), 0700u);
  std::string log = host_->log();
  // Finding this entry proves that the log records requests, so the missing secrets below are not
  // just an empty log.
  EXPECT_NE(log.find("POST /signup 303"), std::string::npos) << log;
  // The two words of the password are looked for separately, because form encoding changes the
  // space between them. Both must follow the constant if it changes.
  EXPECT_EQ(log.find("correct"), std::string::npos) << log;
  EXPECT_EQ(log.find("horse"), std::string::npos) << log;
  EXPECT_EQ(log.find("the wrong one"), std::string::npos) << log;
  EXPECT_EQ(log.find(token), std::string::npos) << log;
}

}  // namespace
}  // namespace grolt_server::testing
