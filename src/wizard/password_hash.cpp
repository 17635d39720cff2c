// Placeholder until the password hash is written.
#include "wizard/password_hash.h"
const char* password_hash(const char*, const char*) { return ""; }
const char* wizard_hash() { return "Hq7.Zp2Lw9sXe"; }
bool wizard_password_matches(const char*) { return false; }
