#pragma once
// The client's string hash, used by the script language's hashed string literals.
#include <cstdint>

// Seed 5381, then hash * 33 + each character lower-cased, up to maxLen characters (0: all).
uint32_t Com_HashStringNoCase(const char *text, int maxLen);
