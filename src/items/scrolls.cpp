#include "items/scrolls.h"
void read_command() {}
