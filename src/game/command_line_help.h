// The answers to "--help" and "--version", which a player or a packager asks
// for without wanting a game.
#pragma once

// When `argument` is "--help" or "--version", prints the usage text or the
// version on the standard output and ends the process with status 0, before
// any file or terminal mode is touched. Any other argument returns at once.
void answer_information_request(const char* argument);
