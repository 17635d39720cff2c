// The words of the play WebSocket: what a page may send, and what the host
// sends back.
#include "play_protocol.h"

#include <gtest/gtest.h>

namespace grolt_server {
namespace {

// Feeds single messages to parse_page_message and checks either the parsed kind and values or the
// exact reason for the refusal, then checks the words built by state_message and watchers_message.
// The accepted and refused tables meet at the limits, so a limit moved by one fails on one side or
// the other.
struct SizeCase {
  std::string text;
  int columns, lines;
};

TEST(play_protocol, size_takes_two_decimal_numbers) {
  // Four digits are the most a number may have: 9999 passes here and 10000 is refused below.
  // Leading zeros count as digits but stay decimal, so "0012" gives 12.
  for (const SizeCase& sized : std::vector<SizeCase>{
           {"size 80 24", 80, 24}, {"size 70 22", 70, 22}, {"size 0 0", 0, 0}, {"size 9999 0012", 9999, 12}}) {
    ParsedPageMessage parsed = parse_page_message(sized.text);
    ASSERT_TRUE(parsed.ok) << sized.text << ": " << parsed.fault;
    EXPECT_EQ(parsed.message.kind, PageMessage::Kind::size);
    EXPECT_EQ(parsed.message.columns, sized.columns) << sized.text;
    EXPECT_EQ(parsed.message.lines, sized.lines) << sized.text;
  }
}

TEST(play_protocol, key_takes_any_text_as_it_is) {
  // Only the first "key " is taken off, so "key key size 80 24" yields the keys "key size 80 24".
  // The last entry needs its length of 4, or the string would end at the null byte.
  for (const std::string& keys : {std::string("l"), std::string("\x1b[A"), std::string("\r"), std::string(" "),
                                  std::string("key size 80 24"), std::string("\xc3\xa9\x00x", 4)}) {
    std::string text = "key " + keys;  // the keys are a part of the text
    ParsedPageMessage parsed = parse_page_message(text);
    ASSERT_TRUE(parsed.ok) << parsed.fault;
    EXPECT_EQ(parsed.message.kind, PageMessage::Kind::key);
    EXPECT_EQ(parsed.message.keys, keys);
  }
  // The prefix takes 4 bytes, so this message is exactly max_page_message_bytes long; the refused
  // table has one byte more.
  std::string longest = "key " + std::string(max_page_message_bytes - 4, 'l');
  EXPECT_TRUE(parse_page_message(longest).ok);
}

struct RefusedCase {
  std::string text;
  std::string fault;
};

TEST(play_protocol, anything_else_is_refused_with_its_reason) {
  // The reason depends on how far the text gets: "size" without its space is no message at all,
  // "size 80" lacks a second number, and "size 80 " has one that is empty.
  const std::vector<RefusedCase> cases = {
      {"", "not a message of the play protocol"},
      {"hello", "not a message of the play protocol"},
      {"Size 80 24", "not a message of the play protocol"},
      {"size", "not a message of the play protocol"},
      {"key", "not a message of the play protocol"},
      {"key ", "key without text"},
      {"size 80", "size needs columns and rows"},
      {"size 80 24 ", "size takes two decimal numbers"},
      {"size  80 24", "size takes two decimal numbers"},
      {"size 80  24", "size takes two decimal numbers"},
      {"size -80 24", "size takes two decimal numbers"},
      {"size +80 24", "size takes two decimal numbers"},
      {"size 80 2x", "size takes two decimal numbers"},
      {"size 10000 24", "size takes two decimal numbers"},
      {"size 99999999999999999999 24", "size takes two decimal numbers"},
      {"size 80 ", "size takes two decimal numbers"},
      {"key " + std::string(max_page_message_bytes - 3, 'l'), "message too long"},
  };
  for (const RefusedCase& refused : cases) {
    ParsedPageMessage parsed = parse_page_message(refused.text);
    EXPECT_FALSE(parsed.ok) << refused.text;
    EXPECT_EQ(parsed.fault, refused.fault) << refused.text;
  }
}

TEST(play_protocol, the_host_sends_states_and_watchers_as_words) {
  // An empty detail adds no trailing space after the state.
  EXPECT_EQ(state_message("playing", ""), "state playing");
  EXPECT_EQ(state_message("taken", "from 127.0.0.1"), "state taken from 127.0.0.1");
  EXPECT_EQ(state_message("error", "the game could not start"), "state error the game could not start");
  EXPECT_EQ(watchers_message(0), "watchers 0");
  EXPECT_EQ(watchers_message(12), "watchers 12");
}

}  // namespace
}  // namespace grolt_server
