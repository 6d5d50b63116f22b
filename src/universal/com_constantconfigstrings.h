#pragma once
// Constant config strings: a per-map CSV table of config-string texts known in advance, which
// server and client load alike and compare by checksum; one table is loaded at a time.

void CCS_LoadConstantConfigStrings(const char *mapName, const char *gameType);
void CCS_Clear();
int CCS_GetChecksum();
// On the client: a drop error when the server's checksum and ours disagree.
void CCS_ValidateChecksum(int serverChecksum, int ourChecksum);
// Column 0 of the row; "" when no table is loaded or the row lies outside it.
const char *CCS_GetConstConfigString(int row);
// The next row at or after previousRow whose text equals text; -1 when none.
int CCS_FindConstConfigString(const char *text, int previousRow);
