#pragma once
// What the error path asks of the effects system.

// Zeroes the effects system's loose-file table.
void FX_ClearLooseFileTable();
