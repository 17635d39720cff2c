/*
 * Builds complete HTML documents as strings, from the inside out. A page function puts together
 * its main part, page_with_header() adds the navigation and layout() the document around it; the
 * play and watch pages go to layout() directly and so have no navigation. The title is escaped in
 * layout(), but body text must be escaped by the function that inserts it, because finished markup
 * passes through the outer layers unchanged.
 */
#include "html_pages.h"

#include "http_text.h"

namespace grolt_server {
namespace {

// The header of every page but the play page, which holds only the game.
std::string header() {
  return "<header><a href=\"/\">Grolt</a>\n<nav><a href=\"/signup\">Sign up</a> <a href=\"/signin\">Sign in</a> "
         "<a href=\"/play\">Play</a> <a href=\"/scores\">Scores</a> <a href=\"/password\">Password</a>\n"
         "<form method=\"post\" action=\"/signout\"><button type=\"submit\">Sign out</button></form></nav>"
         "</header>\n";
}

// Callers pass the title as plain text, since escaping it beforehand would show entities such as
// &amp; in the browser's tab. The body must already be HTML.
std::string layout(std::string_view title, std::string_view body) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  page += escape_html(title);
  page += "</title>\n<link rel=\"stylesheet\" href=\"/static/style.css\">\n</head>\n<body>\n";
  page += body;
  page += "</body>\n</html>\n";
  return page;
}

// Gives an empty string for an empty message, so callers can append the result without asking
// whether there was an error.
std::string error_paragraph(std::string_view message) {
  if (message.empty()) return {};
  return "<p class=\"error\" role=\"alert\">" + escape_html(message) + "</p>\n";
}

// The form shared by signing up and signing in. The action, button and autocomplete texts go in
// unescaped, so they must stay literals of this file; only the message and the name may come from
// a request.
std::string account_form(std::string_view action, std::string_view button, std::string_view message,
                         std::string_view name, std::string_view password_autocomplete) {
  std::string form = error_paragraph(message);
  form += "<form method=\"post\" action=\"" + std::string(action) + "\">\n";
  // The name is filled in again so that a refused attempt need not retype it; the password is not.
  // The length and pattern here only guide the browser, and a request made without the form does
  // not pass through them.
  form +=
      "<p><label for=\"name\">Name</label> <input type=\"text\" id=\"name\" name=\"name\" required maxlength=\"20\" "
      "pattern=\"[A-Za-z0-9_\\-]+\" autocomplete=\"username\" value=\"" +
      escape_html(name) + "\"></p>\n";
  form +=
      "<p><label for=\"password\">Password</label> <input type=\"password\" id=\"password\" name=\"password\" "
      "required minlength=\"8\" maxlength=\"256\" autocomplete=\"" +
      std::string(password_autocomplete) + "\"></p>\n";
  form += "<p><button type=\"submit\">" + std::string(button) + "</button></p>\n</form>\n";
  return form;
}

}  // namespace

// The main part is inserted as it stands, so whatever it holds from outside must be escaped by the
// caller.
std::string page_with_header(std::string_view title, std::string_view main) {
  return layout(title, header() + "<main>\n" + std::string(main) + "</main>\n");
}

std::string front_page(std::string_view signed_in_name, std::string_view lobby) {
  std::string body =
      "<h1>Grolt</h1>\n<p class=\"hint\">A dungeon game for a text terminal, played here in your "
      "browser.</p>\n";
  if (signed_in_name.empty()) {
    body += "<p><a href=\"/signup\">Sign up</a> or <a href=\"/signin\">sign in</a> to play.</p>\n";
  } else {
    body += "<p>Signed in as " + escape_html(signed_in_name) + ".</p>\n";
    body += "<p><a href=\"/play\">Play</a> &middot; <a href=\"/password\">Change the password</a></p>\n";
  }
  // The lobby is ready-made HTML and is not escaped here; with the default empty view the page
  // simply ends after the links.
  body += lobby;
  return page_with_header("Grolt", body);
}

