#include "platform/shell_escape.h"
void shell_escape() {}
