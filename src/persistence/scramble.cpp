#include "persistence/scramble.h"

#include <cstdlib>
#include <cstring>

namespace {

// Files written with one key can be read only with the same key, so every
// game that shares a score file must use the same one.
constexpr char BUILT_IN_KEY[] = "Sound the horn, light the lamp, go down!";
static_assert(sizeof(BUILT_IN_KEY) - 1 == SCRAMBLE_KEY_SIZE);

uint8_t key[SCRAMBLE_KEY_SIZE] = {};
bool key_settled = false;

void use_key(const char* text) {
    std::memcpy(key, text, SCRAMBLE_KEY_SIZE);
    key_settled = true;
}

}  // namespace

void settle_scramble_key() {
    const char* setting = std::getenv("GROLT_FILE_KEY");
    use_key(setting != nullptr && std::strlen(setting) == SCRAMBLE_KEY_SIZE ? setting : BUILT_IN_KEY);
}

void scramble_bytes(uint8_t* bytes, std::size_t count) {
    if (!key_settled) use_key(BUILT_IN_KEY);
    for (std::size_t i = 0; i < count; ++i) bytes[i] ^= key[i % SCRAMBLE_KEY_SIZE];
}
