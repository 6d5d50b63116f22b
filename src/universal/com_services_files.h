#pragma once
// The blackbox peak statistics and the hunk's file-data release, as the hunk and the file
// system use them.
#include <cstdint>

// Peak statistics: an index per name (reused for an existing name); peaks only rise.
int Blackbox_RegisterHighWater(const char *name);
void Blackbox_UpdateHighWater(int index, uint32_t value);
void Blackbox_ResetHighWater(const char *name);
void Blackbox_ResetAllHighWater();

// Releases the loose-file data that lies outside both permanent hunk areas.
void Hunk_ClearData();
