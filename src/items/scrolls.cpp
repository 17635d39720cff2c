// Placeholder until the scrolls are built.
#include "items/scrolls.h"
void read_command() {}
