#pragma once
const char* password_hash(const char* password, const char* setting);
const char* wizard_hash();
bool wizard_password_matches(const char* typed);
