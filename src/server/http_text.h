// Small pure pieces of HTTP text: form bodies, cookies, paths, and HTML
// escaping for everything a page shows.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace grolt_server {

// An application/x-www-form-urlencoded body; nothing for a malformed one (a
// bad escape, a field twice).
std::optional<std::map<std::string, std::string>> decode_form(std::string_view body);

// The value of one cookie in a Cookie header ("" when it is not there).
std::string_view cookie_value(std::string_view header, std::string_view name);

// The path of a request target, without its query.
std::string_view path_of(std::string_view target);

std::string escape_html(std::string_view text);

// Lower case ASCII, for host names and origins.
std::string lower_ascii(std::string_view text);

}  // namespace grolt_server
