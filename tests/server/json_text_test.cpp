// The JSON writer: strings escaped so that any text from a game makes valid
// JSON (and valid UTF-8) that is also safe inside a page, and commas put in
// where they belong.
#include <gtest/gtest.h>

#include "json_text.h"

namespace grolt_server {
namespace {

using namespace std::string_literals;

// Pairs a text with the exact JSON expected for it, quotes included. Two tables of such pairs
// check the escaping function alone, and the later tests drive the writer through chained calls
// and compare its whole text.
struct StringCase {
  std::string text;
  std::string json;
};

TEST(json_text, strings_are_escaped_for_json_and_for_pages) {
  // The "s" suffix keeps the bytes behind the zero, where a plain literal would end. U+2028 and
  // U+2029 are escaped because older JavaScript takes them for line ends inside a string.
  const StringCase cases[] = {
      {"Ede", "\"Ede\""},
      {"", "\"\""},
      {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
      {"line\nnext\ttab", "\"line\\nnext\\ttab\""},
      {"nul\0bell\a esc\x1b del\x7f"s, "\"nul\\u0000bell\\u0007 esc\\u001b del\\u007f\""},
      {"</script><b>&amp;", "\"\\u003c/script\\u003e\\u003cb\\u003e\\u0026amp;\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb2", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb2\""},
      {"\xe2\x80\xa8\xe2\x80\xa9", "\"\\u2028\\u2029\""},
  };
  for (const StringCase& one : cases) EXPECT_EQ(json_string(one.text), one.json) << one.text;
}

TEST(json_text, bytes_that_are_not_utf8_become_the_replacement_character) {
  // The replacement is made byte by byte: the four bytes f4 90 80 80 give four of them. "a\xff"
  // and "b" are separate literals because the hexadecimal escape would otherwise swallow the b.
  const StringCase cases[] = {
      {"a\xff" "b", "\"a\\ufffdb\""},
      {"\xc3", "\"\\ufffd\""},                         // cut short
      {"\xc0\xaf", "\"\\ufffd\\ufffd\""},              // overlong '/'
      {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},  // a surrogate
      {"\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},  // above U+10FFFF
      {"\x80x", "\"\\ufffdx\""},
  };
  for (const StringCase& one : cases) EXPECT_EQ(json_string(one.text), one.json) << one.json;
}

TEST(json_text, the_writer_puts_commas_between_members_and_items_only) {
  JsonWriter json;
  json.begin_object().key("scores").begin_array();
  json.begin_object().key("rank").value(1).key("name").value("Ede").key("won").value(false).key("link").null().end_object();
  json.begin_object().key("rank").value(std::int64_t{-2}).end_object();
  // A comma must follow the closed array and the closed empty one, but none may come before a
  // closing bracket.
  json.end_array().key("empty").begin_array().end_array().key("none").begin_object().end_object().end_object();
  EXPECT_EQ(json.text(),
            "{\"scores\":[{\"rank\":1,\"name\":\"Ede\",\"won\":false,\"link\":null},{\"rank\":-2}],"
            "\"empty\":[],\"none\":{}}");
}

// A quote or a "<" in a key would break the JSON or the page just as one in a value would.
TEST(json_text, a_key_is_escaped_as_a_string_is) {
  JsonWriter json;
  json.begin_object().key("a\"<b>").value(true).end_object();
  EXPECT_EQ(json.text(), "{\"a\\\"\\u003cb\\u003e\":true}");
}

}  // namespace
}  // namespace grolt_server
