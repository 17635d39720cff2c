// Placeholders until the rings are built.
#include "items/rings.h"
void put_on_command() {}
void remove_command() {}
int ask_hand() { return -1; }
