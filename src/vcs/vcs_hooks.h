#pragma once
// The host around the emulated console: the cartridge record and the choice of its scheme.
#include <cstdint>

#include "vcs/vcs.h"

// The cartridge kind of an image of `size` bytes; sets *recognised false for a size outside
// the table (such images run as 4K).
vcsCartKind_t VCS_CartKindForSize(int32_t size, bool *recognised);
