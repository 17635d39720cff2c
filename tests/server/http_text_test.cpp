// The pure pieces of HTTP text: forms, cookies, paths, escaping, and the
// names the static folder serves.
#include "http_text.h"

#include <gtest/gtest.h>

#include "static_files.h"

namespace grolt_server {
namespace {

using Fields = std::map<std::string, std::string>;

// Calls the text functions directly, with no host or socket, and compares what they return for
// good, odd and bad input. Forms and static paths report a refusal as an empty optional, while a
// cookie that is not found gives an empty string. The cases sit mostly at the edges, where a
// looser parser would accept too much.
TEST(http_text, a_form_body_is_decoded_field_by_field) {
  // "+" becomes a space, %26 "&", %3D "=" and %00 a zero byte. The length 7 is given because a
  // plain literal would end at that zero.
  EXPECT_EQ(decode_form("name=Ede&password=a+b%26c%3D%00"),
            (Fields{{"name", "Ede"}, {"password", std::string("a b&c=\0", 7)}}));
  EXPECT_EQ(decode_form(""), Fields{});
  EXPECT_EQ(decode_form("name="), (Fields{{"name", ""}}));
  // A part without "=" is a field with an empty value, and the empty part between the two "&" is
  // skipped.
  EXPECT_EQ(decode_form("name&&password=x"), (Fields{{"name", ""}, {"password", "x"}}));
  EXPECT_EQ(decode_form("n%61me=%C3%A9"), (Fields{{"name", "\xc3\xa9"}}));
}

TEST(http_text, a_malformed_form_is_refused_whole) {
  // Escapes cut short, digits that are not hexadecimal, a bad escape in a name, and a name given
  // twice.
  for (const char* body : {"name=%", "name=%4", "name=%zz", "name=%4g", "%=x", "name=a&name=b"})
    EXPECT_FALSE(decode_form(body).has_value()) << body;
}

TEST(http_text, a_cookie_is_found_by_its_exact_name) {
  EXPECT_EQ(cookie_value("grolt_session=abc", "grolt_session"), "abc");
  EXPECT_EQ(cookie_value("a=1; grolt_session=abc; b=2", "grolt_session"), "abc");
  // The first cookie's name only ends in the wanted one, so the search must go on to the second.
  EXPECT_EQ(cookie_value("x_grolt_session=abc; grolt_session=def", "grolt_session"), "def");
  EXPECT_EQ(cookie_value("grolt_sessionx=abc", "grolt_session"), "");
  EXPECT_EQ(cookie_value("", "grolt_session"), "");
  EXPECT_EQ(cookie_value("grolt_session", "grolt_session"), "");
}

TEST(http_text, a_path_loses_its_query) {
  EXPECT_EQ(path_of("/play?x=1"), "/play");
  EXPECT_EQ(path_of("/play"), "/play");
  EXPECT_EQ(path_of("?"), "");
}

TEST(http_text, html_escaping_leaves_no_markup) {
  EXPECT_EQ(escape_html("<b a=\"1\" c='2'>&</b>"), "&lt;b a=&quot;1&quot; c=&#39;2&#39;&gt;&amp;&lt;/b&gt;");
  EXPECT_EQ(escape_html("Ede"), "Ede");
}

TEST(http_text, the_static_folder_serves_only_plain_lower_case_names) {
  for (const char* name : {"style.css", "play.js", "a", "0-x_y.z"}) EXPECT_TRUE(is_static_name(name)) << name;
  for (const char* name : {"", ".hidden", "..", "../x", "a/b", "Style.css", "-x", "_x", "a b", "a\\b", "a%2fb"})
    EXPECT_FALSE(is_static_name(name)) << name;
  std::filesystem::path web = "/web";
  EXPECT_EQ(static_file_path(web, "/static/style.css"), std::filesystem::path("/web/static/style.css"));
  EXPECT_EQ(static_file_path(web, "/vendor/xterm.js"),
            std::filesystem::path("/web/node_modules/@xterm/xterm/lib/xterm.js"));
  EXPECT_EQ(static_file_path(web, "/vendor/xterm.css"),
            std::filesystem::path("/web/node_modules/@xterm/xterm/css/xterm.css"));
  // The rest of the path after /static/ contains a slash, which the rule for names forbids.
  EXPECT_FALSE(static_file_path(web, "/static/../grolt.db").has_value());
  EXPECT_FALSE(static_file_path(web, "/vendor/other.js").has_value());
  EXPECT_FALSE(static_file_path(web, "/static").has_value());
}

}  // namespace
}  // namespace grolt_server
