#include "items/item_names.h"
const char* item_name(entity*, bool) { return "something"; }
const char* article_suffix(const char*) { return ""; }
const char* bonus_text(int, int, char) { return ""; }
const char* ring_bonus_text(entity*) { return ""; }
const char* charge_text(entity*) { return ""; }
void call_command() {}
void offer_name(bool, char*) {}
void discoveries_command() {}
void add_line(const char*, const char*) {}
void end_line() {}
