#include "combat/special_attacks.h"
int special_hit(entity*) { return 0; }
void special_miss(entity*) {}
bool is_magic_item(entity*) { return false; }
