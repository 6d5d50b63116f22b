#pragma once
// The sound-name hash behind every sound id (alias, bank, duck, context, file ...).
#include <cstdint>

// h = 5381, then h = h * 65599 + the lower-cased byte taken as signed; 0 becomes 1; null or
// empty gives 0.
uint32_t SND_HashName(const char *name);
