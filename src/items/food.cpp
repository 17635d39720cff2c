#include "items/food.h"
void eat_command() {}