// The limits told in the hint repeat those in account_form() (20 characters for a name, at least 8
// for a password), so a change to one needs the other.
std::string sign_up_page(std::string_view message, std::string_view name) {
  std::string body =
      "<h1>Sign up</h1>\n<p class=\"hint\">A name has at most 20 letters, digits, '-' and '_'; a password at least "
      "8 characters.</p>\n";
  // The value new-password lets a password manager offer a fresh password, where the sign-in
  // page's current-password makes it fill in the stored one.
  body += account_form("/signup", "Sign up", message, name, "new-password");
  body += "<p>Have an account? <a href=\"/signin\">Sign in</a>.</p>\n";
  return page_with_header("Sign up - Grolt", body);
}

std::string sign_in_page(std::string_view message, std::string_view name) {
  std::string body = "<h1>Sign in</h1>\n";
  body += account_form("/signin", "Sign in", message, name, "current-password");
  body += "<p>New here? <a href=\"/signup\">Sign up</a>.</p>\n";
  return page_with_header("Sign in - Grolt", body);
}

std::string password_page(std::string_view signed_in_name, std::string_view message) {
  std::string body =
      "<h1>Change the password</h1>\n<p class=\"hint\">Signed in as " + escape_html(signed_in_name) + ".</p>\n";
  body += error_paragraph(message);
  body += "<form method=\"post\" action=\"/password\">\n";
  // The current password carries no length limits, unlike the new one below, which takes 8 to 256
  // characters.
  body +=
      "<p><label for=\"password\">Password</label> <input type=\"password\" id=\"password\" name=\"password\" "
      "required autocomplete=\"current-password\"></p>\n";
  body +=
      "<p><label for=\"new_password\">New password</label> <input type=\"password\" id=\"new_password\" "
      "name=\"new_password\" required minlength=\"8\" maxlength=\"256\" autocomplete=\"new-password\"></p>\n";
  body += "<p><button type=\"submit\">Change</button></p>\n</form>\n<p><a href=\"/\">Back</a></p>\n";
  return page_with_header("Password - Grolt", body);
}

// The order matters: the terminal's element stands before the scripts, and xterm.js before
// play.js, so both are there when play.js runs.
std::string play_page() {
  return layout("Play - Grolt",
                "<div id=\"terminal\"></div>\n<p id=\"connection\">connecting</p>\n<p id=\"watchers\"></p>\n"
                "<noscript>The game's terminal needs JavaScript.</noscript>\n"
                "<link rel=\"stylesheet\" href=\"/vendor/xterm.css\"><script src=\"/vendor/xterm.js\"></script>"
                "<script src=\"/static/play.js\"></script>\n");
}

// The player's name goes in twice, by two routes: plain into the title, which layout() escapes,
// and escaped here into the data-player attribute, from where a script can read whose game to
// watch.
std::string watch_page(std::string_view player) {
  return layout("Watching " + std::string(player) + " - Grolt",
                "<div id=\"terminal\" data-player=\"" + escape_html(player) +
                    "\"></div>\n<p id=\"connection\">connecting</p>\n<p id=\"watchers\"></p>\n"
                    "<noscript>Watching a game needs JavaScript; <a href=\"/\">the lobby</a> lists the games "
                    "without it.</noscript>\n"
                    "<link rel=\"stylesheet\" href=\"/vendor/xterm.css\"><script src=\"/vendor/xterm.js\"></script>"
                    "<script src=\"/static/watch.js\"></script>\n");
}

// The title is escaped here for the heading only; the copy for the page's title is escaped on its
// way through layout().
std::string message_page(std::string_view title, std::string_view text) {
  return page_with_header(
      std::string(title) + " - Grolt",
      "<h1>" + escape_html(title) + "</h1>\n<p>" + escape_html(text) + "</p>\n<p><a href=\"/\">Grolt</a></p>\n");
}

}  // namespace grolt_server
