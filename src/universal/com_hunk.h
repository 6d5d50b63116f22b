#pragma once
// The hunk: permanent memory from both ends and last-in first-out temporary memory.
#include <cstdint>

void Com_InitHunkMemory();
void *Hunk_AllocAlign(int size, int alignment, const char *name, int type);
void *Hunk_Alloc(int size, const char *name, int type);
void *Hunk_AllocLowAlign(int size, int alignment, const char *name, int type);
void *Hunk_AllocLow(int size, const char *name, int type);
void *Hunk_AllocateTempMemory(int size, const char *name);
void Hunk_FreeTempMemory(void *buf);
void Hunk_ClearTempMemory();
void *Hunk_AllocateTempMemoryHigh(int size, const char *name);
// Whether Hunk_AllocateTempMemoryHigh(size) would succeed, for sizes that come from outside.
bool Hunk_TempMemoryHighFits(int size);
void Hunk_ClearTempMemoryHigh();
int Hunk_GetMarkHigh();
int Hunk_GetMarkLow();
void Hunk_ClearToMarkHigh(int mark);
void Hunk_ClearToMarkLow(int mark);
void Hunk_Clear();
int Hunk_Used();
void Hunk_AssertTempMemoryClear();
void Hunk_AssertTempMemoryHighClear();
// Pages in the permanent areas and prints how long that took.
void Com_TouchMemory();
// Main thread, hunk present: ptr lies inside the hunk's block.
bool Hunk_DataOnHunk(const void *ptr);
// The part of the hunk between the two permanent areas, [*begin, *end): what the last clear released.
void Hunk_GetReleasedRange(const uint8_t **begin, const uint8_t **end);
