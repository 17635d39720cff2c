#include "combat/experience.h"
void update_player_level() {}
void gain_level() {}
void change_strength(int) {}
void adjust_strength_value(int32_t&, int) {}
