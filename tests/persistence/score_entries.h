// Score entries built by hand for the score tests.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/records.h"

inline score_entry entry_of(uint16_t points, const char* name, int32_t ending, int16_t cause = 0,
                            int16_t depth = 1) {
    score_entry entry;
    entry.points = points;
    // strncpy fills the rest of the field with zeros, so whole names compare byte by byte. The
    // name must be shorter than the field to stay terminated.
    std::strncpy(entry.name, name, sizeof entry.name);
    entry.ending = ending;
    entry.cause = cause;
    entry.depth_reached = depth;
    entry.user_id = 42;
    return entry;
}
