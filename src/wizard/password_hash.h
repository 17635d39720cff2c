// The password hash that guards wizard mode, and the configured hash itself.
#pragma once

// The DES-based Unix password hash. A setting beginning with "_" selects the
// extended form ("_", four characters of iteration count, four of salt; a
// 20-character result); any other setting gives the traditional form, whose
// first two characters are the salt (a 13-character result). The result lives
// in a static buffer that the next call overwrites.
const char* password_hash(const char* password, const char* setting);

// The hash of the wizard password: GROLT_WIZARD_HASH when it is set and not
// empty (and the game is not hosted), otherwise the built-in one.
const char* wizard_hash();

// True when `typed` hashes, with the salt of wizard_hash(), to wizard_hash().
bool wizard_password_matches(const char* typed);
