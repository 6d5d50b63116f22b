#pragma once
// Counts the general-heap allocations (operator new in every form) made on any thread while
// armed. The test binary's global operator new and delete are replaced to do the counting.
#include <cstdint>

void HeapCounter_Arm();
// Disarms and returns the allocations counted since the arming.
int64_t HeapCounter_Disarm();
