#pragma once
// The client game's on-screen debug text, as the delta writers' quick packet inspection uses it.

// Appends a formatted line to the on-screen debug text.
void CG_DebugTextPrintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
