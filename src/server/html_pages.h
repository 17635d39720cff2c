// The host's pages: plain server-made HTML in one layout. Every text that
// comes from outside is escaped here.
#pragma once

#include <string>
#include <string_view>

namespace grolt_server {

// signed_in_name: empty when nobody is signed in.
// lobby: the lobby's lists (lobby_html).
std::string front_page(std::string_view signed_in_name, std::string_view lobby = {});
std::string sign_up_page(std::string_view message, std::string_view name);
std::string sign_in_page(std::string_view message, std::string_view name);
std::string password_page(std::string_view signed_in_name, std::string_view message);
std::string play_page();
std::string watch_page(std::string_view player);
std::string message_page(std::string_view title, std::string_view text);
// The layout of every page but the play page around its main part.
std::string page_with_header(std::string_view title, std::string_view main);

}  // namespace grolt_server
