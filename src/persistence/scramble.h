// The exclusive-or scramble that the save, score and options files share.
// Every write or read operation starts again at the key's first byte, so the
// boundaries of the operations are part of each file's format.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t SCRAMBLE_KEY_SIZE = 40;

// Takes the key from GROLT_FILE_KEY when it holds exactly 40 bytes; else the
// built-in key stays. Called once at start-up, before any file is touched.
void settle_scramble_key();

// Scrambles one operation's bytes in place; the same call unscrambles them.
// Safe inside a signal handler.
void scramble_bytes(uint8_t* bytes, std::size_t count);
