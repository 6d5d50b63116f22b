/*
 * Defines the two shared counters, which start at zero and need no lock.
 */
#include "database/db_services_render.h"

std::atomic<uint32_t> DB_LoadProgressCount;
std::atomic<int32_t> DB_ImageMemoryTotal;
