/*
 * Keeps one process-wide flag that stays false until the setter runs.
 */
#include "platform/playback_switch.h"

namespace {
bool running = false;
}

bool playback_running() { return running; }
void set_playback_running(bool on) { running = on; }
