#pragma once
// Counters of the fast-file reader that the renderer's load hooks raise: the load progress (each
// created shader adds 10,000) and the image memory taken by images whose pixels load later.
#include <atomic>
#include <cstdint>

extern std::atomic<uint32_t> DB_LoadProgressCount;
extern std::atomic<int32_t> DB_ImageMemoryTotal;
