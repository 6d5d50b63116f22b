/*
 * Holds the rope counters, zero at start as static storage.
 */
#include "physics/phys_services_ropes.h"

int32_t g_ropeCounters[ROPE_COUNTER_COUNT];
