#pragma once
// The sound-alias name hash the config-string parser uses.
#include <cstdint>

// h = 5381, then h = h * 65599 + lower-case(c); 0 becomes 1; null or empty gives 0.
uint32_t SND_HashName(const char *name);
