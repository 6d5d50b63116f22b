#pragma once
// The blackbox peak statistics, as the hunk and the file system use them.
#include <cstdint>

// Peak statistics: an index per name (reused for an existing name); peaks only rise.
int Blackbox_RegisterHighWater(const char *name);
void Blackbox_UpdateHighWater(int index, uint32_t value);
void Blackbox_ResetHighWater(const char *name);
void Blackbox_ResetAllHighWater();

